#include "picture/picture_description.h"

#include <string>

#include "catalogue/catalogue.h"
#include "picture/main_window_controls.h"
#include "picture/picture_header.h"
#include "text/system_texts.h"

namespace plakaru::picture {

void DescribeShownPicture(Context& ctx, const Bytes& picture) {
    platform::Form& form = ctx.form;
    const std::optional<PictureSize> size = DeclaredPictureSize(picture);
    if (!size || !WithinDecodeLimits(*size)) {
        form.SetDescription(kPictureBox, form.GetText(kStatusLine));
        return;
    }
    Text description;
    // Index 0 is the placeholder item: no template chosen yet, the generator's own page.
    const int chosen = form.SelectedIndex(catalogue::kTemplateCombo);
    if (chosen > 0) description = form.ItemText(catalogue::kTemplateCombo, chosen) + texts::kSpokenSeparator;
    description += Text(std::to_string(size->width)) + texts::kSpokenTimes +
                   Text(std::to_string(size->height)) + texts::kSpokenPixels;
    form.SetDescription(kPictureBox, description);
}

}  // namespace plakaru::picture
