#include "gallery/all_templates.h"

#include <string>

#include "app/layouts.h"
#include "catalogue/catalogue.h"
#include "picture/main_window_controls.h"
#include "picture/picture_description.h"
#include "picture/picture_format.h"
#include "picture/picture_words.h"
#include "picture/preview.h"
#include "picture/template_choice.h"
#include "text/system_texts.h"

namespace plakaru::gallery {

namespace {

constexpr platform::ControlRef kGrid{app::kGalleryWindow, app::kGalleryGrid};
constexpr platform::ControlRef kProgress{app::kGalleryWindow, app::kGalleryProgress};
constexpr platform::ControlRef kCancel{app::kGalleryWindow, app::kGalleryCancel};
constexpr platform::ControlRef kWindow{app::kGalleryWindow, {}};

Text Number(std::size_t value) {
    return Text(std::to_string(value));
}

}  // namespace

Text FailureReason(maker::Failure failure) {
    switch (failure) {
        case maker::Failure::None:
            break;
        case maker::Failure::NoPage:
            return texts::kFailureNoPage;
        case maker::Failure::PageDidNotLoad:
            return texts::kFailurePageDidNotLoad;
        case maker::Failure::NoField:
            return texts::kFailureNoField;
        case maker::Failure::NoMakeButton:
            return texts::kFailureNoMakeButton;
        case maker::Failure::PageUnanswering:
            return texts::kFailurePageUnanswering;
        case maker::Failure::NoPreview:
            return texts::kFailureNoPreview;
        case maker::Failure::DownloadFailed:
            return texts::kFailureDownloadFailed;
        case maker::Failure::NotAPicture:
            return texts::kFailureNotAPicture;
        case maker::Failure::RendererGone:
            return texts::kFailureRendererGone;
    }
    return {};
}

AllTemplates::AllTemplates(Context& ctx, maker::Services services, maker::Settings settings)
    : ctx_(ctx), services_(services), settings_(settings) {}

AllTemplates::~AllTemplates() = default;

void AllTemplates::Open() {
    platform::Form& form = ctx_.form;
    if (form.WindowExists(app::kGalleryWindow)) {
        form.SetVisible(kWindow, true);
        return;
    }
    const int rows = form.RowCount(catalogue::kCatalogueList);
    if (rows <= 0) {
        ctx_.messages.Show(texts::kGalleryNoTemplates, texts::kGalleryTitle);
        return;
    }
    maker::Job lines;
    for (std::size_t i = 0; i < lines.lines.size(); ++i)
        lines.lines[i] = form.GetText(picture::kTextLines[i]);
    lines_ = lines.lines;

    // Open is a user's action, never one of the maker's callbacks: the old maker may go here.
    maker_ = std::make_unique<maker::Maker>(
        services_, settings_, [this](const maker::Result& result) { OnResult(result); },
        [this] { OnFinished(); });
    entries_.clear();
    made_ = failed_ = 0;
    finished_ = false;
    form.CreateWindow(app::GalleryWindowLayout(), app::GalleryWindowEvents({
                                                      .chosen = [this] { Choose(); },
                                                      .cancel = [this] { CancelOrClose(); },
                                                      .destroyed = [this] { OnWindowGone(); },
                                                  }));
    for (int row = 0; row < rows; ++row) {
        const Text address = form.GetCell(catalogue::kCatalogueList, row, catalogue::kColumnAddress);
        const Text title = form.GetCell(catalogue::kCatalogueList, row, catalogue::kColumnTitle);
        form.AddThumbnail(kGrid, title);
        form.SetThumbnail(kGrid, row, {}, texts::kGalleryWaiting);
        form.SetItemName(kGrid, row, title + texts::kSpokenSeparator + texts::kSpokenMaking);
        entries_.push_back({row, address, title, {}});
        maker::Job job = lines;
        job.pageAddress = address;
        maker_->Add(std::move(job));
    }
    // On its first thumbnail, so that a screen reader reads it as the focus enters the grid.
    form.SelectItem(kGrid, 0);
    form.SetFocus(kGrid);
    ShowProgress();
}

void AllTemplates::OnResult(const maker::Result& result) {
    if (result.job >= entries_.size()) return;
    Entry& entry = entries_[result.job];
    if (result.Made()) {
        ++made_;
        entry.picture = result.picture;
        const int index = static_cast<int>(result.job);
        ctx_.form.SetThumbnail(kGrid, index, entry.picture, {});
        ctx_.form.SetItemName(kGrid, index, entry.title + texts::kSpokenSeparator + texts::kSpokenDone);
        // What the picture box would say of it, and the name it leaves under when dragged out.
        const std::optional<Text> described = picture::DescribedPicture({entry.title, lines_}, entry.picture);
        ctx_.form.SetItemDescription(kGrid, index, described ? *described : Text());
        ctx_.form.SetPictureFileName(kGrid, index,
                                     picture::SaveAsFileName(entry.title, entry.picture, ctx_.files));
    } else {
        ++failed_;
        const Text reason = FailureReason(result.failure);
        ctx_.form.SetThumbnail(kGrid, static_cast<int>(result.job), {}, reason);
        ctx_.form.SetItemName(kGrid, static_cast<int>(result.job),
                              entry.title + texts::kSpokenSeparator + reason);
    }
    ShowProgress();
}

void AllTemplates::OnFinished() {
    finished_ = true;
    ctx_.form.SetText(kCancel, texts::kGalleryClose);
    ShowProgress();
}

void AllTemplates::ShowProgress() {
    const Text total = Number(entries_.size());
    Text line;
    if (!finished_) {
        line = Text(texts::kGalleryMaking) + Number(made_ + failed_) + texts::kGalleryOf + total;
    } else if (maker_ && maker_->Cancelled()) {
        line = Text(texts::kGalleryCancelled) + Number(made_) + texts::kGalleryOf + total;
    } else {
        line = Text(texts::kGalleryDone) + Number(made_) + texts::kGalleryOf + total;
    }
    if (failed_ > 0) line += Text(texts::kGalleryFailed) + Number(failed_);
    ctx_.form.SetText(kProgress, line);
}

void AllTemplates::CancelOrClose() {
    if (!finished_ && maker_) {
        maker_->Cancel();  // reports the end, which turns the button into 关闭
        return;
    }
    ctx_.form.DestroyWindow(app::kGalleryWindow);
}

void AllTemplates::OnWindowGone() {
    if (maker_) maker_->Cancel();
}

void AllTemplates::Choose() {
    platform::Form& form = ctx_.form;
    const int index = form.SelectedIndex(kGrid);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    // Nothing to show yet, or the making failed; and a catalogue loaded again since keeps its
    // first rows, but a row that no longer holds this template is not chosen.
    if (entry.picture.empty()) return;
    if (form.GetCell(catalogue::kCatalogueList, entry.row, catalogue::kColumnAddress) != entry.address)
        return;
    if (!form.WindowExists(kMainWindow)) return;

    form.SelectItem(catalogue::kTemplateCombo, entry.row + 1);
    picture::ChooseTemplate(ctx_);
    chosenAddress_ = entry.address;
    chosenEntry_ = static_cast<std::size_t>(index);
    ++choices_;
    ShowChosen(entry);
    form.SetVisible({kMainWindow, {}}, true);
}

void AllTemplates::ShowChosen(const Entry& entry) {
    platform::Form& form = ctx_.form;
    form.SetPicture(picture::kPictureBox, entry.picture);
    form.SetVisible(picture::kPictureBox, true);
    form.SetVisible(picture::kBusyAnimation, false);
    form.SetText(picture::kStatusLine, texts::kStatusRead);
    picture::DescribeShownPicture(ctx_, entry.picture, lines_);
}

void AllTemplates::RunBeforeALaterChoice(const std::function<void()>& run) {
    const std::uint64_t choicesBefore = choices_;
    run();
    if (choices_ == choicesBefore || !chosenAddress_ || !ctx_.form.WindowExists(kMainWindow)) return;
    // The gallery may have been opened again meanwhile, with entries of its own.
    if (chosenEntry_ >= entries_.size() || entries_[chosenEntry_].address != *chosenAddress_) return;
    ShowChosen(entries_[chosenEntry_]);
}

void AllTemplates::PreviewTimerTick() {
    platform::Form& form = ctx_.form;
    if (chosenAddress_ && form.WindowExists(kMainWindow) &&
        form.GetText(picture::kChosenAddress) == *chosenAddress_ &&
        form.BrowserAddress(picture::kBrowser) == *chosenAddress_) {
        form.SetTimerPeriod(picture::kPollingTimer, 0);
        return;
    }
    RunBeforeALaterChoice([this] { picture::PreviewTimerTick(ctx_); });
}

void AllTemplates::ForgetChosenPicture() {
    chosenAddress_.reset();
}

void BindAllTemplates(app::Handlers& handlers, gallery::AllTemplates& gallery) {
    handlers.showAllTemplates = [&gallery] { gallery.Open(); };
    handlers.previewTimerTick = [&gallery] { gallery.PreviewTimerTick(); };
    // A choice, make or read of the user's own comes after the chosen picture: it wins. A
    // thumbnail chosen while a make or read still runs comes after that: it wins in turn.
    for (app::Handler* own : {&handlers.chooseTemplate, &handlers.chooseTemplateByKeyboard,
                              &handlers.generatePicture, &handlers.readPreview}) {
        *own = [&gallery, run = *own] {
            gallery.ForgetChosenPicture();
            gallery.RunBeforeALaterChoice([&run] { app::Call(run); });
        };
    }
}

}  // namespace plakaru::gallery
