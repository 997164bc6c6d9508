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

namespace {

// Points the browser at the chosen template's page and records its address; whether a
// template is chosen.
bool OpenChosenTemplate(Context& ctx) {
    platform::Form& form = ctx.form;
    const std::optional<int> row = ChosenTemplateRow(form);
    if (!row) return false;
    // The address goes on exactly as the catalogue holds it, so the polling can compare it
    // byte for byte with what the browser reports.
    const Text address = form.GetCell(kCatalogueList, *row, catalogue::kColumnAddress);
    form.Navigate(kBrowser, address);
    ctx.pictureWork.pageLines = {};  // the new page shows its own sample until a make
    form.SetText(kChosenAddress, address);
    return true;
}

}  // namespace

void ChooseTemplate(Context& ctx) {
    if (OpenChosenTemplate(ctx)) ctx.form.SetFocus(kTextLines[0]);
}

void ChooseTemplateByKeyboard(Context& ctx) {
    OpenChosenTemplate(ctx);
}

}  // namespace plakaru::picture
