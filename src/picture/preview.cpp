#include "picture/preview.h"

#include <optional>
#include <string_view>

#include "picture/main_window_controls.h"
#include "picture/picture_description.h"
#include "picture/saving.h"
#include "picture/template_choice.h"
#include "text/system_texts.h"
#include "web/http_fetch.h"

namespace plakaru::picture {

namespace {

constexpr int kPollingPeriodMs = 500;
constexpr const char* kPreviewLocator = "previewimg";

// While a read runs the busy animation stands in for the picture.
void ShowReading(platform::Form& form, bool reading, const Text& status) {
    form.SetVisible(kPictureBox, !reading);
    form.SetVisible(kBusyAnimation, reading);
    form.SetText(kStatusLine, status);
}

// The status line after a read: success only when a picture came; otherwise why none came, so
// that a failed read is never reported as a success.
std::string_view ReadOutcome(const platform::Form& form, const Text& address,
                             const std::optional<Bytes>& fetched) {
    if (fetched && HoldsPicture(*fetched)) return texts::kStatusRead;
    if (!ChosenTemplateRow(form)) return texts::kStatusReadNoTemplate;
    if (address.empty()) return texts::kStatusReadNoPicture;
    if (!fetched) return texts::kStatusReadUnreachable;
    return texts::kStatusReadNotAPicture;  // an error page, or an empty answer
}

// Reads the preview into the box. Only a picture goes in: bytes of another kind (an error page)
// would show as nothing yet still be copied, dragged or saved as the picture.
void ReadIntoPictureBox(Context& ctx) {
    platform::Form& form = ctx.form;
    ShowReading(form, true, texts::kStatusReading);

    ctx.pageDriver.Attach(form.BrowserHandle(kBrowser));
    const Text address = ctx.pageDriver.GetImageSrc(kPreviewLocator);
    // A plain GET. None once the program is ending: nobody would see the picture.
    const std::optional<Bytes> fetched =
        ctx.events.Ending() ? std::nullopt : web::HttpFetchOutcome(ctx, address);

    // A read nested inside this one's download has finished by now; this read's bytes win. A
    // read that brought no picture clears the box.
    const bool cameAsPicture = fetched && HoldsPicture(*fetched);
    const Bytes picture = cameAsPicture ? *fetched : Bytes();
    form.SetPicture(kPictureBox, picture);
    const std::string_view outcome = ReadOutcome(form, address, fetched);
    ctx.pictureWork.readFailure = cameAsPicture ? Text() : Text(outcome);
    // A make still waiting for the page reads again when its wait is over: until then the
    // status line says that a picture is being made.
    ShowReading(form, false, ctx.pictureWork.makesWaiting > 0 ? texts::kStatusMaking : outcome);
    DescribeShownPicture(ctx, picture, ctx.pictureWork.pageLines);
}

}  // namespace

void ReadPreview(Context& ctx) {
    ++ctx.pictureWork.underWay;
    ReadIntoPictureBox(ctx);
    --ctx.pictureWork.underWay;
    SaveWhenWorkEnds(ctx);
}

void PreviewTimerTick(Context& ctx) {
    platform::Form& form = ctx.form;
    // Without the window both addresses read as empty, which would count as a match.
    if (!form.WindowExists(kMainWindow)) return;
    if (form.BrowserAddress(kBrowser) == form.GetText(kChosenAddress)) {
        form.SetTimerPeriod(kPollingTimer, 0);  // before the read, which lets ticks through
        ReadPreview(ctx);
    } else {
        form.SetTimerPeriod(kPollingTimer, kPollingPeriodMs);
    }
}

void OnPageLoaded(Context& ctx) {
    ctx.form.SetTimerPeriod(kPollingTimer, kPollingPeriodMs);
    // While a make or a read is under way the status line keeps saying so.
    if (ctx.pictureWork.underWay == 0) ctx.form.SetText(kStatusLine, texts::kStatusPageLoaded);
}

}  // namespace plakaru::picture
