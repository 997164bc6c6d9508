#include "backends/win32/browser_host.h"

#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>
#include <urlmon.h>

#include <map>
#include <optional>
#include <utility>

#include "backends/win32/com_ptr.h"
#include "backends/win32/focus_refusal.h"
#include "backends/win32/program_path.h"
#include "backends/win32/ole_session.h"
#include "backends/win32/ole_site.h"
#include "backends/win32/window_owner.h"

namespace plakaru::platform::win32 {

namespace {

constexpr wchar_t kHostClass[] = L"PlakaruBrowserHost";

// The executable's file name, as the control looks its document mode up.
std::wstring ExecutableName() {
    const std::wstring path = ProgramFilePath().value_or(std::wstring());
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

class OleBrowserHost;

// The hosts alive now, by host window. Windows and their hosts belong to the GUI thread.
std::map<HWND, OleBrowserHost*>& Hosts() {
    static std::map<HWND, OleBrowserHost*> hosts;
    return hosts;
}

class OleBrowserHost final : public BrowserHost {
public:
    OleBrowserHost() = default;
    ~OleBrowserHost() override {
        if (window_ != nullptr) DestroyWindow(window_);  // WM_DESTROY takes the control down
        CloseControl();
    }
    OleBrowserHost(const OleBrowserHost&) = delete;
    OleBrowserHost& operator=(const OleBrowserHost&) = delete;

    bool Open(HWND parent, const RECT& bounds, std::function<void(bool loaded)> pageLoaded,
              SiteOptions options);

    HWND Window() const override { return window_; }

    void Navigate(std::wstring_view address) override {
        if (!browser_ || !IsWebAddress(address)) return;
        BSTR text = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
        if (text == nullptr) return;
        ComVariant none[4];
        browser_->Navigate(text, &none[0].value, &none[1].value, &none[2].value, &none[3].value);
        SysFreeString(text);
    }

    std::wstring Address() const override {
        if (!browser_) return {};
        BSTR address = nullptr;
        if (FAILED(browser_->get_LocationURL(&address)) || address == nullptr) return {};
        std::wstring result(address, SysStringLen(address));
        SysFreeString(address);
        return result;
    }

    IWebBrowser2* Browser() const override { return browser_.Get(); }

private:
    static bool RegisterHostClass();
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void FitControl() const;
    void CloseControl();

    OleSession ole_;
    HWND window_ = nullptr;
    std::optional<FocusRefusal> focusRefusal_;  // for the host window's life
    ComPtr<SealedSite> site_;
    ComPtr<IOleObject> object_;
    ComPtr<IWebBrowser2> browser_;
    ComPtr<IConnectionPoint> events_;
    DWORD eventsCookie_ = 0;
};

bool OleBrowserHost::RegisterHostClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kHostClass;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

bool OleBrowserHost::Open(HWND parent, const RECT& bounds, std::function<void(bool loaded)> pageLoaded,
                          SiteOptions options) {
    if (!ole_.Initialised() || !RegisterHostClass()) return false;
    // The window procedure knows its host from the creation on (WM_NCCREATE).
    window_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                              parent, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) return false;
    Hosts()[window_] = this;
    // A page focusing one of its fields never takes the keyboard from the user's window.
    focusRefusal_.emplace(window_);

    site_ = ComPtr<SealedSite>::Adopt(SealedSite::Make(window_, std::move(pageLoaded), std::move(options)));
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(object_.Receive())))) {
        return false;
    }
    browser_ = object_.As<IWebBrowser2>(IID_IWebBrowser2);
    if (!browser_ || FAILED(object_->SetClientSite(static_cast<IOleClientSite*>(site_.Get())))) return false;
    site_->SetTopBrowser(browser_.Get());
    browser_->put_Silent(VARIANT_TRUE);
    browser_->put_RegisterAsDropTarget(VARIANT_FALSE);
    browser_->put_RegisterAsBrowser(VARIANT_FALSE);

    if (auto points = object_.As<IConnectionPointContainer>(IID_IConnectionPointContainer)) {
        if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.Receive())) &&
            FAILED(events_->Advise(static_cast<IDispatch*>(site_.Get()), &eventsCookie_))) {
            events_.Reset();
        }
    }
    // Without its events the control would open new windows and downloads of its own.
    if (!events_) return false;

    RECT client{};
    GetClientRect(window_, &client);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_.Get()), 0,
                               window_, &client))) {
        return false;
    }
    FitControl();
    return true;
}

