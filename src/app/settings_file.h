#pragma once
// The optional settings file, plakaru.ini: plain "key=value" lines that override the compiled-in
// site and generator home. The platform finds and reads the file (platform/settings_file_lookup.h); reading what it holds, and
// what happens when it is wrong, is decided here.
//
// The file is UTF-8 text; a UTF-8 byte order mark at its start (as Windows editors write one) is
// passed over. Lines end in LF or CR LF. Blank lines, and lines whose first non-blank character
// is ';' or '#', are passed over, and so is a "[plakaru]" section header (any letter case).
// Every other line is key=value, blanks around either ignored, key letter case ignored:
//   site=HOST[:PORT]             the program's own web site (no scheme), PORT 1..65535
//   generator_home=URL           an http:// or https:// address with a host, port 1..65535
// Values are printable ASCII without blanks. A file with any fault (a line of another form, an
// unknown or repeated key, an empty or malformed value, a scheme other than http(s), a port out
// of range, a file that cannot be read or is too large) changes nothing at all.

#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/context.h"
#include "platform/message_boxes.h"
#include "platform/settings_file_lookup.h"

namespace plakaru::app {

using platform::kMaxSettingsFileBytes;
using platform::SettingsFile;

struct SettingsFileFault {
    int line = 0;             // 1-based; 0 for the file as a whole
    std::string_view reason;  // one of the program's texts
    friend bool operator==(const SettingsFileFault&, const SettingsFileFault&) = default;
};

// The settings the file's bytes give over `compiled`, or its first fault.
[[nodiscard]] std::variant<Settings, SettingsFileFault> ParseSettingsFile(std::string_view bytes,
                                                                          const Settings& compiled);

// The settings for this run: `compiled` when there is no file; the file's when it has no fault;
// otherwise `compiled`, after one message box naming the file, the line and the fault.
[[nodiscard]] Settings SettingsForRun(const Settings& compiled, const std::optional<SettingsFile>& file,
                                      platform::MessageBoxes& messages);

}  // namespace plakaru::app
