// The save-title check: saving under any catalogue title, on the fake form and fake files.
// Property: a file written lands directly inside the program's folder, under the name the file
// system sees after the GBK-to-Unicode conversion of the file name.

#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "picture_fixture.h"
#include "platform/gbk_codec.h"
#include "text/system_texts.h"

using namespace plakaru;

namespace {

constexpr std::string_view kFolder = "/opt/plakaru";

// The picture test's main window with one catalogue row, run outside the test framework.
class SaveWindow : public picture::testing::PictureTest {
public:
    explicit SaveWindow(const Text& title) {
        fakes.files.folder = std::string(kFolder);
        Control("图片框1").picture = Bytes(std::string("GIF89a picture"));
        AddTemplate(title, "http://generator.test/1.html");
        Control("组合框1").selectedIndex = 1;
    }
    void TestBody() override {}
    using PictureTest::Fire;
    using PictureTest::fakes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text title(fuzz::AsView(data, size));
    SaveWindow window(title);
    window.Fire("按钮3", platform::EventKind::Clicked);

    const auto& written = window.fakes.files.files;
    FUZZ_CHECK(written.size() <= 1);
    FUZZ_CHECK(window.fakes.messages.shown.size() == 1);
    FUZZ_CHECK(window.fakes.messages.shown[0].text ==
               Text(written.empty() ? texts::kSaveFailed : texts::kSaveSucceeded));
    if (written.empty()) return 0;

    // The path as the file system receives it.
    const std::string path = platform::GbkToUtf8(written.begin()->first);
    FUZZ_CHECK(path.starts_with(std::string(kFolder) + "/"));
    const std::string name = path.substr(kFolder.size() + 1);
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    FUZZ_CHECK(std::filesystem::path(path).lexically_normal().parent_path() == std::filesystem::path(kFolder));
    return 0;
}
