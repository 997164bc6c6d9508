/*
 * Turns the bytes of the optional settings file into the settings for one run. SettingsForRun
 * takes what the platform found and passes readable content to ParseSettingsFile, which checks it
 * line by line and returns either complete settings or the first fault. Accepted values are held
 * aside as views into the bytes and applied only after the last line has passed, so a fault never
 * leaves half of the file in force. A fault leads to one message box and the compiled settings.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <string>

#include "text/byte_order_mark.h"
#include "text/system_texts.h"
#include "web/ascii_case.h"

namespace plakaru::app {
namespace {

using web::EqualsIgnoringCase;
using web::StartsWithIgnoringCase;

// Compared with the whole trimmed line, so it may appear more than once and anywhere. Another
// section header has no '=' and is reported as a fault.
constexpr std::string_view kSectionHeader = "[plakaru]";
constexpr int kHighestPort = 65535;

// Removes spaces and tabs only, not CR. The result is a view into the same bytes, empty when the
// text is all blanks.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Leaves out ':', '/', '@' and brackets, so user names and bracketed IPv6 addresses are refused as
// hosts.
bool IsHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// HOST or HOST:PORT, as an address names its host part. The reason when it is not one.
std::optional<std::string_view> HostAndPortFault(std::string_view hostPort) {
    // Splits at the first colon, so "host:80:1" leaves "80:1" as the port, which fails the digit
    // test.
    const std::size_t colon = hostPort.find(':');
    const std::string_view host = hostPort.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostByte)) return texts::kSettingsBadHost;
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view port = hostPort.substr(colon + 1);
    // The length limit comes before std::stoi: five digits give at most 99999, which fits an int,
    // so the conversion cannot throw.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return texts::kSettingsBadPort;
    }
    const int number = std::stoi(std::string(port));
    if (number < 1 || number > kHighestPort) return texts::kSettingsBadPort;
    return std::nullopt;
}

std::optional<std::string_view> SiteFault(std::string_view value) {
    // Tested first to give the fitting reason. Otherwise "http" would pass as the host and the
    // rest would be reported as a bad port.
    if (value.find("://") != std::string_view::npos) return texts::kSettingsSiteWithScheme;
    return HostAndPortFault(value);
}

std::optional<std::string_view> GeneratorHomeFault(std::string_view value) {
    std::string_view rest;
    if (StartsWithIgnoringCase(value, "http://")) {
        rest = value.substr(7);
    } else if (StartsWithIgnoringCase(value, "https://")) {
        rest = value.substr(8);
    } else {
        return texts::kSettingsBadScheme;
    }
    // The host part ends at the first '/', '?' or '#', or at the end of the value: "host:8443/a?b"
    // is checked as "host:8443". What follows is not examined here.
    return HostAndPortFault(rest.substr(0, rest.find_first_of("/?#")));
}

}  // namespace

std::variant<Settings, SettingsFileFault> ParseSettingsFile(std::string_view bytes,
                                                            const Settings& compiled) {
    if (bytes.size() > kMaxSettingsFileBytes) return SettingsFileFault{0, texts::kSettingsTooLarge};
    bytes = WithoutByteOrderMark(bytes);
    std::optional<std::string_view> site;
    std::optional<std::string_view> generatorHome;
    int number = 0;
    while (!bytes.empty()) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without LF needs its own case: npos + 1 wraps to 0, nothing would be removed
        // and the loop would not end.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#' ||
            EqualsIgnoringCase(line, kSectionHeader))
            continue;

        // Only the first '=' separates, so a value may contain more of them, as in a query string.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return SettingsFileFault{number, texts::kSettingsNotKeyValue};
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        std::optional<std::string_view>* slot = EqualsIgnoringCase(key, "site")             ? &site
                                                : EqualsIgnoringCase(key, "generator_home") ? &generatorHome
                                                                                            : nullptr;
        if (slot == nullptr) return SettingsFileFault{number, texts::kSettingsUnknownKey};
        if (slot->has_value()) return SettingsFileFault{number, texts::kSettingsRepeatedKey};
        // Bytes above 0x7F fail whether char is signed (negative, so below ' ') or unsigned (not
        // below 0x7F).
        if (value.empty() ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7F; }))
            return SettingsFileFault{number, texts::kSettingsBadValue};
        const std::optional<std::string_view> fault =
            slot == &site ? SiteFault(value) : GeneratorHomeFault(value);
        if (fault) return SettingsFileFault{number, *fault};
        *slot = value;
    }
    Settings settings = compiled;
    if (site) settings.siteHost = Text(*site);
    if (generatorHome) settings.generatorHome = Text(*generatorHome);
    return settings;
}

Settings SettingsForRun(const Settings& compiled, const std::optional<SettingsFile>& file,
                        platform::MessageBoxes& messages) {
    if (!file) return compiled;
    const std::variant<Settings, SettingsFileFault> parsed =
        file->content ? ParseSettingsFile(file->content->view(), compiled)
                      : SettingsFileFault{0, texts::kSettingsUnreadable};
    if (const Settings* settings = std::get_if<Settings>(&parsed)) return *settings;
    const SettingsFileFault& fault = std::get<SettingsFileFault>(parsed);
    Text message = Text(texts::kSettingsFaultHead) + file->displayName;
    if (fault.line > 0)
        message = message + texts::kSettingsFaultLine + Text(std::to_string(fault.line)) +
                  texts::kSettingsFaultLineEnd;
    else
        message = message + texts::kSettingsFaultNoLine;
    messages.Show(message + fault.reason, texts::kSettingsFaultTitle);
    return compiled;
}

}  // namespace plakaru::app
