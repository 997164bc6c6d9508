#include "picture/preview.h"

#include "picture/main_window_controls.h"
#include "picture/picture_description.h"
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

}  // namespace

void ReadPreview(Context& ctx) {
    platform::Form& form = ctx.form;
    ShowReading(form, true, texts::kStatusReading);

    ctx.pageDriver.Attach(form.BrowserHandle(kBrowser));
    const Text address = ctx.pageDriver.GetImageSrc(kPreviewLocator);
    // A plain GET. None once the program is ending: nobody would see the picture.
    const Bytes picture = ctx.events.Ending() ? Bytes() : web::HttpFetch(ctx, address);

    // A read nested inside this one's download has finished by now; this read's bytes win.
    form.SetPicture(kPictureBox, picture);
    ShowReading(form, false, texts::kStatusRead);
    DescribeShownPicture(ctx, picture);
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
    ctx.form.SetText(kStatusLine, texts::kStatusPageLoaded);
}

}  // namespace plakaru::picture
