// The GBK codec of the Windows build: GB18030 (code page 54936) through MultiByteToWideChar
// and WideCharToMultiByte, with UTF-8 read and written by the same calls (CP_UTF8).
//
// Where the system lacks code page 54936 (Wine 8 has only 936), GB18030 is built on code page
// 936: its one- and two-byte characters are those of 936, its four-byte characters number the
// remaining code points of the Basic Multilingual Plane in order (surrogates left out) and then
// every code point past U+FFFF, so they follow from 936's table.

#include "backends/win32/windows_api.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gbk_codec.h"
#include "backends/win32/wide_text.h"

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

// The two-byte characters where GB18030 has differed from code page 936 from its first
// edition on (936 has private-use code points there).
constexpr std::array<std::pair<std::uint16_t, wchar_t>, 81> kFirstEditionDifferences{{
    {0xA2E3, 0x20AC}, {0xA8BF, 0x01F9}, {0xA989, 0x303E}, {0xA98A, 0x2FF0}, {0xA98B, 0x2FF1}, {0xA98C, 0x2FF2},
    {0xA98D, 0x2FF3}, {0xA98E, 0x2FF4}, {0xA98F, 0x2FF5}, {0xA990, 0x2FF6}, {0xA991, 0x2FF7}, {0xA992, 0x2FF8},
    {0xA993, 0x2FF9}, {0xA994, 0x2FFA}, {0xA995, 0x2FFB}, {0xFE50, 0x2E81}, {0xFE54, 0x2E84}, {0xFE55, 0x3473},
    {0xFE56, 0x3447}, {0xFE57, 0x2E88}, {0xFE58, 0x2E8B}, {0xFE5A, 0x359E}, {0xFE5B, 0x361A}, {0xFE5C, 0x360E},
    {0xFE5D, 0x2E8C}, {0xFE5E, 0x2E97}, {0xFE5F, 0x396E}, {0xFE60, 0x3918}, {0xFE62, 0x39CF}, {0xFE63, 0x39DF},
    {0xFE64, 0x3A73}, {0xFE65, 0x39D0}, {0xFE68, 0x3B4E}, {0xFE69, 0x3C6E}, {0xFE6A, 0x3CE0}, {0xFE6B, 0x2EA7},
    {0xFE6E, 0x2EAA}, {0xFE6F, 0x4056}, {0xFE70, 0x415F}, {0xFE71, 0x2EAE}, {0xFE72, 0x4337}, {0xFE73, 0x2EB3},
    {0xFE74, 0x2EB6}, {0xFE75, 0x2EB7}, {0xFE77, 0x43B1}, {0xFE78, 0x43AC}, {0xFE79, 0x2EBB}, {0xFE7A, 0x43DD},
    {0xFE7B, 0x44D6}, {0xFE7C, 0x4661}, {0xFE7D, 0x464C}, {0xFE80, 0x4723}, {0xFE81, 0x4729}, {0xFE82, 0x477C},
    {0xFE83, 0x478D}, {0xFE84, 0x2ECA}, {0xFE85, 0x4947}, {0xFE86, 0x497A}, {0xFE87, 0x497D}, {0xFE88, 0x4982},
    {0xFE89, 0x4983}, {0xFE8A, 0x4985}, {0xFE8B, 0x4986}, {0xFE8C, 0x499F}, {0xFE8D, 0x499B}, {0xFE8E, 0x49B7},
    {0xFE8F, 0x49B6}, {0xFE92, 0x4CA3}, {0xFE93, 0x4C9F}, {0xFE94, 0x4CA0}, {0xFE95, 0x4CA1}, {0xFE96, 0x4C77},
    {0xFE97, 0x4CA2}, {0xFE98, 0x4D13}, {0xFE99, 0x4D14}, {0xFE9A, 0x4D15}, {0xFE9B, 0x4D16}, {0xFE9C, 0x4D17},
    {0xFE9D, 0x4D18}, {0xFE9E, 0x4D19}, {0xFE9F, 0x4DAE},
}};
// The two-byte codes that later editions moved from a private-use code point to a real
// character; the character's four-byte code went to the private-use code point in exchange.
constexpr std::array<std::pair<std::uint16_t, wchar_t>, 19> kLaterEditionSwaps{{
    {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12}, {0xA6DB, 0xFE11}, {0xA6DC, 0xFE13}, {0xA6DD, 0xFE14}, {0xA6DE, 0xFE15},
    {0xA6DF, 0xFE16}, {0xA6EC, 0xFE17}, {0xA6ED, 0xFE18}, {0xA6F3, 0xFE19}, {0xA8BC, 0x1E3F}, {0xFE59, 0x9FB4},
    {0xFE61, 0x9FB5}, {0xFE66, 0x9FB6}, {0xFE67, 0x9FB7}, {0xFE6D, 0x9FB8}, {0xFE7E, 0x9FB9}, {0xFE90, 0x9FBA},
    {0xFEA0, 0x9FBB},
}};

