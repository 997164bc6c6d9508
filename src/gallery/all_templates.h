#pragma once
// "所有模板…": the four typed lines made on every template of the catalogue at once, in a window
// whose thumbnails fill in as the pictures arrive, with a progress line and a cancel button.
// Choosing a thumbnail chooses its template in the main window and shows its picture there,
// ready for 保存 and the picture menu, as if 生成 had made it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/handlers.h"
#include "maker/maker.h"
#include "picture/picture_words.h"
#include "platform/context.h"

namespace plakaru::gallery {

class AllTemplates {
public:
    AllTemplates(Context& ctx, maker::Services services, maker::Settings settings = {});
    ~AllTemplates();
    AllTemplates(const AllTemplates&) = delete;
    AllTemplates& operator=(const AllTemplates&) = delete;

    // The menu item: opens the window and starts making, or brings an open window to the front.
    void Open();

    // The main window's handlers that must know about a picture chosen here. Choosing points
    // the browser at the template's page; whenever that page has loaded (a load that was cut
    // short by the choice reports too), the polling would read the page's own sample over the
    // chosen picture, so while the picture stands a matching tick only stops the polling.
    // The user's own choice, make or read forgets the chosen picture.
    void PreviewTimerTick();
    void ForgetChosenPicture();
    // Runs a make or read of the main window's. Its waits and its download let events through,
    // so a thumbnail may be chosen meanwhile: that choice came later, and wins. Its picture is
    // shown again once the run is over, in place of what the run read from the page.
    void RunBeforeALaterChoice(const std::function<void()>& run);

private:
    struct Entry {
        int row = 0;  // the template's catalogue row
        Text address;
        Text title;
        Bytes picture;  // empty until made
    };

    void OnResult(const maker::Result& result);
    void OnFinished();
    void Choose();
    void CancelOrClose();
    void OnWindowGone();
    void ShowProgress();
    void ShowChosen(const Entry& entry);

    Context& ctx_;
    maker::Services services_;
    maker::Settings settings_;
    std::unique_ptr<maker::Maker> maker_;
    std::vector<Entry> entries_;
    picture::PictureLines lines_;  // the lines every entry was made with
    std::size_t made_ = 0;
    std::size_t failed_ = 0;
    bool finished_ = false;
    std::optional<Text> chosenAddress_;  // of the template whose picture chosen here is shown
    std::size_t chosenEntry_ = 0;        // its entry, while chosenAddress_ is set
    std::uint64_t choices_ = 0;          // thumbnails chosen so far
};

// Offers "所有模板…" and lets the main window's polling, choice, make and read know about a
// picture chosen in the window.
void BindAllTemplates(app::Handlers& handlers, AllTemplates& gallery);

// The failure's reason as the window shows it, in place of the thumbnail.
Text FailureReason(maker::Failure failure);

}  // namespace plakaru::gallery
