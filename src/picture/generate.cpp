#include "picture/generate.h"

#include <string>

#include "picture/main_window_controls.h"
#include "picture/preview.h"
#include "picture/pumping_wait.h"

namespace plakaru::picture {

namespace {

constexpr int kPauseAfterWriteMs = 20;
constexpr int kPageWorkMs = 2000;
constexpr const char* kMakeButtonLocator = "btnmake";

Text FieldLocator(std::size_t line) {
    return Text("Id==text" + std::to_string(line + 1));
}

}  // namespace

void GeneratePicture(Context& ctx) {
    platform::PageDriver& page = ctx.pageDriver;
    page.Attach(ctx.form.BrowserHandle(kBrowser));
    for (std::size_t line = 0; line < kTextLines.size(); ++line) {
        page.SetInputValue(FieldLocator(line), ctx.form.GetText(kTextLines[line]));
        // The pause dispatches events like the long wait does, so the window stays responsive.
        PumpingWait(ctx, kPauseAfterWriteMs);
    }
    page.ClickImage(kMakeButtonLocator);
    PumpingWait(ctx, kPageWorkMs);
    if (ctx.events.Ending()) return;  // the window is gone: nothing left to show a picture in
    ReadPreview(ctx);
}

}  // namespace plakaru::picture
