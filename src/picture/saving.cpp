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

using platform::FileFault;
using platform::Files;
using platform::NativeFolder;

// The folder of the user's pictures that takes a save the program's folder refuses.
constexpr std::string_view kPicturesSubfolder = "Plakaru";

constexpr std::string_view kExtension = ".gif";

// A write that failed in a folder, with the system's reason.
struct FailedWrite {
    NativeFolder folder;
    FileFault fault;
};

struct Saved {
    bool written = false;
    NativeFolder folder;     // where the picture went
    Text name;               // its file's name there
    bool numbered = false;   // the title's own name holds another picture
    bool elsewhere = false;  // in the pictures folder, not next to the program
    // Why nothing was written, when a write itself failed; absent when nothing was tried.
    std::optional<FailedWrite> failure;
};

// Puts the picture under 【title】.gif, or (2), (3), … where earlier names hold other pictures.
Saved SavedAs(const Text& title, const NativeFolder& folder, const KeptPicture& placed, bool elsewhere) {
    if (placed.outcome == Files::NewFile::Failed) {
        Saved failed;
        failed.failure = FailedWrite{folder, placed.fault};
        return failed;
    }
    return {true, folder, placed.name, placed.name != title + kExtension, elsewhere, std::nullopt};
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
    const std::optional<NativeFolder> folder = ctx.files.ProgramFolder();
    if (!folder) return {};
    const Text title = ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle);
    if (!AcceptsSaveName(title, kExtension, ctx.files)) return {};
    // The folder keeps its own bytes; the backend joins it and the name with "/".
    const Saved here =
        SavedAs(title, *folder, WriteKeepingOthers(ctx.files, *folder, title, kExtension, picture), false);
    // A full disk or a broken file system stays a failure: the user has to know.
    if (here.written || !ctx.files.RefusesNewFiles(*folder)) return here;
    // Without a pictures folder to take it, the refusal of the program's folder is the reason.
    const std::optional<NativeFolder> pictures = ctx.files.MakePicturesSubfolder(Text(kPicturesSubfolder));
    if (!pictures) return here;
    return SavedAs(title, *pictures, WriteKeepingOthers(ctx.files, *pictures, title, kExtension, picture),
                   true);
}

// The reason the box gives: the program's own words for the faults it knows, the system's
// for any other.
Text FaultReason(const FileFault& fault) {
    switch (fault.kind) {
        case FileFault::Kind::NoSpace:
            return texts::kFaultNoSpace;
        case FileFault::Kind::NoPermission:
            return texts::kFaultNoPermission;
        case FileFault::Kind::ReadOnly:
            return texts::kFaultReadOnly;
        case FileFault::Kind::Other:
            break;
    }
    return fault.systemMessage;
}

Text SavedMessage(const Context& ctx, const Saved& saved) {
    if (!saved.written) {
        const Text reason = saved.failure ? FaultReason(saved.failure->fault) : Text();
        // Nothing the user could act on was reported (a title that is no file name, say).
        if (reason.empty()) return texts::kSaveFailed;
        return Text(texts::kSaveFailedInFolder) + ctx.files.FolderDisplayName(saved.failure->folder) +
               texts::kSaveFailedReason + reason + texts::kSaveFailedSaveAs;
    }
    // Among the user's pictures the box says plainly where the picture went.
    if (saved.elsewhere) return Text(texts::kSavedAt) + ctx.files.FileDisplayName(saved.folder, saved.name);
    if (!saved.numbered) return texts::kSaveSucceeded;
    return Text(texts::kSavedNumberedHead) + saved.name + texts::kSavedNumberedTail;
}

// Why there is nothing to save: the reason the last read gave on the status line, or what to
// do first.
Text NoPictureMessage(const Context& ctx) {
    const Text head(texts::kSaveNoPictureHead);
    if (!ChosenTemplateRow(ctx.form)) return head + texts::kSaveChooseTemplateFirst;
    const Text& failure = ctx.pictureWork.readFailure;
    const std::string_view failedHead = texts::kStatusReadFailedHead;
    // A read without a template said to choose one; now that one is chosen, 生成 comes next.
    if (failure.view().starts_with(failedHead) && failure != Text(texts::kStatusReadNoTemplate))
        return head + Text(failure.view().substr(failedHead.size()));
    return head + texts::kSaveGenerateFirst;
}

void SaveHeldPicture(Context& ctx) {
    const Bytes picture = ctx.form.GetPicture(kPictureBox);
    if (!HoldsPicture(picture)) {
        ctx.messages.Show(NoPictureMessage(ctx), texts::kSaveTitle);
        return;
    }
    const Saved saved = WriteChosenPicture(ctx, picture);
    ctx.messages.Show(SavedMessage(ctx, saved), texts::kSaveTitle);
}

}  // namespace

bool HoldsPicture(const Bytes& bytes) {
    return SniffPictureFormat(bytes) != PictureFormat::Unknown;
}

void SavePicture(Context& ctx) {
    // The picture on its way is the one the user means; the one shown until it comes is not.
    if (ctx.pictureWork.underWay > 0) {
        ctx.pictureWork.saveWaiting = true;
        return;
    }
    SaveHeldPicture(ctx);
}

void SaveWhenWorkEnds(Context& ctx) {
    PictureWork& work = ctx.pictureWork;
    if (work.underWay > 0 || !work.saveWaiting) return;
    work.saveWaiting = false;
    if (ctx.events.Ending()) return;  // the window is gone, and the picture with it
    SaveHeldPicture(ctx);
}

void SavePictureAs(Context& ctx) {
    const Bytes picture = ctx.form.GetPicture(kPictureBox);
    if (picture.empty()) return;
    const std::optional<int> row = ChosenTemplateRow(ctx.form);
    const Text title =
        row ? ctx.form.GetCell(catalogue::kCatalogueList, *row, catalogue::kColumnTitle) : Text();
    // The dialog is modal and lets events through: the bytes written are the ones offered.
    const std::optional<platform::SaveTarget> target =
        ctx.fileDialogs.AskSavePath(SaveAsFileName(title, picture, ctx.files));
    if (!target || target->name.empty()) return;
    const bool saved = ctx.files.WriteFileReplacing(target->folder, target->name, picture);
    ctx.messages.Show(saved ? texts::kSaveAsSucceeded : texts::kSaveFailed, texts::kSaveTitle);
}

}  // namespace plakaru::picture
