#include "platform/settings_file_lookup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gbk_codec.h"
#include "backends/posix/user_dirs.h"

namespace plakaru::platform {

std::optional<SettingsFile> FindSettingsFile(const Files& /*files*/) {
    const std::optional<std::string> folder = ConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!folder) return std::nullopt;
    const std::string path = *folder + "/plakaru/plakaru.ini";
    const Text displayName(Utf8ToGbk(path));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    // Only a regular file is opened: opening a FIFO at that path would wait for a writer before
    // anything else happens.
    if (status.type() != std::filesystem::file_type::regular) return SettingsFile{displayName, std::nullopt};
    std::ifstream in(path, std::ios::binary);
    if (!in) return SettingsFile{displayName, std::nullopt};
    // One byte past the limit is enough to tell a file that is too large.
    std::string content(kMaxSettingsFileBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad()) return SettingsFile{displayName, std::nullopt};
    content.resize(static_cast<std::size_t>(in.gcount()));
    return SettingsFile{displayName, Bytes(std::move(content))};
}

}  // namespace plakaru::platform
