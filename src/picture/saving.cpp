#include "picture/saving.h"

#include <optional>
#include <string>
#include <string_view>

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

constexpr std::string_view kExtension = ".gif";

struct Saved {
    bool written = false;
    // Where the picture went when not next to the program.
    std::optional<platform::NativeFolder> elsewhere;
    // The file's name when the title's own name held another picture: 【title】(2).gif, ….
    std::optional<Text> numberedName;
};

Saved SavedAs(const Text& title, const KeptPicture& placed, std::optional<platform::NativeFolder> elsewhere) {
    if (placed.outcome == platform::Files::NewFile::Failed) return {};
    Saved saved{true, std::move(elsewhere), std::nullopt};
    if (placed.name != title + kExtension) saved.numberedName = placed.name;
    return saved;
}

// Writes the picture under the chosen template's title into the program's folder or, when that
// folder refuses new files (an installed program's folder), into the Plakaru folder among the
// user's pictures; in either folder under the first numbered name that keeps other pictures.
// Nothing is written when no template is chosen, the program's folder is unknown, the title is
// not a plain file name (or one the platform refuses) or the write fails.
Saved WriteChosenPicture(Context& ctx, const Bytes& picture) {
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    if (!row) return {};
    // Without the program's own path there is no folder to save in; the root folder is not a
    // stand-in for it.
    const std::optional<platform::NativeFolder> folder = ctx.files.ProgramFolder();
    if (!folder) return {};
    const Text title = ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle);
    if (!AcceptsSaveName(title, kExtension, ctx.files)) return {};
    // The folder keeps its own bytes; the backend joins it and the name with "/".
    const KeptPicture here = WriteKeepingOthers(ctx.files, *folder, title, kExtension, picture);
    if (here.outcome != platform::Files::NewFile::Failed) return SavedAs(title, here, std::nullopt);
    // A full disk or a broken file system stays a failure: the user has to know.
    if (!ctx.files.RefusesNewFiles(*folder)) return {};
    std::optional<platform::NativeFolder> pictures =
        ctx.files.MakePicturesSubfolder(Text(kPicturesSubfolder));
    if (!pictures) return {};
    const KeptPicture there = WriteKeepingOthers(ctx.files, *pictures, title, kExtension, picture);
    return SavedAs(title, there, std::move(pictures));
}

}  // namespace

void SavePicture(Context& ctx) {
    const Bytes picture = ctx.form.GetPicture(kPictureBox);
    // A read that brought nothing leaves nothing to save; the user is told what comes first.
    if (picture.empty()) {
        ctx.messages.Show(texts::kSaveNoPicture, texts::kSaveTitle);
        return;
    }
    const Saved saved = WriteChosenPicture(ctx, picture);
    if (!saved.written) {
        ctx.messages.Show(texts::kSaveFailed, texts::kSaveTitle);
    } else if (saved.elsewhere) {
        const Text numbered =
            saved.numberedName ? texts::kSavedInPicturesNumbered + *saved.numberedName : Text();
        ctx.messages.Show(Text(texts::kSavedInPicturesHead) + ctx.files.FolderDisplayName(*saved.elsewhere) +
                              numbered + texts::kSavedInPicturesTail,
                          texts::kSaveTitle);
    } else if (saved.numberedName) {
        ctx.messages.Show(Text(texts::kSavedNumberedHead) + *saved.numberedName + texts::kSavedNumberedTail,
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
    const std::optional<platform::SaveTarget> target = ctx.fileDialogs.AskSavePath(SaveAsFileName(title, picture, ctx.files));
    if (!target || target->name.empty()) return;
    const bool saved = ctx.files.WriteFileReplacing(target->folder, target->name, picture);
    ctx.messages.Show(saved ? texts::kSaveAsSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

}  // namespace plakaru::picture
