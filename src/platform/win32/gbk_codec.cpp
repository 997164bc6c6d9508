// The GBK codec of the Windows build: GB18030 (code page 54936) through MultiByteToWideChar
// and WideCharToMultiByte, with UTF-8 read and written by the same calls (CP_UTF8).

#include <windows.h>

#include <algorithm>

#include "platform/gbk_codec.h"
#include "platform/win32/wide_text.h"

namespace plakaru {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts bytes that must all be valid in `codePage`; false when any is not.
bool StrictToWide(unsigned codePage, std::string_view bytes, std::wstring& out) {
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data() + start, length) ==
           length;
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The length of the GB18030 character that starts at `at`: 1, 2 or 4 bytes, or 0 when the
// bytes there start none.
std::size_t Gb18030Length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    if (byte(0) < 0x80) return 1;
    if (!InRange(byte(0), 0x81, 0xFE) || left < 2) return 0;
    if (InRange(byte(1), 0x40, 0x7E) || InRange(byte(1), 0x80, 0xFE)) return 2;
    if (InRange(byte(1), 0x30, 0x39) && left >= 4 && InRange(byte(2), 0x81, 0xFE) && InRange(byte(3), 0x30, 0x39))
        return 4;
    return 0;
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when it is not a valid one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || !InRange(byte(1), low, high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(byte(i), 0x80, 0xBF)) return 0;
    }
    return length;
}

// Converts character by character where the whole text is not valid, replacing each byte that
// starts no character, so a stray byte never loses the rest of the text.
std::wstring ToWide(unsigned codePage, std::string_view bytes, wchar_t replacement,
                    std::size_t (*characterLength)(std::string_view, std::size_t)) {
    std::wstring out;
    if (StrictToWide(codePage, bytes, out)) return out;
    out.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = characterLength(bytes, at);
        if (length == 0 || !StrictToWide(codePage, bytes.substr(at, length), out)) {
            out += replacement;
            ++at;
        } else {
            at += length;
        }
    }
    return out;
}

std::string FromWide(unsigned codePage, std::wstring_view wide) {
    std::string out;
    if (wide.empty()) return out;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return out;
    out.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(codePage, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

// Unpaired surrogates have no encoding; they become '?' before the text leaves UTF-16.
std::wstring WithoutLoneSurrogates(std::wstring_view wide) {
    std::wstring out(wide);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const wchar_t c = out[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out[i] = L'?';
        }
    }
    return out;
}

}  // namespace

namespace win32 {

std::wstring GbkToWide(std::string_view gbk) { return ToWide(kGb18030CodePage, gbk, kReplacement, Gb18030Length); }

std::string WideToGbk(std::wstring_view wide) { return FromWide(kGb18030CodePage, WithoutLoneSurrogates(wide)); }

}  // namespace win32

namespace platform {

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return win32::WideToGbk(ToWide(CP_UTF8, utf8, L'?', Utf8Length));
}

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    return FromWide(CP_UTF8, win32::GbkToWide(gbk));
}

}  // namespace platform
}  // namespace plakaru
