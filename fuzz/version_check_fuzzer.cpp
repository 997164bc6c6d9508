// The version record check over any version page, on the fake form and the fake web.

#include <optional>

#include "catalogue/main_window_fixture.h"
#include "catalogue/version_check.h"
#include "fuzz_support.h"
#include "text/system_texts.h"

using namespace plakaru;

namespace {

// The catalogue test's main window (own version "1.0"), run outside the test framework.
class VersionWindow : public plakaru::testing::MainWindowFixture {
public:
    explicit VersionWindow(const Bytes& page) {
        SetUp();
        fakes.web.Serve(kVersionPage, page);
    }
    void TestBody() override {}
    using MainWindowFixture::Control;
    using MainWindowFixture::ctx;
    using MainWindowFixture::fakes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes page(fuzz::AsView(data, size));
    const Text pageText = Text::FromBytes(page);
    const std::string_view text = pageText.view();
    VersionWindow window(page);
    // The fields as they stand while the expiry message is open: the window goes right after it.
    std::optional<Text> versionAtMessage;
    window.fakes.messages.onShow = [&](const auto&) { versionAtMessage = window.Control("标签_官方版本").text; };

    catalogue::CheckVersion(window.ctx);

    const bool ended = !window.fakes.form.WindowExists(kMainWindow);
    if (!ended) {
        // Only the very same version lets the program go on, and then nothing is shown.
        FUZZ_CHECK(window.Control("标签_官方版本").text == Text("1.0"));
        FUZZ_CHECK(window.fakes.messages.shown.empty());
        for (const char* field : {"编辑框_公告", "编辑框_更新内容"}) {
            const Text& shown = window.Control(field).text;
            FUZZ_CHECK(text.find(shown.view()) != std::string_view::npos);
        }
        return 0;
    }
    // Any other version: one expiry message naming the published version, then the end.
    FUZZ_CHECK(window.fakes.messages.shown.size() == 1);
    FUZZ_CHECK(window.fakes.messages.shown[0].title == Text(texts::kExpiredTitle));
    FUZZ_CHECK(versionAtMessage && *versionAtMessage != Text("1.0"));
    FUZZ_CHECK(text.find(versionAtMessage->view()) != std::string_view::npos);
    FUZZ_CHECK(window.fakes.messages.shown[0].text.view().find(versionAtMessage->view()) != std::string_view::npos);
    return 0;
}
