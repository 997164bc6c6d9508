#include "picture/saving.h"

#include <optional>

#include "catalogue/catalogue.h"
#include "picture/file_name.h"
#include "picture/main_window_controls.h"
#include "picture/template_choice.h"
#include "text/system_texts.h"

namespace plakaru::picture {

namespace {

// Writes the picture under the chosen template's title. False when no template is chosen, the
// title is not a plain file name (or one the platform refuses) or the write fails; nothing is written then.
bool WriteChosenPicture(Context& ctx) {
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    if (!row) return false;
    const Text folder = ctx.files.ProgramFolder();
    const Text title = ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle);
    if (!IsPlainFileName(title) || !ctx.files.AcceptsFileName(title)) return false;
    const Text path = folder + "/" + title + ".gif";
    return ctx.files.WriteFileReplacing(path, ctx.form.GetPicture(kPictureBox));
}

}  // namespace

void SavePicture(Context& ctx) {
    const bool saved = WriteChosenPicture(ctx);
    ctx.messages.Show(saved ? texts::kSaveSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

}  // namespace plakaru::picture
