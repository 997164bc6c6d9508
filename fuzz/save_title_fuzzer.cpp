// The file name rules and saving under any catalogue title, on the fake form and fake files.
// The rules read GBK bytes character by character; the properties here read the same name as
// Unicode, after the conversion the file system's side makes, and must agree:
//  - each kind of file system's rules (FitsFileNaming) accept exactly the names that hold none
//    of its forbidden characters, no trailing dot or blank and no device name;
//  - 保存 writes exactly when the title is a plain name and the whole file name fits the files'
//    rules, and then under the title with ".gif" in the program's folder;
//  - "另存为…" offers the title only when saving would take that very name, and otherwise
//    the plain name: the name offered is always one the files accept.

#include <algorithm>
#include <array>
#include <string>

#include "fuzz_support.h"
#include "picture/file_name.h"
#include "picture_fixture.h"
#include "platform/gbk_codec.h"
#include "text/system_texts.h"

using namespace plakaru;
using picture::FileNaming;

namespace {

constexpr std::string_view kFolder = "/opt/plakaru";

// The code points of valid UTF-8 (which the GBK conversion always gives).
std::u32string CodePoints(std::string_view utf8) {
    std::u32string points;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7FU >> length);
        for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i)
            point = point << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3FU);
        points += point;
        at += length;
    }
    return points;
}

std::u32string AsUnicode(const Text& gbk) {
    return CodePoints(platform::GbkToUtf8(gbk.view()));
}

bool PosixHolds(const std::u32string& name) {
    return !name.empty() && name != U"." && name != U".." && name.find(U'/') == std::u32string::npos;
}

bool WindowsHolds(const std::u32string& name) {
    if (!PosixHolds(name)) return false;
    for (const char32_t c : name) {
        if (c < 0x20 || std::u32string_view(U"<>:\"|?*\\").find(c) != std::u32string_view::npos) return false;
    }
    if (name.back() == U'.' || name.back() == U' ') return false;
    std::u32string stem = name.substr(0, name.find(U'.'));
    while (!stem.empty() && stem.back() == U' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; });
    for (const std::u32string_view device : {U"CON", U"PRN", U"AUX", U"NUL", U"CONIN$", U"CONOUT$"}) {
        if (stem == device) return false;
    }
    if (stem.size() == 4 && (stem.starts_with(U"COM") || stem.starts_with(U"LPT"))) {
        const char32_t number = stem[3];
        if ((number >= U'1' && number <= U'9') || number == U'\u00B9' || number == U'\u00B2' ||
            number == U'\u00B3')
            return false;
    }
    return true;
}

bool Holds(FileNaming naming, const Text& name) {
    const std::u32string unicode = AsUnicode(name);
    return naming == FileNaming::Windows ? WindowsHolds(unicode) : PosixHolds(unicode);
}

// A title that leaves no folder: no separator, no control character, no "..".
bool IsPlainTitle(const Text& title) {
    const std::u32string unicode = AsUnicode(title);
    if (unicode.find(U"..") != std::u32string::npos) return false;
    return std::none_of(unicode.begin(), unicode.end(),
                        [](char32_t c) { return c < 0x20 || c == 0x7F || c == U'/' || c == U'\\'; });
}

// The picture test's main window with one catalogue row, run outside the test framework, over
// fake files with the given naming rules.
class SaveWindow : public picture::testing::PictureTest {
public:
    SaveWindow(const Text& title, FileNaming naming, const Bytes& picture) {
        fakes.files.folder = std::string(kFolder);
        fakes.files.acceptsName = [naming](const Text& name) {
            return picture::FitsFileNaming(naming, name);
        };
        Control("图片框1").picture = picture;
        AddTemplate(title, "http://generator.test/1.html");
        Control("组合框1").selectedIndex = 1;
    }
    void TestBody() override {}
    using PictureTest::fakes;
    using PictureTest::Fire;
};

void CheckSave(const Text& title, FileNaming naming) {
    SaveWindow window(title, naming, Bytes(std::string("GIF89a picture")));
    window.Fire("按钮3", platform::EventKind::Clicked);
    const auto& written = window.fakes.files.files;
    const bool expected = IsPlainTitle(title) && Holds(naming, title + ".gif");
    FUZZ_CHECK(written.size() == (expected ? 1U : 0U));
    FUZZ_CHECK(window.fakes.messages.shown.size() == 1);
    FUZZ_CHECK(window.fakes.messages.shown[0].text ==
               Text(expected ? texts::kSaveSucceeded : texts::kSaveFailed));
    if (expected) FUZZ_CHECK(written.begin()->first == std::string(kFolder) + "/" + title.str() + ".gif");
}

void CheckSaveAs(const Text& title, FileNaming naming) {
    const Bytes png(std::string("\x89PNG\r\n\x1A\n", 8));
    SaveWindow window(title, naming, png);
    window.Fire("图片框1", platform::EventKind::SaveAsChosen);
    const auto& offered = window.fakes.fileDialogs.offered;
    FUZZ_CHECK(offered.size() == 1);
    const bool titleTaken = !title.empty() && IsPlainTitle(title) && Holds(naming, title + ".png");
    FUZZ_CHECK(offered[0] == (titleTaken ? title : Text(texts::kSaveAsPlainName)) + ".png");
    FUZZ_CHECK(Holds(naming, offered[0]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text name(fuzz::AsView(data, size));
    for (const FileNaming naming : {FileNaming::Posix, FileNaming::Windows}) {
        FUZZ_CHECK(picture::FitsFileNaming(naming, name) == Holds(naming, name));
        CheckSave(name, naming);
        CheckSaveAs(name, naming);
    }
    return 0;
}
