#include "picture/handed_file.h"

#include <algorithm>

namespace plakaru::picture {

namespace {

constexpr std::size_t kFolderNameDigits = 32;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string HandedFolderName(std::string_view sha256Hex) {
    if (sha256Hex.size() < kFolderNameDigits) return {};
    std::string name(sha256Hex.substr(0, kFolderNameDigits));
    if (!std::all_of(name.begin(), name.end(), IsHexDigit)) return {};
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name;
}

bool AcceptsHandedFileName(FileNaming naming, const Text& name) {
    return IsPlainFileName(name) && FitsFileNaming(naming, name);
}

bool HandedFolderExpired(std::chrono::system_clock::time_point written,
                         std::chrono::system_clock::time_point now) {
    return now - written >= kHandedFilesKept;
}

}  // namespace plakaru::picture
