#pragma once
// Browsers that live in no window, handed out for making many pictures at once. Each one shows
// a generator page and answers the page driver's calls asynchronously: every answer and every
// report arrives later, on the GUI thread, from the event loop. Destroying a page stops it at
// once; none of its callbacks runs after that.

#include <chrono>
#include <functional>
#include <memory>

#include "text/text.h"

namespace plakaru::platform {

// What the page reports of its own accord.
class HiddenPageObserver {
public:
    virtual ~HiddenPageObserver() = default;
    // The page opened last has finished loading; false when it failed to load.
    virtual void PageLoaded(bool loaded) = 0;
    // The page's renderer process has ended: the page answers nothing any more.
    virtual void RendererGone() = 0;
    // The page says the image it watches (WatchImage) may show a new address: read it again.
    // A hint only: it may come without a change, and a page that cannot watch never sends it.
    virtual void ImageAddressChanged() = 0;
};

// An image of the page as it is now. `found` false when no image matches the locator.
struct ImageState {
    bool found = false;
    Text src;             // as the browser reports it (absolute)
    bool loaded = false;  // the picture has arrived and decoded (a hidden page loads none)
    // WatchImage only: the page tells of every change of this address.
    bool watched = false;
};

class HiddenPage {
public:
    virtual ~HiddenPage() = default;
    // Loads a web address; the observer hears PageLoaded when it is done.
    virtual void Open(const Text& address) = 0;
    // The page driver's operations on the page shown now, with the locators of the generator
    // page. An answer is given once: true when the element was found and acted on.
    virtual void SetInputValue(const Text& locator, const Text& value, std::function<void(bool)> done) = 0;
    virtual void ClickImage(const Text& locator, std::function<void(bool)> done) = 0;
    virtual void ReadImage(const Text& locator, std::function<void(const ImageState&)> done) = 0;
    // Reads the image as ReadImage does and, from then on until the page loads another
    // document, tells the observer (ImageAddressChanged) whenever its address changes. Answers
    // `watched` false when the page cannot watch: the caller then looks by itself.
    virtual void WatchImage(const Text& locator, std::function<void(const ImageState&)> done) = 0;
};

class HiddenBrowsers {
public:
    virtual ~HiddenBrowsers() = default;
    // A new page, sealed like the main window's hidden browser, showing nothing yet. Null when
    // the platform cannot make one. The observer must outlive the page. The page downloads no
    // pictures: whoever needs one downloads it from its address, so the site makes it once.
    virtual std::unique_ptr<HiddenPage> MakePage(HiddenPageObserver& observer) = 0;
};

// A pending one-shot timer; destroying it cancels it.
class Timer {
public:
    virtual ~Timer() = default;
};

class Timers {
public:
    virtual ~Timers() = default;
    // Runs `due` once from the event loop after `after` (0: at the next event pass).
    virtual std::unique_ptr<Timer> Start(std::chrono::milliseconds after, std::function<void()> due) = 0;
};

}  // namespace plakaru::platform
