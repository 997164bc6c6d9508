// The browser host under Wine: the host window with a live control in it, found by its handle
// while it lives and no longer once it is gone, whichever way it goes (also from inside its own
// page-loaded handler), the document mode and process features set for the control, and
// Navigate refusing every address that is not http(s).

#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>
#include <urlmon.h>

#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_events.h"
#include "dispatch_stub.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/ole_site.h"
#include "test_window.h"


namespace plakaru::platform::win32 {
namespace {

using tests::ControlDispatch;
using tests::EventsOf;
using tests::FireTopLoad;
using tests::PumpMessages;
using tests::TestWindow;

constexpr RECT kBounds{10, 20, 330, 260};

class BrowserHostTest : public ::testing::Test {
protected:
    std::unique_ptr<BrowserHost> Create() {
        return BrowserHost::Create(parent.Get(), kBounds, [this](bool) { ++completed; });
    }

    TestWindow parent;
    int completed = 0;
};

TEST_F(BrowserHostTest, TheHostWindowIsAChildAtItsBoundsWithTheControlInsideFoundByItsHandle) {
    ASSERT_NE(parent.Get(), nullptr);
    auto host = Create();
    ASSERT_NE(host, nullptr) << "the browser control could not be created";
    const HWND window = host->Window();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(GetParent(window), parent.Get());
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, kBounds.right - kBounds.left);
    EXPECT_EQ(client.bottom, kBounds.bottom - kBounds.top);

    // The control is in place: its own window lies inside the host's.
    ASSERT_NE(host->Browser(), nullptr);
    IOleWindow* control = nullptr;
    ASSERT_EQ(host->Browser()->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&control)), S_OK);
    HWND controlWindow = nullptr;
    EXPECT_EQ(control->GetWindow(&controlWindow), S_OK);
    control->Release();
    EXPECT_TRUE(IsWindow(controlWindow));
    EXPECT_TRUE(IsChild(window, controlWindow));
    // It fills the host window, also after the form has moved and sized it.
    auto controlSize = [&] {
        RECT rect{};
        GetWindowRect(controlWindow, &rect);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    };
    EXPECT_EQ(controlSize().cx, client.right);
    EXPECT_EQ(controlSize().cy, client.bottom);
    MoveWindow(window, 5, 5, 200, 120, TRUE);
    EXPECT_EQ(controlSize().cx, 200);
    EXPECT_EQ(controlSize().cy, 120);

    EXPECT_EQ(FindBrowserHost(window), host.get());
    EXPECT_EQ(FindBrowserHost(parent.Get()), nullptr);
    EXPECT_EQ(FindBrowserHost(nullptr), nullptr);
}

TEST_F(BrowserHostTest, AGoneHostIsNoLongerFoundAndItsWindowIsDestroyed) {
    auto host = Create();
    ASSERT_NE(host, nullptr);
    const HWND window = host->Window();
    host.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindBrowserHost(window), nullptr);
    EXPECT_EQ(GetWindow(parent.Get(), GW_CHILD), nullptr);
}

TEST_F(BrowserHostTest, AHostWhoseParentIsDestroyedFirstAnswersAbsent) {
    auto host = Create();
    ASSERT_NE(host, nullptr);
    const HWND window = host->Window();
    parent.Destroy();
    PumpMessages();

    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindBrowserHost(window), nullptr);
    EXPECT_EQ(host->Window(), nullptr);
    EXPECT_EQ(host->Browser(), nullptr);
    EXPECT_EQ(host->Address(), L"");
    host->Navigate(L"http://127.0.0.1:1/");
    EXPECT_EQ(host->Address(), L"");
    host.reset();
}

