#include "backends/posix/user_dirs.h"

namespace plakaru::platform {
namespace {

constexpr std::string_view kPicturesKey = "XDG_PICTURES_DIR";
constexpr std::string_view kHome = "$HOME";

void SkipBlanks(std::string_view& line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
}

// The folder one line names, when it is a pictures line of the usual form.
std::optional<std::string> PicturesFolderOf(std::string_view line, std::string_view home) {
    SkipBlanks(line);
    if (!line.starts_with(kPicturesKey)) return std::nullopt;
    line.remove_prefix(kPicturesKey.size());
    SkipBlanks(line);
    if (!line.starts_with('=')) return std::nullopt;
    line.remove_prefix(1);
    SkipBlanks(line);
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);

    std::string folder;
    if (line.starts_with(kHome) &&
        (line.size() == kHome.size() || line[kHome.size()] == '/' || line[kHome.size()] == '"')) {
        // With no home known the entry names no folder: "$HOME/Pictures" must not become the
        // file system's /Pictures.
        if (home.empty()) return std::nullopt;
        folder = home;
        line.remove_prefix(kHome.size());
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }
    for (std::size_t at = 0; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        folder += line[at];
    }
    return folder;
}

}  // namespace

std::optional<std::string> PicturesFolderFromUserDirs(std::string_view file, std::string_view home) {
    std::optional<std::string> found;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        const std::string_view line = file.substr(0, end);
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
        if (std::optional<std::string> folder = PicturesFolderOf(line, home)) found = std::move(folder);
    }
    return found;
}

std::optional<std::string> ConfigFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::string(xdgConfigHome);
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
    return std::nullopt;
}

}  // namespace plakaru::platform
