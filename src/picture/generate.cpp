#include "picture/generate.h"

#include <string>

#include "picture/main_window_controls.h"
#include "picture/preview.h"
#include "picture/pumping_wait.h"
#include "picture/saving.h"
#include "text/system_texts.h"

namespace plakaru::picture {

namespace {

constexpr int kPauseAfterWriteMs = 20;
constexpr int kPageWorkMs = 2000;
constexpr const char* kMakeButtonLocator = "btnmake";

Text FieldLocator(std::size_t line) {
    return Text("Id==text" + std::to_string(line + 1));
}

// Writes the lines, presses the page's make button and lets the page work.
void MakeOnPage(Context& ctx) {
    platform::PageDriver& page = ctx.pageDriver;
    page.Attach(ctx.form.BrowserHandle(kBrowser));
    for (std::size_t line = 0; line < kTextLines.size(); ++line) {
        const Text text = ctx.form.GetText(kTextLines[line]);
        page.SetInputValue(FieldLocator(line), text);
        // What the page's pictures show from now on, for their description.
        ctx.pictureWork.pageLines[line] = text;
        // The pause dispatches events like the long wait does, so the window stays responsive.
        PumpingWait(ctx, kPauseAfterWriteMs);
    }
    page.ClickImage(kMakeButtonLocator);
    PumpingWait(ctx, kPageWorkMs);
}

}  // namespace

void GeneratePicture(Context& ctx) {
    PictureWork& work = ctx.pictureWork;
    // Counted from the first write to the end of the read, so that a 保存 pressed in between
    // waits for this picture.
    ++work.underWay;
    ++work.makesWaiting;
    ctx.form.SetText(kStatusLine, texts::kStatusMaking);
    MakeOnPage(ctx);
    --work.makesWaiting;
    // Once the window is gone there is nothing left to show a picture in.
    if (!ctx.events.Ending()) ReadPreview(ctx);
    --work.underWay;
    SaveWhenWorkEnds(ctx);
}

}  // namespace plakaru::picture