TEST_F(BrowserHostTest, NoHostIsMadeWithoutALiveParentWindow) {
    TestWindow gone;
    const HWND goneWindow = gone.Get();
    gone.Destroy();
    for (const HWND noParent : {HWND{nullptr}, goneWindow}) {
        SCOPED_TRACE(noParent == nullptr ? "no parent" : "a destroyed parent");
        const auto windowsBefore = tests::ThreadWindows();
        EXPECT_EQ(BrowserHost::Create(noParent, kBounds, [](bool) {}), nullptr);
        EXPECT_EQ(tests::ThreadWindows(), windowsBefore) << "a window was left behind";
    }
}

// The page-loaded handler may destroy the host, for a page loaded or for one that failed.
TEST_F(BrowserHostTest, AHostMayBeDestroyedFromItsOwnPageLoadedHandler) {
    const struct {
        const char* name;
        bool loaded;
    } rows[] = {{"loaded", true}, {"failed", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<BrowserHost> host;
        ULONG heldInHandler = 0;
        std::vector<bool> told;
        std::unique_ptr<ControlDispatch> control;
        host = BrowserHost::Create(parent.Get(), kBounds, [&](bool loaded) {
            told.push_back(loaded);
            host.reset();
            heldInHandler = control->references;
        });
        ASSERT_NE(host, nullptr);
        const HWND window = host->Window();
        IUnknown* identity = nullptr;
        ASSERT_EQ(host->Browser()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        identity->Release();  // compared only, while the control lives
        control = std::make_unique<ControlDispatch>(identity);
        IDispatch* events = EventsOf(*host->Browser());  // the site, held by the test from here on
        ASSERT_NE(events, nullptr);

        EXPECT_EQ(FireTopLoad(*events, control.get(), row.loaded), S_OK);
        EXPECT_EQ(told, std::vector<bool>{row.loaded});
        EXPECT_EQ(host, nullptr);
        EXPECT_GE(heldInHandler, 1u) << "the control that fired the event was let go inside the handler";
        EXPECT_EQ(control->references, 0u) << "and is held no longer afterwards";
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(FindBrowserHost(window), nullptr);
        // The site no longer reports to the gone host.
        EXPECT_EQ(FireTopLoad(*events, control.get(), row.loaded), S_OK);
        EXPECT_EQ(told.size(), 1u);
        events->Release();
    }
}

struct Feature {
    const char* name;
    INTERNETFEATURELIST feature;
};

// The features the control reads for the whole process, set by CoInternetSetFeatureEnabled with
// SET_FEATURE_ON_PROCESS and read back by CoInternetIsFeatureEnabled with
// GET_FEATURE_FROM_PROCESS (S_OK: on).
constexpr Feature kFeatures[] = {
    {"no click on each navigation", FEATURE_DISABLE_NAVIGATION_SOUNDS},
    {"no prompt() dialog", FEATURE_BLOCK_INPUT_PROMPTS},
    {"no zone elevation", FEATURE_ZONE_ELEVATION},
    {"no file download prompt", FEATURE_RESTRICT_FILEDOWNLOAD},
    {"pop-ups blocked", FEATURE_WEBOC_POPUPMANAGEMENT},
    {"no MIME sniffing", FEATURE_MIME_SNIFFING},
};

constexpr wchar_t kEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

std::wstring ThisExecutablesName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring text(path);
    return text.substr(text.find_last_of(L"\\/") + 1);
}

// FEATURE_BROWSER_EMULATION: a DWORD named after the executable's file name under this key of
// HKEY_CURRENT_USER; with 11001 a page with a doctype shows in IE11 edge mode whatever it
// declares, one without in quirks mode. The control reads it when the HTML engine first loads in
// the process, so it is set before a host is made and before the engine is probed (the make and
// check commands probe it before any host exists).
TEST_F(BrowserHostTest, MakingAHostOrProbingTheEngineSetsTheDocumentModeAndTheProcessFeatures) {
    const struct {
        const char* name;
        std::function<void()> act;
    } rows[] = {{"a host made", [this] { EXPECT_NE(Create(), nullptr); }},
                {"the engine probed", [] { SystemHasHtmlEngine(); }}};
    const std::wstring name = ThisExecutablesName();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name.c_str());
            RegCloseKey(key);
        }
        for (const auto& feature : kFeatures)
            CoInternetSetFeatureEnabled(feature.feature, SET_FEATURE_ON_PROCESS, FALSE);

        row.act();

        DWORD mode = 0;
        DWORD size = sizeof(mode);
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kEmulationKey, name.c_str(), RRF_RT_REG_DWORD, nullptr,
                               &mode, &size),
                  ERROR_SUCCESS)
            << "no document mode for " << testing::PrintToString(name);
        EXPECT_EQ(mode, 11001u);
        for (const auto& feature : kFeatures) {
            SCOPED_TRACE(feature.name);
            EXPECT_EQ(CoInternetIsFeatureEnabled(feature.feature, GET_FEATURE_FROM_PROCESS), S_OK);
        }
    }
}

