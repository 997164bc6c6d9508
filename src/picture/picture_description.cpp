#include "picture/picture_description.h"

#include <optional>

#include "catalogue/catalogue.h"
#include "picture/main_window_controls.h"
#include "picture/picture_format.h"
#include "picture/template_choice.h"

namespace plakaru::picture {

void DescribeShownPicture(Context& ctx, const Bytes& picture, const PictureLines& lines) {
    platform::Form& form = ctx.form;
    PictureWords words{{}, lines};
    // Index 0 is the placeholder item: no template chosen yet, the generator's own page.
    const int chosen = form.SelectedIndex(catalogue::kTemplateCombo);
    if (chosen > 0) words.title = form.ItemText(catalogue::kTemplateCombo, chosen);
    const std::optional<Text> description = DescribedPicture(words, picture);
    form.SetDescription(kPictureBox, description ? *description : form.GetText(kStatusLine));
    if (!description) {
        form.SetPictureFileName(kPictureBox, -1, {});
        return;
    }
    // The file takes the name saving uses, the catalogue's title cell, which is what 另存为… offers.
    const std::optional<int> row = ChosenTemplateRow(form);
    const Text title = row ? form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle) : Text();
    form.SetPictureFileName(kPictureBox, -1, SaveAsFileName(title, picture, ctx.files));
}

}  // namespace plakaru::picture