// GB18030 on top of code page 936, for systems without code page 54936.
class Gb18030From936 {
public:
    Gb18030From936() {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                wchar_t unit = 0;
                if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pair, 2, &unit, 1) != 1) continue;
                if (unit == kReplacement || unit < 0x80 || twoByteOf_[unit] != 0) continue;
                twoByteOf_[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
                unitOf_[PairIndex(lead, trail)] = unit;
            }
        }
        for (const auto& [code, unit] : kFirstEditionDifferences) {
            wchar_t& slot = unitOf_[PairIndex(code >> 8, code & 0xFF)];
            if (slot != 0) twoByteOf_[slot] = 0;
            slot = unit;
            twoByteOf_[unit] = code;
        }
        for (unsigned unit = 0x80; unit <= 0xFFFF; ++unit) {
            if ((unit >= 0xD800 && unit <= 0xDFFF) || twoByteOf_[unit] != 0) continue;
            fourByteIndexOf_[unit] = static_cast<std::uint16_t>(fourByteUnits_.size());
            fourByteUnits_.push_back(static_cast<wchar_t>(unit));
        }
        // Where a later edition gave a two-byte code a real character, that character and the
        // private-use code point swapped places: the four-byte code of the one goes to the other.
        for (const auto& [code, unit] : kLaterEditionSwaps) {
            wchar_t& slot = unitOf_[PairIndex(code >> 8, code & 0xFF)];
            const wchar_t previous = slot;
            const std::uint16_t freed = fourByteIndexOf_[unit];
            if (previous != 0) {
                twoByteOf_[previous] = 0;
                fourByteIndexOf_[previous] = freed;
                fourByteUnits_[freed] = previous;
            }
            slot = unit;
            twoByteOf_[unit] = code;
        }
    }

    [[nodiscard]] std::wstring Decode(std::string_view bytes) const {
        std::wstring out;
        out.reserve(bytes.size());
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t length = Gb18030Length(bytes, at);
            if (length == 1) {
                out += static_cast<wchar_t>(byte(at));
            } else if (length == 2 && unitOf_[PairIndex(byte(at), byte(at + 1))] != 0) {
                out += unitOf_[PairIndex(byte(at), byte(at + 1))];
            } else if (length == 4 && AppendFourByte(out, byte(at), byte(at + 1), byte(at + 2), byte(at + 3))) {
            } else {
                out += kReplacement;
                ++at;
                continue;
            }
            at += length;
        }
        return out;
    }

    [[nodiscard]] std::string Encode(std::wstring_view wide) const {
        std::string out;
        out.reserve(wide.size() * 2);
        for (std::size_t i = 0; i < wide.size(); ++i) {
            const unsigned unit = wide[i];
            if (unit < 0x80) {
                out += static_cast<char>(unit);
            } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                       wide[i + 1] <= 0xDFFF) {
                const unsigned codePoint = 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                AppendFourByteCode(out, kFirstSupplementary + (codePoint - 0x10000));
                ++i;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                out += '?';
            } else if (twoByteOf_[unit] != 0) {
                out += static_cast<char>(twoByteOf_[unit] >> 8);
                out += static_cast<char>(twoByteOf_[unit] & 0xFF);
            } else {
                AppendFourByteCode(out, fourByteIndexOf_[unit]);
            }
        }
        return out;
    }

private:
    // Four-byte characters count from 81 30 81 30; those past U+FFFF start at 90 30 81 30.
    static constexpr std::uint32_t kFirstSupplementary = 15 * 12600;

    static std::size_t PairIndex(unsigned lead, unsigned trail) { return (lead - 0x81) * 191 + (trail - 0x40); }

    static void AppendFourByteCode(std::string& out, std::uint32_t linear) {
        out += static_cast<char>(0x81 + linear / 12600);
        out += static_cast<char>(0x30 + linear / 1260 % 10);
        out += static_cast<char>(0x81 + linear / 10 % 126);
        out += static_cast<char>(0x30 + linear % 10);
    }

    bool AppendFourByte(std::wstring& out, unsigned b0, unsigned b1, unsigned b2, unsigned b3) const {
        const std::uint32_t linear = (b0 - 0x81) * 12600 + (b1 - 0x30) * 1260 + (b2 - 0x81) * 10 + (b3 - 0x30);
        if (linear < fourByteUnits_.size()) {
            out += fourByteUnits_[linear];
            return true;
        }
        if (linear < kFirstSupplementary || linear >= kFirstSupplementary + 0x100000) return false;
        const std::uint32_t offset = linear - kFirstSupplementary;
        out += static_cast<wchar_t>(0xD800 + (offset >> 10));
        out += static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
        return true;
    }

    std::array<std::uint16_t, 0x10000> twoByteOf_{};
    std::array<std::uint16_t, 0x10000> fourByteIndexOf_{};
    std::array<wchar_t, 126 * 191> unitOf_{};
    std::vector<wchar_t> fourByteUnits_;
};

const Gb18030From936* Fallback() {
    static const bool native = IsValidCodePage(platform::win32::kGb18030CodePage) != 0;
    if (native) return nullptr;
    static const Gb18030From936 fallback;
    return &fallback;
}

}  // namespace

namespace platform::win32 {

std::wstring GbkToWide(std::string_view gbk) {
    if (const auto* fallback = Fallback()) return fallback->Decode(gbk);
    return ToWide(platform::win32::kGb18030CodePage, gbk, kReplacement, Gb18030Length);
}

std::string WideToGbk(std::wstring_view wide) {
    if (const auto* fallback = Fallback()) return fallback->Encode(wide);
    return FromWide(platform::win32::kGb18030CodePage, WithoutLoneSurrogates(wide));
}

std::wstring Utf8ToWide(std::string_view utf8) {
    return ToWide(CP_UTF8, utf8, kReplacement, Utf8Length);
}

std::string WideToUtf8(std::wstring_view wide) {
    return FromWide(CP_UTF8, WithoutLoneSurrogates(wide));
}

}  // namespace platform::win32

namespace platform {

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return platform::win32::WideToGbk(ToWide(CP_UTF8, utf8, L'?', Utf8Length));
}

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    return FromWide(CP_UTF8, win32::GbkToWide(gbk));
}

}  // namespace platform
}  // namespace plakaru
