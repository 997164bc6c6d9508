#include "catalogue/catalogue.h"

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/text_routines.h"
#include "text/system_texts.h"
#include "web/http_fetch.h"

namespace plakaru::catalogue {
namespace {

constexpr platform::ControlRef kCountLabel{kMainWindow, "标签_图片数量"};

// Splits the page at every CR LF. An empty page has no lines, and a CR LF at the very end
// closes the last line rather than opening an empty one; every other empty piece is a line.
std::vector<std::string_view> SplitLines(std::string_view page) {
    std::vector<std::string_view> lines;
    constexpr std::string_view kBreak = "\r\n";
    std::size_t start = 0;
    while (start < page.size()) {
        const std::size_t end = page.find(kBreak, start);
        if (end == std::string_view::npos) {
            lines.push_back(page.substr(start));
            break;
        }
        lines.push_back(page.substr(start, end - start));
        start = end + kBreak.size();
    }
    return lines;
}

// Adds the row for line `number` and its combo item. False when the list is gone.
bool AddTemplate(platform::Form& form, int number, const CatalogueEntry& entry) {
    const Text title = Text(texts::kTitleOpen) + entry.title + Text(texts::kTitleClose);
    const Text& address = entry.address;
    const int row = form.AppendRow(kCatalogueList);
    if (row < 0) return false;
    form.SetCell(kCatalogueList, row, kColumnId, Text(std::to_string(number)));
    form.SetCell(kCatalogueList, row, kColumnTitle, title);
    form.SetCell(kCatalogueList, row, kColumnAddress, address);
    form.AddItem(kTemplateCombo, form.GetCell(kCatalogueList, row, kColumnTitle));
    return true;
}

}  // namespace

std::vector<CatalogueEntry> ReadCatalogue(const Text& page) {
    std::vector<CatalogueEntry> entries;
    for (std::string_view line : SplitLines(page.view())) {
        const Text text(line);
        entries.push_back({TextBefore(text, "---"), TextBetween(text, "---", "----")});
    }
    return entries;
}

Text CatalogueAddress(const Settings& settings) {
    return Text("http://") + settings.siteHost + "/qmzt/vornelk/shuju.html";
}

void LoadCatalogue(Context& ctx) {
    const Text page = web::HttpFetchText(ctx, CatalogueAddress(ctx.settings));

    // The rows are filled without an event pass in between, so the list is laid out once.
    int number = 0;
    for (const CatalogueEntry& entry : ReadCatalogue(page)) {
        if (!AddTemplate(ctx.form, ++number, entry)) break;
    }
    ctx.form.SetText(kCountLabel, Text(std::to_string(ctx.form.ItemCount(kTemplateCombo) - 1)));
}

}  // namespace plakaru::catalogue