struct AddressCase {
    const wchar_t* address;
    bool opened;
};

// Addresses as the program or a page may give them. Nothing listens on port 1 of loopback: the
// control is sent nowhere else.
constexpr AddressCase kAddresses[] = {
    {L"http://127.0.0.1:1/first.html", true},
    {L"file:///c:/windows/win.ini", false},
    {L"HTTPS://127.0.0.1:1/second.html", true},
    {L"javascript:alert(1)", false},
    {L"about:blank", false},
    {L"res://ieframe.dll/navcancl.htm", false},
    {L"mailto:someone@example.com", false},
    {L"ftp://127.0.0.1:1/", false},
    {L"data:text/html,<p>x</p>", false},
    {L"\\\\127.0.0.1\\share\\page.html", false},
    {L"c:\\windows\\win.ini", false},
    {L" http://127.0.0.1:1/space.html", false},
    {L"http:127.0.0.1:1/no-slashes.html", false},
    {L"http://", false},
    {L"", false},
    {L"Http://127.0.0.1:1/third.html", true},
};

std::wstring Lowered(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

// The address shown compared without case: the control may write the scheme its own way.
void ExpectShowing(const BrowserHost& host, const std::wstring& address) {
    EXPECT_EQ(Lowered(host.Address()), Lowered(address));
}

TEST_F(BrowserHostTest, NavigateOpensWebAddressesOnly) {
    auto host = Create();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Address(), L"");
    std::wstring shown;
    for (const auto& row : kAddresses) {
        SCOPED_TRACE(testing::Message() << "address " << ::testing::PrintToString(std::wstring(row.address)));
        EXPECT_EQ(IsWebAddress(row.address), row.opened);
        host->Navigate(row.address);
        PumpMessages();
        if (row.opened) shown = row.address;
        ExpectShowing(*host, shown);
    }
}

// The control asked directly, as a page's own link or redirect asks it: the container's event
// handler lets only http(s) through, and a page's javascript: link, which runs script in the
// page shown rather than loading anything (what Wine's control, without a page, makes of it is
// its own affair: the container's answer to it is tested in sealed_site_test).
TEST_F(BrowserHostTest, TheControlItselfLoadsWebAddressesOnly) {
    auto host = Create();
    ASSERT_NE(host, nullptr);
    IWebBrowser2* browser = host->Browser();
    ASSERT_NE(browser, nullptr);
    std::wstring shown;
    for (const auto& row : kAddresses) {
        SCOPED_TRACE(testing::Message() << "address " << ::testing::PrintToString(std::wstring(row.address)));
        if (!row.opened && MayLoad(row.address, false)) continue;
        VARIANT none;
        VariantInit(&none);
        BSTR address = SysAllocString(row.address);
        browser->Navigate(address, &none, &none, &none, &none);
        SysFreeString(address);
        PumpMessages();
        if (row.opened) shown = row.address;
        ExpectShowing(*host, shown);
    }
}

}  // namespace
}  // namespace plakaru::platform::win32
