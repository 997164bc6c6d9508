#pragma once
// The program file's own path, however long: GetModuleFileNameW cuts a path that does not fit
// its buffer (and says so only by filling it), so the buffer grows up to the longest path
// Windows hands out.

// clang-format off
#include "backends/win32/windows_api.h"
// clang-format on

#include <cstddef>
#include <optional>
#include <string>

namespace plakaru::platform::win32 {

// The longest path Windows hands out (32767 UTF-16 units and the terminating zero).
inline constexpr std::size_t kLongestPath = 32768;

// Absent when the path cannot be read, or is cut short even at the longest.
inline std::optional<std::wstring> ProgramFilePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= kLongestPath) return std::nullopt;
        path.resize(path.size() * 2);
    }
}

}  // namespace plakaru::platform::win32
