#include "backends/win32/ole_site.h"

#include <exdispid.h>
#include <mshtmdid.h>

#include <string>
#include <utility>

#include "web/url_parts.h"

namespace plakaru::platform::win32 {

namespace {

// The command group in which the document host is asked what to do about script errors.
constexpr GUID kDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// An event's arguments come last first.
VARIANT* Argument(DISPPARAMS* parameters, UINT position) {
    if (parameters == nullptr || position >= parameters->cArgs) return nullptr;
    return &parameters->rgvarg[parameters->cArgs - 1 - position];
}

void SetCancel(VARIANT* cancel) {
    if (cancel != nullptr && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal != nullptr) {
        *cancel->pboolVal = VARIANT_TRUE;
    }
}

std::wstring_view TextOf(const VARIANT* value) {
    if (value != nullptr && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
    if (value == nullptr || value->vt != VT_BSTR || value->bstrVal == nullptr) return {};
    return {value->bstrVal, SysStringLen(value->bstrVal)};
}

bool IsTrue(const VARIANT* value) {
    if (value != nullptr && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
    if (value == nullptr) return false;
    if (value->vt == VT_BOOL) return value->boolVal != VARIANT_FALSE;
    if (value->vt == (VT_BYREF | VT_BOOL) && value->pboolVal != nullptr)
        return *value->pboolVal != VARIANT_FALSE;
    return false;
}

IDispatch* DispatchOf(const VARIANT* value) {
    if (value != nullptr && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
    if (value == nullptr) return nullptr;
    if (value->vt == VT_DISPATCH) return value->pdispVal;
    if (value->vt == (VT_BYREF | VT_DISPATCH) && value->ppdispVal != nullptr) return *value->ppdispVal;
    return nullptr;
}

// What the control may fetch and run for a page (its ambient download control): pictures
// (unless the site shows none), videos, sounds and scripts; no ActiveX controls or Java
// applets, no interface while loading. The control asks before each download.
constexpr long kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_JAVA |
                                  DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS | DLCTL_SILENT;

// The object a page's script reaches as window.external: one method, told by name. The
// control's script engine looks a name up with GetIDsOfNames and calls it with Invoke
// (DISPATCH_METHOD); every other name is unknown to it.
class PageExternal final : public IDispatch {
public:
    explicit PageExternal(std::function<void()> imageAddressChanged)
        : imageAddressChanged_(std::move(imageAddressChanged)) {}
    PageExternal(const PageExternal&) = delete;
    PageExternal& operator=(const PageExternal&) = delete;

    void Detach() { imageAddressChanged_ = nullptr; }

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (id != IID_IUnknown && id != IID_IDispatch) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            const bool known = i == 0 && names[i] != nullptr && std::wstring_view(names[i]) == kMethodName;
            ids[i] = known ? kImageAddressChanged : DISPID_UNKNOWN;
            if (!known) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (member != kImageAddressChanged) return DISP_E_MEMBERNOTFOUND;
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (result != nullptr) VariantInit(result);
        if (imageAddressChanged_) {
            const std::function<void()> told = imageAddressChanged_;
            told();
        }
        return S_OK;
    }

private:
    static constexpr std::wstring_view kMethodName = L"plakaruImageAddressChanged";
    static constexpr DISPID kImageAddressChanged = 1;
    ~PageExternal() = default;
    std::atomic<ULONG> references_{1};
    std::function<void()> imageAddressChanged_;
};

IUnknown* IdentityOf(IUnknown* object) {
    if (object == nullptr) return nullptr;
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
    identity->Release();  // the object lives on: only its address is compared
    return identity;
}

}  // namespace

namespace {

// The rules look at ASCII only; any other character stands as a byte no scheme contains.
std::string AsciiOf(std::wstring_view address) {
    std::string ascii(address.size(), '\x80');
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] < 0x80) ascii[i] = static_cast<char>(address[i]);
    }
    return ascii;
}

}  // namespace

bool MayLoad(std::wstring_view address, bool inFrame) {
    return web::MayLoadInPage(AsciiOf(address), inFrame);
}

bool IsWebAddress(std::wstring_view address) {
    return web::IsWebAddress(AsciiOf(address));
}

