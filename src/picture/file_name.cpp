#include "picture/file_name.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "web/ascii_case.h"

namespace plakaru::picture {

namespace {

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
bool IsForbiddenSingleByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\';
}

// The characters of a GBK text, each as its bytes: a character of two or four bytes is never
// read as the ASCII bytes inside it (the second byte of 乗 is the byte of "\", that of 亅 the
// byte of "|"). A lead byte without a valid follower stands alone, as the conversion to
// Unicode reads it, so a separator after it is still seen as itself.
template <typename Visit>
bool AllCharacters(std::string_view text, Visit visit) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = web::GbkCharacterLength(text, at);
        if (!visit(text.substr(at, length))) return false;
        at += length;
    }
    return true;
}

// A single-byte character that is no lead byte: ASCII, or a byte no conversion reads as ASCII.
bool IsAsciiCharacter(std::string_view character, char ascii) {
    return character.size() == 1 && character[0] == ascii;
}

bool IsWindowsForbiddenCharacter(std::string_view character) {
    if (character.size() != 1) return false;
    const auto byte = static_cast<unsigned char>(character[0]);
    return byte < 0x20 || std::string_view("<>:\"|?*\\/").find(character[0]) != std::string_view::npos;
}

// The part before the first dot names the device ("CON" and "con.txt" alike); blanks before
// that dot do not count.
bool IsWindowsDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));  // a dot byte is always a dot
    while (stem.ends_with(' ')) stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                                 "NUL", "CONIN$", "CONOUT$"};
    if (std::any_of(kDevices.begin(), kDevices.end(),
                    [stem](std::string_view device) { return web::EqualsIgnoringCase(stem, device); })) {
        return true;
    }
    if (stem.size() < 4) return false;
    if (!web::StartsWithIgnoringCase(stem, "COM") && !web::StartsWithIgnoringCase(stem, "LPT")) return false;
    const std::string_view number = stem.substr(3);
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    // ¹, ² and ³ in GB18030.
    static constexpr std::array<std::string_view, 3> kSuperscripts = {"\x81\x30\x86\x31", "\x81\x30\x85\x35",
                                                                      "\x81\x30\x85\x36"};
    return std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end();
}

bool FitsPosixNaming(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool FitsWindowsNaming(std::string_view name) {
    if (!FitsPosixNaming(name)) return false;
    std::string_view last;
    const bool allowed = AllCharacters(name, [&last](std::string_view character) {
        last = character;
        return !IsWindowsForbiddenCharacter(character);
    });
    if (!allowed || IsAsciiCharacter(last, '.') || IsAsciiCharacter(last, ' ')) return false;
    return !IsWindowsDeviceName(name);
}

}  // namespace

bool IsPlainFileName(const Text& name) {
    const std::string_view text = name.view();
    // ".." is refused anywhere, not only as a whole name: a title is data from the web site, and
    // a name that reads as a parent-folder step is refused rather than reasoned about.
    if (text.find("..") != std::string_view::npos) return false;
    return AllCharacters(text, [](std::string_view character) {
        return character.size() != 1 || IsLeadByte(static_cast<unsigned char>(character[0])) ||
               !IsForbiddenSingleByte(static_cast<unsigned char>(character[0]));
    });
}

bool FitsFileNaming(FileNaming naming, const Text& name) {
    switch (naming) {
        case FileNaming::Posix:
            return FitsPosixNaming(name.view());
        case FileNaming::Windows:
            return FitsWindowsNaming(name.view());
    }
    return false;
}

Text FittedFileName(const Text& name) {
    // Room for a "_" in front, should the name need one.
    std::string fitted = "_";
    AllCharacters(name.view(), [&fitted](std::string_view character) {
        fitted += IsWindowsForbiddenCharacter(character) ? std::string_view("_") : character;
        return true;
    });
    for (std::size_t at = fitted.size(); at > 1 && (fitted[at - 1] == '.' || fitted[at - 1] == ' '); --at) {
        // A trailing dot or blank byte is always that character: no GBK character ends in one.
        fitted[at - 1] = '_';
    }
    const std::string_view named = std::string_view(fitted).substr(1);
    const bool needsFront = named.empty() || named.front() == '.' || IsWindowsDeviceName(named);
    return Text(needsFront ? std::string_view(fitted) : named);
}

Text NumberedFileName(const Text& stem, int number, std::string_view extension) {
    if (number == 1) return stem + extension;
    return stem + "(" + Text(std::to_string(number)) + ")" + extension;
}

KeptPicture WriteKeepingOthers(platform::Files& files, const platform::NativeFolder& folder, const Text& stem,
                               std::string_view extension, const Bytes& picture) {
    constexpr int kLastNumber = 9999;
    for (int number = 1; number <= kLastNumber; ++number) {
        Text name = NumberedFileName(stem, number, extension);
        platform::Files::NewFileResult written = files.WriteNewFile(folder, name, picture);
        if (written.outcome == platform::Files::NewFile::Failed)
            return {written.outcome, {}, std::move(written.fault)};
        if (written.outcome != platform::Files::NewFile::OtherContent)
            return {written.outcome, std::move(name), {}};
    }
    return {};
}

bool AcceptsSaveName(const Text& title, std::string_view extension, const platform::Files& files) {
    return IsPlainFileName(title) && files.AcceptsFileName(title + extension);
}

}  // namespace plakaru::picture
