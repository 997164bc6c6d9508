#include "picture/preview.h"

#include <optional>
#include <string_view>

#include "picture/main_window_controls.h"
#include "picture/picture_description.h"
#include "picture/picture_header.h"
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
    if (fetched && SniffPictureFormat(*fetched) != PictureFormat::Unknown) return texts::kStatusRead;
    if (!ChosenTemplateRow(form)) return texts::kStatusReadNoTemplate;
    if (address.empty()) return texts::kStatusReadNoPicture;
    if (!fetched) return texts::kStatusReadUnreachable;
    return texts::kStatusReadNotAPicture;  // an error page, or an empty answer
}

}  // namespace

void ReadPreview(Context& ctx) {
    platform::Form& form = ctx.form;
    ShowReading(form, true, texts::kStatusReading);

    ctx.pageDriver.Attach(form.BrowserHandle(kBrowser));
    const Text address = ctx.pageDriver.GetImageSrc(kPreviewLocator);
    // A plain GET. None once the program is ending: nobody would see the picture.
    const std::optional<Bytes> fetched =
        ctx.events.Ending() ? std::nullopt : web::HttpFetchOutcome(ctx, address);

    // A read nested inside this one's download has finished by now; this read's bytes win. A
    // failed download clears the box.
    const Bytes picture = fetched.value_or(Bytes());
    form.SetPicture(kPictureBox, picture);
    ShowReading(form, false, ReadOutcome(form, address, fetched));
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
