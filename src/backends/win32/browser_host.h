#pragma once
// The system's web browser control, hosted in a child window of ours by a small OLE container
// that keeps the hidden browser sealed: no dialogs, no new windows, no downloads, http(s) only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "backends/win32/windows_api.h"

struct IWebBrowser2;

namespace plakaru::platform::win32 {

class BrowserHost {
public:
    virtual ~BrowserHost() = default;

    // Creates the host window as a child of `parent` at `bounds` and the control inside it.
    // `pageLoaded` runs each time the top document has finished loading (true), or its load has
    // failed (false: the server answered with an error status or could not be reached; the
    // control's own error page is not shown). Null when the control cannot be created (the
    // window is still made by the caller's choice: see Window()).
    static std::unique_ptr<BrowserHost> Create(HWND parent, const RECT& bounds,
                                               std::function<void(bool loaded)> pageLoaded);
    // The same for a page nobody sees: the control downloads none of its pictures, and the
    // page's script may call window.external.plakaruImageAddressChanged(), which runs
    // `imageAddressChanged`.
    static std::unique_ptr<BrowserHost> CreateUnseen(HWND parent, const RECT& bounds,
                                                     std::function<void(bool loaded)> pageLoaded,
                                                     std::function<void()> imageAddressChanged);

    // The host window; the form's handle for the control.
    [[nodiscard]] virtual HWND Window() const = 0;
    // Opens an http(s) address; any other scheme is refused.
    virtual void Navigate(std::wstring_view address) = 0;
    // The address the control shows now, empty when none.
    [[nodiscard]] virtual std::wstring Address() const = 0;
    // The control itself, for the page driver (not add-ref'd; lives as long as the host).
    [[nodiscard]] virtual IWebBrowser2* Browser() const = 0;
};

// The settings by which the control shows pages as a current browser does, read when the HTML
// engine first loads in the process (BrowserHost::Create and SystemHasHtmlEngine apply them
// first):
// - the document mode, set per user (under HKEY_CURRENT_USER's FEATURE_BROWSER_EMULATION) for
//   our executable's file name: IE11 edge mode for every page with a doctype, whichever doctype
//   it declares; a page without a doctype is shown in quirks mode, and a page's own
//   X-UA-Compatible still asks for its own mode;
// - for this process: no navigation click sounds, no prompt() dialog (it passes the host's
//   interfaces by), no zone elevation, no file download prompts, the control's pop-up blocking,
//   and no MIME sniffing.
void ApplyBrowserControlSettings();

// Whether the system can make an HTML document at all: Wine without its HTML engine cannot
// (its browser control is made, but never loads a page). Applies the settings above first, since
// the probe may be the first to load the engine. Needs COM on the calling thread.
bool SystemHasHtmlEngine();

// The browser hosts alive now, found by their host window (the form's native handle).
BrowserHost* FindBrowserHost(HWND window);

}  // namespace plakaru::platform::win32
