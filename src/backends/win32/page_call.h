#pragma once
// One call of the page driver's in-page script, {operation, locator, text, attach}, written as
// the script's argument: a JSON literal, which the script engine reads as data only. This is the
// exact text the browser control's script engine receives; the Linux engine runs it in tests.

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace plakaru::platform::win32 {

struct PageCall {
    std::string_view operation;
    std::optional<Text> locator;
    std::optional<Text> text;
    // Rebuild the document list from the document shown now before acting, as an attach does:
    // a page that lives in no window is never attached on its own, and may have loaded anew.
    bool attach = false;
    // How the page tells of a watched image's new address; empty: not a watch.
    std::string_view tell{};
};

// The calls the main window's driver sends. Its page is attached once it has loaded, and each
// later call acts on the documents of that attach.
namespace main_page_calls {
PageCall Attach();
PageCall SetInputValue(const Text& locator, const Text& value);
PageCall ClickImage(const Text& locator);
PageCall GetImageSrc(const Text& locator);
}  // namespace main_page_calls

// The calls a page that lives in no window sends: nothing ever attaches it, so each call
// rebuilds the document list from the document it shows now.
namespace hidden_page_calls {
PageCall SetInputValue(const Text& locator, const Text& value);
PageCall ClickImage(const Text& locator);
// Answered as one string (see ParseImageStateText): the control hands no object back.
PageCall ReadImage(const Text& locator);
// Reads the image and watches it: the page calls window.external.plakaruImageAddressChanged()
// on each change of its address. Answered as one string (see ParseWatchedImageText).
PageCall WatchImage(const Text& locator);
}  // namespace hidden_page_calls

// The driver script (the embedded one, ASCII by the script gate) as the control receives it.
std::wstring DriverScript();

// The call as a JSON object literal, in ASCII only: every other character, U+2028 and U+2029
// among them (older engines take them for line ends inside string literals), is written as a
// \u escape, so no text of the call can end the literal and become code.
std::string PageCallData(const PageCall& call);

// `script` (the driver's function expression) applied to the call.
std::wstring PageCallScript(std::wstring_view script, const PageCall& call);

// The answer of "getImageStateText": found and loaded as '1' or '0', then the address. Nothing
// when the answer is too short to be one.
struct ImageStateText {
    bool found = false;
    bool loaded = false;
    std::wstring src;
};
std::optional<ImageStateText> ParseImageStateText(std::wstring_view answer);

// The answer of "watchImageText": found and loaded as '1' or '0', the way the page watches as
// one letter ('m' a mutation observer, 'p' the image's propertychange event, 'n' not at all),
// then the address. Nothing when it is no such answer.
struct WatchedImageText {
    ImageStateText image;
    bool watched = false;
};
std::optional<WatchedImageText> ParseWatchedImageText(std::wstring_view answer);

}  // namespace plakaru::platform::win32
