#include "picture/template_choice.h"

#include "catalogue/catalogue.h"
#include "picture/main_window_controls.h"

namespace plakaru::picture {

using catalogue::kCatalogueList;
using catalogue::kTemplateCombo;

std::optional<int> ChosenTemplateRow(const platform::Form& form) {
    const int row = form.SelectedIndex(kTemplateCombo) - 1;
    if (row < 0 || row >= form.RowCount(kCatalogueList)) return std::nullopt;
    return row;
}

void ChooseTemplate(Context& ctx) {
    platform::Form& form = ctx.form;
    const std::optional<int> row = ChosenTemplateRow(form);
    if (!row) return;
    // The address goes on exactly as the catalogue holds it, so the polling can compare it
    // byte for byte with what the browser reports.
    const Text address = form.GetCell(kCatalogueList, *row, catalogue::kColumnAddress);
    form.Navigate(kBrowser, address);
    ctx.pictureWork.pageLines = {};  // the new page shows its own sample until a make
    form.SetText(kChosenAddress, address);
    form.SetFocus(kTextLines[0]);
}

}  // namespace plakaru::picture