LRESULT DismissedAnswer(UINT boxType) {
    switch (boxType & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
        case MB_CANCELTRYCONTINUE:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

SealedSite* SealedSite::Make(HWND window, std::function<void(bool loaded)> pageLoaded, SiteOptions options) {
    return new SealedSite(window, std::move(pageLoaded), std::move(options));
}

SealedSite::SealedSite(HWND window, std::function<void(bool loaded)> pageLoaded, SiteOptions options)
    : window_(window), pageLoaded_(std::move(pageLoaded)), pictures_(options.pictures) {
    if (options.imageAddressChanged) external_ = new PageExternal(std::move(options.imageAddressChanged));
}

SealedSite::~SealedSite() {
    if (external_ != nullptr) external_->Release();
}

void SealedSite::SetTopBrowser(IUnknown* browser) {
    top_ = IdentityOf(browser);
}

void SealedSite::Detach() {
    pageLoaded_ = nullptr;
    // The page may hold its external object longer than the host lives: it tells nobody now.
    if (external_ != nullptr) static_cast<PageExternal*>(external_)->Detach();
    top_ = nullptr;
    window_ = nullptr;
}

bool SealedSite::IsTop(IDispatch* source) const {
    return top_ != nullptr && IdentityOf(source) == top_;
}

void SealedSite::TellPageLoaded(IDispatch* source, bool loaded) {
    if (!pageLoaded_) return;
    // The handler may destroy the host, and with it the last holders of this site and of the
    // control, which goes on with its own work once the handler returns.
    source->AddRef();
    AddRef();
    const std::function<void(bool)> handler = pageLoaded_;
    handler(loaded);
    Release();
    source->Release();
}

// IUnknown

STDMETHODIMP SealedSite::QueryInterface(REFIID id, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (id == IID_IUnknown || id == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (id == IID_IOleWindow || id == IID_IOleInPlaceSite) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (id == IID_IOleInPlaceUIWindow || id == IID_IOleInPlaceFrame) {
        *object = static_cast<IOleInPlaceFrame*>(this);
    } else if (id == IID_IDocHostUIHandler) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else if (id == __uuidof(IDocHostShowUI)) {
        *object = static_cast<IDocHostShowUI*>(this);
    } else if (id == IID_IOleCommandTarget) {
        *object = static_cast<IOleCommandTarget*>(this);
    } else if (id == IID_IServiceProvider) {
        *object = static_cast<IServiceProvider*>(this);
    } else if (id == __uuidof(IAuthenticate)) {
        *object = static_cast<IAuthenticate*>(this);
    } else if (id == __uuidof(IHttpSecurity) || id == __uuidof(IWindowForBindingUI)) {
        *object = static_cast<IHttpSecurity*>(this);
    } else if (id == IID_IDispatch || id == DIID_DWebBrowserEvents2) {
        *object = static_cast<IDispatch*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) SealedSite::AddRef() {
    return ++references_;
}

STDMETHODIMP_(ULONG) SealedSite::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// IOleClientSite

STDMETHODIMP SealedSite::SaveObject() {
    return S_OK;
}

STDMETHODIMP SealedSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP SealedSite::GetContainer(IOleContainer** container) {
    if (container != nullptr) *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP SealedSite::ShowObject() {
    return S_OK;
}
STDMETHODIMP SealedSite::OnShowWindow(BOOL) {
    return S_OK;
}
STDMETHODIMP SealedSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

// IOleWindow

STDMETHODIMP SealedSite::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP SealedSite::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

// IOleInPlaceSite

STDMETHODIMP SealedSite::CanInPlaceActivate() {
    return window_ != nullptr ? S_OK : S_FALSE;
}
STDMETHODIMP SealedSite::OnInPlaceActivate() {
    return S_OK;
}
STDMETHODIMP SealedSite::OnUIActivate() {
    return S_OK;
}

STDMETHODIMP SealedSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                          LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    RECT client{};
    if (window_ != nullptr) GetClientRect(window_, &client);
    *position = client;
    *clip = client;
    if (frameInfo != nullptr) {
        frameInfo->fMDIApp = FALSE;
        frameInfo->hwndFrame = window_;
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP SealedSite::Scroll(SIZE) {
    return E_NOTIMPL;
}
STDMETHODIMP SealedSite::OnUIDeactivate(BOOL) {
    return S_OK;
}
STDMETHODIMP SealedSite::OnInPlaceDeactivate() {
    return S_OK;
}
STDMETHODIMP SealedSite::DiscardUndoState() {
    return S_OK;
}
STDMETHODIMP SealedSite::DeactivateAndUndo() {
    return S_OK;
}
// The host sizes the control to its window itself.
STDMETHODIMP SealedSite::OnPosRectChange(LPCRECT) {
    return S_OK;
}

// IOleInPlaceUIWindow: no tool bars.

STDMETHODIMP SealedSite::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}
STDMETHODIMP SealedSite::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}
STDMETHODIMP SealedSite::SetBorderSpace(LPCBORDERWIDTHS) {
    return OLE_E_INVALIDRECT;
}
STDMETHODIMP SealedSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
    return S_OK;
}

// IOleInPlaceFrame: no menus, no status line.

STDMETHODIMP SealedSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return E_NOTIMPL;
}
STDMETHODIMP SealedSite::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}
STDMETHODIMP SealedSite::RemoveMenus(HMENU) {
    return E_NOTIMPL;
}
STDMETHODIMP SealedSite::SetStatusText(LPCOLESTR) {
    return S_OK;
}
STDMETHODIMP SealedSite::EnableModeless(BOOL) {
    return S_OK;
}
STDMETHODIMP SealedSite::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}

