// The skin's look on Windows, read from a complete scheme.

#include <string>

#include "skin/win32/window_skinner_win32.h"

namespace plakaru::skin::win32 {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// The scheme has every key, its colours "#rrggbb" and its sizes digits (ReadScheme checks).
COLORREF ColourOf(const Scheme& scheme, std::string_view key) {
    const std::string& value = scheme.find(key)->second;
    const auto byte = [&value](std::size_t at) { return HexDigit(value[at]) * 16 + HexDigit(value[at + 1]); };
    return RGB(byte(1), byte(3), byte(5));
}

int PixelsOf(const Scheme& scheme, std::string_view key) {
    int pixels = 0;
    for (const char digit : scheme.find(key)->second) pixels = pixels * 10 + (digit - '0');
    return pixels;
}

}  // namespace

Look LookFor(const Scheme& scheme) {
    return {
        .window = ColourOf(scheme, "window"),
        .windowText = ColourOf(scheme, "window.text"),
        .frame = ColourOf(scheme, "frame"),
        .accent = ColourOf(scheme, "accent"),
        .buttonTop = ColourOf(scheme, "button.top"),
        .buttonBottom = ColourOf(scheme, "button.bottom"),
        .buttonHover = ColourOf(scheme, "button.hover"),
        .buttonPressed = ColourOf(scheme, "button.pressed"),
        .buttonText = ColourOf(scheme, "button.text"),
        .edit = ColourOf(scheme, "edit"),
        .editText = ColourOf(scheme, "edit.text"),
        .scrollTrack = ColourOf(scheme, "scroll.track"),
        .radius = PixelsOf(scheme, "radius"),
    };
}

}  // namespace plakaru::skin::win32