void OleBrowserHost::FitControl() const {
    if (!object_) return;
    RECT client{};
    GetClientRect(window_, &client);
    if (auto inPlace = object_.As<IOleInPlaceObject>(IID_IOleInPlaceObject)) inPlace->SetObjectRects(&client, &client);
}

// Takes the control down while its window still exists; safe to call again.
void OleBrowserHost::CloseControl() {
    if (site_) site_->Detach();
    if (events_) {
        events_->Unadvise(eventsCookie_);
        events_.Reset();
    }
    if (browser_) {
        browser_->Stop();
        browser_.Reset();
    }
    if (object_) {
        if (auto inPlace = object_.As<IOleInPlaceObject>(IID_IOleInPlaceObject)) inPlace->InPlaceDeactivate();
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.Reset();
    }
    site_.Reset();
}

LRESULT CALLBACK OleBrowserHost::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = WindowOwner<OleBrowserHost>(window, message, lParam);
    if (host != nullptr) {
        switch (message) {
            case WM_SIZE:
                host->FitControl();
                break;
            case WM_DESTROY:
                // With its parent, or by the host itself: either way the host answers absent now.
                host->CloseControl();
                break;
            case WM_NCDESTROY:
                Hosts().erase(window);
                host->focusRefusal_.reset();
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                host->window_ = nullptr;
                break;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

constexpr wchar_t kBrowserEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

// IE11 edge mode for every page with a doctype, quirks mode for a page without.
constexpr DWORD kEdgeDocumentMode = 11001;

constexpr INTERNETFEATURELIST kProcessBrowserFeatures[] = {
    FEATURE_DISABLE_NAVIGATION_SOUNDS, FEATURE_BLOCK_INPUT_PROMPTS,   FEATURE_ZONE_ELEVATION,
    FEATURE_RESTRICT_FILEDOWNLOAD,     FEATURE_WEBOC_POPUPMANAGEMENT, FEATURE_MIME_SNIFFING,
};

}  // namespace

void ApplyBrowserControlSettings() {
    // The document mode, kept per user for our executable's name: without it the control shows
    // pages in its IE7 mode. With it a page with a doctype shows in IE11 edge mode, whichever
    // doctype it declares; a page without one shows in quirks mode. A page's own X-UA-Compatible
    // still asks for its own mode.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        const std::wstring name = ExecutableName();
        const DWORD mode = kEdgeDocumentMode;
        if (!name.empty()) {
            RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                           sizeof(mode));
        }
        RegCloseKey(key);
    }
    for (const INTERNETFEATURELIST feature : kProcessBrowserFeatures) {
        CoInternetSetFeatureEnabled(feature, SET_FEATURE_ON_PROCESS, TRUE);
    }
}

std::unique_ptr<BrowserHost> BrowserHost::Create(HWND parent, const RECT& bounds,
                                                 std::function<void(bool loaded)> pageLoaded) {
    ApplyBrowserControlSettings();  // before the control reads them, on its creation
    auto host = std::make_unique<OleBrowserHost>();
    if (!host->Open(parent, bounds, std::move(pageLoaded), SiteOptions{})) return nullptr;
    return host;
}

std::unique_ptr<BrowserHost> BrowserHost::CreateUnseen(HWND parent, const RECT& bounds,
                                                       std::function<void(bool loaded)> pageLoaded,
                                                       std::function<void()> imageAddressChanged) {
    ApplyBrowserControlSettings();
    auto host = std::make_unique<OleBrowserHost>();
    SiteOptions options;
    options.pictures = false;
    options.imageAddressChanged = std::move(imageAddressChanged);
    if (!host->Open(parent, bounds, std::move(pageLoaded), std::move(options))) return nullptr;
    return host;
}

bool SystemHasHtmlEngine() {
    // Making a document loads the HTML engine, which reads the document mode then, once for the
    // process: the settings come first, as for a host.
    ApplyBrowserControlSettings();
    // The HTML document class (CLSID_HTMLDocument), which the cross compiler's import libraries lack.
    constexpr CLSID kHtmlDocumentClass = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};
    IUnknown* document = nullptr;
    if (FAILED(CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&document))) ||
        document == nullptr) {
        return false;
    }
    document->Release();
    return true;
}

BrowserHost* FindBrowserHost(HWND window) {
    const auto found = Hosts().find(window);
    return found != Hosts().end() ? found->second : nullptr;
}

}  // namespace plakaru::platform::win32
