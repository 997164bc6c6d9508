#pragma once
// The container side of the hosted browser control: the site it is placed in, the frame it is
// in-place active in, and the handlers by which the page gets no user interface of its own.
// Dialogs are answered as dismissed without being shown, script errors are passed over, no new
// window opens or closes, nothing is downloaded or printed, and only http(s) addresses and a
// page's own javascript: links are loaded. A failed load of the top document is told as failed,
// and the control's own error page is not shown in its place.

#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <servprov.h>
#include <urlmon.h>

#include <atomic>
#include <functional>
#include <string_view>

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

// http and https addresses (the scheme in any case, followed by "//"): the only ones loaded.
bool IsWebAddress(std::wstring_view address);

// Whether the control may go to `address` when it asks (BeforeNavigate2), by the rule every
// platform's browsers keep (web::MayLoadInPage): http(s), a page's javascript: link, and in a
// frame an empty document. Everything else is refused: file:, res:, mk:, ms-its:, other about:
// addresses and unknown schemes.
bool MayLoad(std::wstring_view address, bool inFrame);

// What a page's message box (alert, confirm) answers when it is dismissed unseen: cancel or no
// where the box offers it, otherwise its first button.
LRESULT DismissedAnswer(UINT boxType);

// What sets one site apart from another. The main window's browser shows its page's pictures
// and gives the page nothing of the host's; a page that lives in no window loads no pictures
// and may tell its host, through window.external, that its watched image has a new address.
struct SiteOptions {
    bool pictures = true;
    // When set, the page's window.external has one method, plakaruImageAddressChanged(), which
    // calls this and answers nothing.
    std::function<void()> imageAddressChanged;
};

class SealedSite final : public IOleClientSite,
                         public IOleInPlaceSite,
                         public IOleInPlaceFrame,
                         public IDocHostUIHandler,
                         public IDocHostShowUI,
                         public IOleCommandTarget,
                         public IServiceProvider,
                         public IAuthenticate,
                         public IHttpSecurity,
                         public IDispatch {
public:
    // A new site with one reference, owned by the caller. `window` is the host window the
    // control is placed in; `pageLoaded` runs when the top document has finished loading (true)
    // or its load has failed (false: the control's error page is kept away).
    static SealedSite* Make(HWND window, std::function<void(bool loaded)> pageLoaded,
                            SiteOptions options = {});

    // The control whose own document is the top one; its frames' events come with other objects.
    void SetTopBrowser(IUnknown* browser);
    // No more page-loaded calls, for a host that is going away while the control may still hold
    // the site.
    void Detach();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID id, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override;
    STDMETHODIMP OnShowWindow(BOOL show) override;
    STDMETHODIMP RequestNewObjectLayout() override;

    // IOleWindow (of the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override;
    STDMETHODIMP OnInPlaceActivate() override;
    STDMETHODIMP OnUIActivate() override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) override;
    STDMETHODIMP Scroll(SIZE extent) override;
    STDMETHODIMP OnUIDeactivate(BOOL undoable) override;
    STDMETHODIMP OnInPlaceDeactivate() override;
    STDMETHODIMP DiscardUndoState() override;
    STDMETHODIMP DeactivateAndUndo() override;
    STDMETHODIMP OnPosRectChange(LPCRECT position) override;

    // IOleInPlaceUIWindow
    STDMETHODIMP GetBorder(LPRECT border) override;
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override;
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;

    // IOleInPlaceFrame
    STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
    STDMETHODIMP SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject) override;
    STDMETHODIMP RemoveMenus(HMENU shared) override;
    STDMETHODIMP SetStatusText(LPCOLESTR text) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;  // also IDocHostUIHandler's
    STDMETHODIMP TranslateAccelerator(LPMSG message, WORD id) override;

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
    STDMETHODIMP HideUI() override;
    STDMETHODIMP UpdateUI() override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    STDMETHODIMP TranslateAccelerator(LPMSG message, const GUID* group, DWORD id) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    STDMETHODIMP GetDropTarget(IDropTarget* offered, IDropTarget** target) override;
    STDMETHODIMP GetExternal(IDispatch** external) override;
    STDMETHODIMP TranslateUrl(DWORD translate, LPWSTR address, LPWSTR* translated) override;
    STDMETHODIMP FilterDataObject(IDataObject* object, IDataObject** filtered) override;

    // IDocHostShowUI
    STDMETHODIMP ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption, DWORD type, LPOLESTR helpFile,
                             DWORD helpContext, LRESULT* result) override;
    STDMETHODIMP ShowHelp(HWND window, LPOLESTR helpFile, UINT command, DWORD data, POINT point,
                          IDispatch* hit) override;

    // IOleCommandTarget
    STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
    STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD options, VARIANT* in, VARIANT* out) override;

    // IServiceProvider: the answers to the control's requests for a password or about a
    // certificate problem
    STDMETHODIMP QueryService(REFGUID service, REFIID id, void** object) override;

    // IAuthenticate
    STDMETHODIMP Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override;

    // IHttpSecurity
    STDMETHODIMP GetWindow(REFGUID reason, HWND* window) override;
    STDMETHODIMP OnSecurityProblem(DWORD problem) override;

    // IDispatch: the browser's events (DWebBrowserEvents2) and the container's ambient properties
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    SealedSite(const SealedSite&) = delete;
    SealedSite& operator=(const SealedSite&) = delete;

private:
    SealedSite(HWND window, std::function<void(bool loaded)> pageLoaded, SiteOptions options);
    ~SealedSite();

    // True when the event comes from the top document rather than one of its frames.
    [[nodiscard]] bool IsTop(IDispatch* source) const;
    // Tells the page-loaded handler; the handler may destroy the host, and with it this site.
    void TellPageLoaded(IDispatch* source, bool loaded);

    std::atomic<ULONG> references_{1};
    HWND window_;
    std::function<void(bool loaded)> pageLoaded_;
    // The top document's load now under way has failed and was told so: its completion, should
    // the control still raise one, is not a loaded page.
    bool topLoadFailed_ = false;
    IUnknown* top_ = nullptr;  // the control's identity, not held: the control holds the site
    bool pictures_;
    IDispatch* external_ = nullptr;  // held; null when the page gets no object of the host's
};

}  // namespace plakaru::platform::win32
