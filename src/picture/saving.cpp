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
// program's folder is unknown, the title is not a plain file name (or one the platform refuses) or
// the write fails; nothing is written then.
bool WriteChosenPicture(Context& ctx) {
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    if (!row) return false;
    // Without the program's own path there is no folder to save in; the root folder is not a
    // stand-in for it.
    const std::optional<platform::NativeFolder> folder = ctx.files.ProgramFolder();
    if (!folder) return false;
    const Text title = ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle);
    constexpr std::string_view kExtension = ".gif";
    if (!AcceptsSaveName(title, kExtension, ctx.files)) return false;
    // The folder keeps its own bytes; the backend joins it and the name with "/".
    return ctx.files.WriteFileReplacing(*folder, title + kExtension, ctx.form.GetPicture(kPictureBox));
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
    const std::optional<platform::SaveTarget> target = ctx.fileDialogs.AskSavePath(SaveAsFileName(title, picture, ctx.files));
    if (!target || target->name.empty()) return;
    const bool saved = ctx.files.WriteFileReplacing(target->folder, target->name, picture);
    ctx.messages.Show(saved ? texts::kSaveAsSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

}  // namespace plakaru::picture