// IDocHostUIHandler

// Handled by showing nothing.
STDMETHODIMP SealedSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_OK;
}

STDMETHODIMP SealedSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (info == nullptr) return E_POINTER;
    info->cbSize = sizeof(DOCHOSTUIINFO);
    // Redirects are told as navigations, so that only http(s) ones are followed; local files
    // get the checks of the Internet zone; untrusted protocols are not run. Scripts run although
    // the control is never UI-active: it loads the page before the main window shows.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER |
                    DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_ENABLE_REDIRECT_NOTIFICATION |
                    DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK | DOCHOSTUIFLAG_DISABLE_UNTRUSTEDPROTOCOL;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

// The host shows the only interface there is, which is none: no menus or tool bars merged.
STDMETHODIMP SealedSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                IOleInPlaceUIWindow*) {
    return S_OK;
}

STDMETHODIMP SealedSite::HideUI() {
    return S_OK;
}
STDMETHODIMP SealedSite::UpdateUI() {
    return S_OK;
}
STDMETHODIMP SealedSite::OnDocWindowActivate(BOOL) {
    return S_OK;
}
STDMETHODIMP SealedSite::OnFrameWindowActivate(BOOL) {
    return S_OK;
}
STDMETHODIMP SealedSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}
STDMETHODIMP SealedSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) {
    return S_FALSE;
}

STDMETHODIMP SealedSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key != nullptr) *key = nullptr;
    return E_NOTIMPL;
}

// Nothing is dropped on the hidden browser.
STDMETHODIMP SealedSite::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (target != nullptr) *target = nullptr;
    return E_NOTIMPL;
}

// The main window's page gets no object of the host's; a page that lives in no window gets the
// one by which it tells of a new image address. The control hands what it gets to the page's
// script as window.external and releases it when done.
STDMETHODIMP SealedSite::GetExternal(IDispatch** external) {
    if (external == nullptr) return E_POINTER;
    *external = external_;
    if (external_ == nullptr) return E_NOTIMPL;
    external_->AddRef();
    return S_OK;
}

STDMETHODIMP SealedSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
    if (translated != nullptr) *translated = nullptr;
    return S_FALSE;
}

STDMETHODIMP SealedSite::FilterDataObject(IDataObject*, IDataObject** filtered) {
    if (filtered != nullptr) *filtered = nullptr;
    return S_FALSE;
}

// IDocHostShowUI

// A page's alert or confirm: answered as dismissed, nothing shown.
STDMETHODIMP SealedSite::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD type, LPOLESTR, DWORD, LRESULT* result) {
    if (result != nullptr) *result = DismissedAnswer(type);
    return S_OK;
}

STDMETHODIMP SealedSite::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) {
    return S_OK;
}

// IOleCommandTarget

STDMETHODIMP SealedSite::QueryStatus(const GUID* group, ULONG, OLECMD[], OLECMDTEXT*) {
    return group != nullptr && *group == kDocHostCommandHandler ? OLECMDERR_E_NOTSUPPORTED
                                                                : OLECMDERR_E_UNKNOWNGROUP;
}

