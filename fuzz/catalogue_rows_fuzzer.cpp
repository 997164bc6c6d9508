// The catalogue load's row loop over any catalogue page, on the fake form and the fake web.

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/main_window_fixture.h"
#include "fuzz_support.h"
#include "text/system_texts.h"

using namespace plakaru;

namespace {

// The catalogue test's main window, run outside the test framework.
class CatalogueWindow : public plakaru::testing::MainWindowFixture {
public:
    explicit CatalogueWindow(const Bytes& page) {
        SetUp();
        fakes.web.Serve(kCataloguePage, page);
    }
    void TestBody() override {}
    using MainWindowFixture::Control;
    using MainWindowFixture::ctx;
};

// The page's lines as the catalogue defines them: pieces between CR LF pairs; an empty page has
// none, and a CR LF at the very end closes the last line.
std::vector<std::string_view> Lines(std::string_view page) {
    std::vector<std::string_view> lines;
    while (!page.empty()) {
        const std::size_t end = page.find("\r\n");
        lines.push_back(page.substr(0, end));
        if (end == std::string_view::npos) break;
        page.remove_prefix(end + 2);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes page(fuzz::AsView(data, size));
    CatalogueWindow window(page);
    catalogue::LoadCatalogue(window.ctx);

    // The page reaches the catalogue as a text: up to its first zero byte.
    const Text pageText = Text::FromBytes(page);
    const auto lines = Lines(pageText.view());
    const auto& rows = window.Control("超级列表框1").rows;
    const auto& items = window.Control("组合框1").items;
    FUZZ_CHECK(rows.size() == lines.size());
    FUZZ_CHECK(items.size() == rows.size() + 1);
    FUZZ_CHECK(window.Control("标签_图片数量").text == Text(std::to_string(rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view title = rows[i][catalogue::kColumnTitle].view();
        const std::string_view address = rows[i][catalogue::kColumnAddress].view();
        FUZZ_CHECK(rows[i][catalogue::kColumnId] == Text(std::to_string(i + 1)));
        // The title is a start of the line in the full-width brackets; the address a piece of it.
        FUZZ_CHECK(title.starts_with(texts::kTitleOpen) && title.ends_with(texts::kTitleClose));
        FUZZ_CHECK(line.starts_with(
            title.substr(texts::kTitleOpen.size(), title.size() - texts::kTitleOpen.size() - texts::kTitleClose.size())));
        FUZZ_CHECK(line.find(address) != std::string_view::npos);
        FUZZ_CHECK(items[i + 1].view() == title);
    }
    return 0;
}
