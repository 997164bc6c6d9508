#pragma once
// The command line and the batch file of the batch command, read and checked before anything
// is fetched or written. Texts here are UTF-8, as the terminal and the batch file give them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "maker/message.h"
#include "text/text.h"

namespace plakaru::maker {

inline constexpr int kDefaultJobs = 4;
inline constexpr int kMostJobs = 16;

struct CommandOptions {
    bool help = false;
    bool list = false;
    std::string templateChoice;            // a number from 1, a title, or "all"
    std::array<std::string, 4> lines;      // --line1 ... --line4
    std::optional<std::string> output;     // -o: a file, or "-" for standard output
    std::optional<std::string> batchFile;  // --batch
    std::optional<std::string> outFolder;  // --out
    int jobs = kDefaultJobs;               // --jobs
    bool force = false;                    // --force

    bool operator==(const CommandOptions&) const = default;
};

struct InputError {
    Message message;
    // The command line itself is wrong (an unknown, repeated or missing option, options that do
    // not go together), so the usage helps; a bad file or value names its own fault.
    bool usage = false;
};

// The options, or what is wrong with them.
std::variant<CommandOptions, InputError> ParseCommandLine(const std::vector<std::string>& arguments);

Message Usage();
// A few lines for a command given nothing at all.
Message ShortUsage();

struct BatchLine {
    int number = 0;  // counted from 1 in the file
    std::array<std::string, 4> fields;
};

// One picture a line: up to four fields separated by tabs. Lines end in LF or CR LF; a file
// may start with a UTF-8 byte order mark; empty lines are skipped. The lines, or the first
// problem with its line number.
std::variant<std::vector<BatchLine>, InputError> ParseBatchFile(std::string_view content);

[[nodiscard]] bool IsUtf8(std::string_view text);

// True when a line of the sign holds a control character (a tab, a line end, …), which no line
// may hold, whether it comes from the batch file or from --line1..4.
[[nodiscard]] bool HoldsControlCharacter(std::string_view text);

// The catalogue positions (from 0) a --template choice names among the titles: a number from 1,
// a title (with or without its 【】), or "all" when `allowAll`. Empty when it names none.
std::vector<std::size_t> ResolveTemplates(std::string_view choice, const std::vector<std::string>& titles,
                                          bool allowAll);

// The name of a batch picture, without its extension (a GBK text): the line number (at least four
// digits), the template's title as every file system holds it, and a fingerprint of what the
// picture is made from: the title as the catalogue gives it, which of the templates of that title
// it is (from 0, in catalogue order), and the line's four fields. So two pictures of one run never
// share a name (titles that become the same name, equal titles, titles that differ only in letter
// case), a name does not depend on the rest of the file, and a line that has changed gets a new
// name, so that resuming makes its picture again.
Text BatchPictureStem(int lineNumber, const Text& title, int sameTitleIndex,
                      const std::array<std::string, 4>& fields);

}  // namespace plakaru::maker