// What the document asks its host before it shows a dialog of its own. A script error: no
// dialog, and the page's scripts keep running. Printing, page setup and print preview (a
// page's window.print() among them): answered as done, so nothing is shown.
STDMETHODIMP SealedSite::Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT* out) {
    if (group == nullptr || *group != kDocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
    switch (id) {
        case OLECMDID_SHOWSCRIPTERROR:
            if (out != nullptr) {
                VariantClear(out);
                out->vt = VT_BOOL;
                out->boolVal = VARIANT_TRUE;
            }
            return S_OK;
        case OLECMDID_SHOWPRINT:
        case OLECMDID_SHOWPAGESETUP:
        case OLECMDID_PRINTPREVIEW:
            return S_OK;
        default:
            return OLECMDERR_E_NOTSUPPORTED;
    }
}

// IServiceProvider

STDMETHODIMP SealedSite::QueryService(REFGUID service, REFIID id, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (service == __uuidof(IAuthenticate) || service == __uuidof(IHttpSecurity) ||
        service == __uuidof(IWindowForBindingUI)) {
        return QueryInterface(id, object);
    }
    return E_NOINTERFACE;
}

// A site asking for a password: cancelled, no dialog.
STDMETHODIMP SealedSite::Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) {
    if (window != nullptr) *window = nullptr;
    if (user != nullptr) *user = nullptr;
    if (password != nullptr) *password = nullptr;
    return E_ACCESSDENIED;
}

STDMETHODIMP SealedSite::GetWindow(REFGUID, HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
}

// A certificate or other security problem of a connection: refused, no dialog.
STDMETHODIMP SealedSite::OnSecurityProblem(DWORD) {
    return E_ABORT;
}

// IDispatch

STDMETHODIMP SealedSite::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP SealedSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP SealedSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

STDMETHODIMP SealedSite::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT* result,
                                EXCEPINFO*, UINT*) {
    switch (member) {
        case DISPID_AMBIENT_DLCONTROL:
            if (result == nullptr) return E_POINTER;
            VariantClear(result);
            result->vt = VT_I4;
            // Without DLCTL_DLIMAGES the control downloads and shows no pictures of the page.
            result->lVal = pictures_ ? kDownloadControl : kDownloadControl & ~DLCTL_DLIMAGES;
            return S_OK;
        case DISPID_BEFORENAVIGATE2: {
            // (frame, address, flags, target frame, post data, headers, cancel)
            const std::wstring_view address = TextOf(Argument(parameters, 1));
            const bool top = IsTop(DispatchOf(Argument(parameters, 0)));
            if (!MayLoad(address, !top)) {
                SetCancel(Argument(parameters, 6));
            } else if (top) {
                topLoadFailed_ = false;  // a new load of the top document, or a redirect of it
            }
            break;
        }
        case DISPID_NAVIGATEERROR: {  // (frame, address, target frame, status, cancel)
            // Raised before the control would show its own error page, and before the document
            // would complete. A frame's failure comes with the frame's object and leaves the page
            // loading; the top document's is the page's: Cancel keeps the error page away, and
            // the load is told as failed.
            IDispatch* source = DispatchOf(Argument(parameters, 0));
            if (source == nullptr || !IsTop(source)) break;
            SetCancel(Argument(parameters, 4));
            topLoadFailed_ = true;
            TellPageLoaded(source, false);
            break;
        }
        // Since Windows XP SP2 the control raises NewWindow3 instead of NewWindow2; both are
        // refused, so a page's window.open or target=_blank link opens nothing.
        case DISPID_NEWWINDOW2:  // (new window, cancel)
            SetCancel(Argument(parameters, 1));
            break;
        case DISPID_NEWWINDOW3:  // (new window, cancel, flags, from address, address)
            SetCancel(Argument(parameters, 1));
            break;
        case DISPID_FILEDOWNLOAD:  // (active document, cancel)
            // The control raises it for every document it loads; one it shows itself (an HTML
            // page is an active document) comes with TRUE and goes on. FALSE is a file it would
            // hand to the download dialog: that one is cancelled.
            if (!IsTrue(Argument(parameters, 0))) SetCancel(Argument(parameters, 1));
            break;
        case DISPID_WINDOWCLOSING:  // (window made by script, cancel): a page's window.close()
            SetCancel(Argument(parameters, 1));
            break;
        case DISPID_DOCUMENTCOMPLETE: {  // (frame, address)
            IDispatch* source = DispatchOf(Argument(parameters, 0));
            if (source != nullptr && IsTop(source) && !topLoadFailed_) TellPageLoaded(source, true);
            break;
        }
        default:
            // The container has no other ambient properties: the control takes its defaults.
            if (member < 0) return DISP_E_MEMBERNOTFOUND;
            break;
    }
    return S_OK;
}

}  // namespace plakaru::platform::win32
