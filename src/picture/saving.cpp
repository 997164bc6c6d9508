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

// The folder of the user's pictures that takes a save the program's folder refuses.
constexpr std::string_view kPicturesSubfolder = "Plakaru";

struct Saved {
    bool written = false;
    // Where the picture went when not next to the program.
    std::optional<platform::NativeFolder> elsewhere;
};

// Writes the picture under the chosen template's title into the program's folder or, when that
// folder refuses new files (an installed program's folder), into the Plakaru folder among the
// user's pictures. Nothing is written when no template is chosen, the program's folder is
// unknown, the title is not a plain file name (or one the platform refuses) or the write fails.
Saved WriteChosenPicture(Context& ctx) {
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    if (!row) return {};
    // Without the program's own path there is no folder to save in; the root folder is not a
    // stand-in for it.
    const std::optional<platform::NativeFolder> folder = ctx.files.ProgramFolder();
    if (!folder) return {};
    const Text title = ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle);
    if (!IsPlainFileName(title) || !ctx.files.AcceptsFileName(title)) return {};
    // The folder keeps its own bytes; the backend joins it and the name with "/".
    const Text name = title + ".gif";
    const Bytes picture = ctx.form.GetPicture(kPictureBox);
    if (ctx.files.WriteFileReplacing(*folder, name, picture)) return {true, std::nullopt};
    // A full disk or a broken file system stays a failure: the user has to know.
    if (!ctx.files.RefusesNewFiles(*folder)) return {};
    std::optional<platform::NativeFolder> pictures =
        ctx.files.MakePicturesSubfolder(Text(kPicturesSubfolder));
    if (!pictures || !ctx.files.WriteFileReplacing(*pictures, name, picture)) return {};
    return {true, std::move(pictures)};
}

}  // namespace

void SavePicture(Context& ctx) {
    const Saved saved = WriteChosenPicture(ctx);
    if (!saved.written) {
        ctx.messages.Show(texts::kSaveFailed, texts::kSaveTitle);
    } else if (saved.elsewhere) {
        ctx.messages.Show(Text(texts::kSavedInPicturesHead) + ctx.files.FolderDisplayName(*saved.elsewhere) +
                              texts::kSavedInPicturesTail,
                          texts::kSaveTitle);
    } else {
        ctx.messages.Show(texts::kSaveSucceeded, texts::kSaveTitle);
    }
}

void SavePictureAs(Context& ctx) {
    const Bytes picture = ctx.form.GetPicture(kPictureBox);
    if (picture.empty()) return;
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    const Text title = row ? ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle) : Text();
    // The dialog is modal and lets events through: the bytes written are the ones offered.
    const std::optional<platform::SaveTarget> target = ctx.fileDialogs.AskSavePath(SaveAsFileName(title, picture));
    if (!target || target->name.empty()) return;
    const bool saved = ctx.files.WriteFileReplacing(target->folder, target->name, picture);
    ctx.messages.Show(saved ? texts::kSaveAsSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

}  // namespace plakaru::picture
