#include "picture/saving.h"

#include <optional>

#include "catalogue/catalogue.h"
#include "picture/file_name.h"
#include "picture/main_window_controls.h"
#include "picture/picture_format.h"
#include "picture/template_choice.h"
#include "text/system_texts.h"

namespace plakaru::picture {

namespace {

// Writes the picture under the chosen template's title. False when no template is chosen, the
// title is not a plain file name or the write fails; nothing is written then.
bool WriteChosenPicture(Context& ctx) {
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    if (!row) return false;
    const Text folder = ctx.files.ProgramFolder();
    const Text title = ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle);
    if (!IsPlainFileName(title)) return false;
    const Text path = folder + "/" + title + ".gif";
    return ctx.files.WriteFileReplacing(path, ctx.form.GetPicture(kPictureBox));
}

}  // namespace

void SavePicture(Context& ctx) {
    const bool saved = WriteChosenPicture(ctx);
    ctx.messages.Show(saved ? texts::kSaveSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

void SavePictureAs(Context& ctx) {
    const Bytes picture = ctx.form.GetPicture(kPictureBox);
    if (picture.empty()) return;
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    const Text title = row ? ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle) : Text();
    // The dialog is modal and lets events through: the bytes written are the ones offered.
    const std::optional<Text> path = ctx.fileDialogs.AskSavePath(SaveAsFileName(title, picture));
    if (!path || path->empty()) return;
    const bool saved = ctx.files.WriteFileReplacing(*path, picture);
    ctx.messages.Show(saved ? texts::kSaveAsSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

}  // namespace plakaru::picture
