// The sealed container's answers, called directly through the COM interfaces the browser
// control asks it for: dialogs answered as dismissed without a window, no context menu, script
// errors passed over, passwords and certificate problems refused, no ActiveX, and the browser's
// events: new windows and downloads cancelled, only
// http(s) loaded, and the top document's completion told, a frame's not.

#include <gtest/gtest.h>

#include <exdispid.h>
#include <mshtmdid.h>

#include <string>

#include "platform/win32/com_ptr.h"
#include "platform/win32/ole_site.h"
#include "test_window.h"

#include <wininet.h>  // after windows.h

namespace plakaru::platform::win32 {
namespace {

using tests::TestWindow;
using tests::ThreadWindows;

// An object standing for the control or one of its frames, as the events give them.
class FakeDispatch final : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (id != IID_IUnknown && id != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

class SealedSiteTest : public ::testing::Test {
protected:
    SealedSiteTest() : site(ComPtr<SealedSite>::Adopt(SealedSite::Make(window.Get(), [this] { ++completed; }))) {
        site->SetTopBrowser(&top);
    }

    // The site as the control sees it: only through the interfaces it asks the client site for.
    template <typename Interface>
    ComPtr<Interface> Ask(REFIID id) {
        ComPtr<IOleClientSite> client(static_cast<IOleClientSite*>(site.Get()));
        return client.As<Interface>(id);
    }

    TestWindow window;
    FakeDispatch top;
    FakeDispatch frame;
    int completed = 0;
    ComPtr<SealedSite> site;
};

// One event as the control fires it: the arguments in their order (the call gives them last
// first), with the by-reference ones pointing at `cancel` and `address`.
struct Event {
    DISPID member;
    bool fromTop;
    const wchar_t* address;
    bool cancelled;
};

constexpr Event kEvents[] = {
    {DISPID_BEFORENAVIGATE2, true, L"http://127.0.0.1:1/page.html", false},
    {DISPID_BEFORENAVIGATE2, true, L"HTTPS://127.0.0.1:1/page.html", false},
    {DISPID_BEFORENAVIGATE2, false, L"http://127.0.0.1:1/frame.html", false},
    {DISPID_BEFORENAVIGATE2, true, L"file:///c:/windows/win.ini", true},
    {DISPID_BEFORENAVIGATE2, false, L"file:///c:/windows/win.ini", true},
    {DISPID_BEFORENAVIGATE2, true, L"javascript:alert(1)", true},
    {DISPID_BEFORENAVIGATE2, true, L"vbscript:msgbox(1)", true},
    {DISPID_BEFORENAVIGATE2, true, L"about:blank", true},
    // A frame's empty document of the page's own making loads nothing.
    {DISPID_BEFORENAVIGATE2, false, L"about:blank", false},
    {DISPID_BEFORENAVIGATE2, false, L"about:<script>alert(1)</script>", true},
    {DISPID_BEFORENAVIGATE2, true, L"res://ieframe.dll/dnserror.htm", true},
    {DISPID_BEFORENAVIGATE2, true, L"mk:@MSITStore:c:\\help.chm::/a.htm", true},
    {DISPID_BEFORENAVIGATE2, true, L"\\\\127.0.0.1\\share\\page.html", true},
    {DISPID_BEFORENAVIGATE2, true, L"", true},
    {DISPID_NEWWINDOW2, true, nullptr, true},
    {DISPID_NEWWINDOW3, true, L"http://127.0.0.1:1/popup.html", true},
    {DISPID_NEWWINDOW3, false, L"about:blank", true},
    {DISPID_FILEDOWNLOAD, true, nullptr, true},
    // The control shows its own error page in the hidden window; nothing is stopped.
    {DISPID_NAVIGATEERROR, true, L"http://127.0.0.1:1/missing.html", false},
};

TEST_F(SealedSiteTest, BrowserEventsCancelNewWindowsDownloadsAndEveryAddressButHttp) {
    auto events = Ask<IDispatch>(DIID_DWebBrowserEvents2);
    ASSERT_TRUE(events);
    for (const auto& row : kEvents) {
        SCOPED_TRACE(testing::Message() << "event " << row.member << " from top " << row.fromTop << " address "
                                        << testing::PrintToString(std::wstring(row.address ? row.address : L"")));
        VARIANT_BOOL cancel = VARIANT_FALSE;
        BSTR addressText = SysAllocString(row.address != nullptr ? row.address : L"");
        VARIANT address;
        VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = addressText;
        VARIANT arguments[7];
        for (auto& argument : arguments) VariantInit(&argument);
        auto at = [&](UINT position, UINT count) -> VARIANT& { return arguments[count - 1 - position]; };
        auto source = [&](VARIANT& argument) {
            argument.vt = VT_DISPATCH;
            argument.pdispVal = row.fromTop ? static_cast<IDispatch*>(&top) : &frame;
        };
        auto byReference = [](VARIANT& argument, VARIANT* value) {
            argument.vt = VT_BYREF | VT_VARIANT;
            argument.pvarVal = value;
        };
        auto cancelFlag = [&](VARIANT& argument) {
            argument.vt = VT_BYREF | VT_BOOL;
            argument.pboolVal = &cancel;
        };
        IDispatch* newWindow = nullptr;
        auto newWindowOut = [&](VARIANT& argument) {
            argument.vt = VT_BYREF | VT_DISPATCH;
            argument.ppdispVal = &newWindow;
        };
        UINT count = 0;
        switch (row.member) {
            case DISPID_BEFORENAVIGATE2:  // frame, address, flags, target, post data, headers, cancel
                count = 7;
                source(at(0, count));
                byReference(at(1, count), &address);
                cancelFlag(at(6, count));
                break;
            case DISPID_NEWWINDOW2:  // new window, cancel
                count = 2;
                newWindowOut(at(0, count));
                cancelFlag(at(1, count));
                break;
            case DISPID_NEWWINDOW3:  // new window, cancel, flags, from address, address
                count = 5;
                newWindowOut(at(0, count));
                cancelFlag(at(1, count));
                at(4, count) = address;
                break;
            case DISPID_FILEDOWNLOAD:  // active document, cancel
                count = 2;
                at(0, count).vt = VT_BOOL;
                at(0, count).boolVal = VARIANT_TRUE;
                cancelFlag(at(1, count));
                break;
            case DISPID_NAVIGATEERROR:  // frame, address, target, status, cancel
                count = 5;
                source(at(0, count));
                byReference(at(1, count), &address);
                cancelFlag(at(4, count));
                break;
            default:
                FAIL();
        }
        DISPPARAMS parameters{arguments, nullptr, count, 0};
        EXPECT_EQ(events->Invoke(row.member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                                 nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(cancel != VARIANT_FALSE, row.cancelled);
        EXPECT_EQ(newWindow, nullptr);
        SysFreeString(addressText);
    }
    EXPECT_EQ(completed, 0);
}

TEST_F(SealedSiteTest, OnlyTheTopDocumentsCompletionIsTold) {
    auto events = Ask<IDispatch>(DIID_DWebBrowserEvents2);
    ASSERT_TRUE(events);
    auto complete = [&](IDispatch* source) {
        VARIANT arguments[2];
        VariantInit(&arguments[0]);  // the address
        arguments[1].vt = VT_DISPATCH;
        arguments[1].pdispVal = source;
        DISPPARAMS parameters{arguments, nullptr, 2, 0};
        return events->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                              nullptr, nullptr, nullptr);
    };
    EXPECT_EQ(complete(&frame), S_OK);
    EXPECT_EQ(completed, 0) << "a frame's document";
    EXPECT_EQ(complete(&top), S_OK);
    EXPECT_EQ(completed, 1) << "the top document";

    // A host going away stops the calls, though the control may still hold the site.
    site->Detach();
    EXPECT_EQ(complete(&top), S_OK);
    EXPECT_EQ(completed, 1);
}

struct MessageCase {
    UINT type;  // as a page's alert or confirm asks for its box
    LRESULT answer;
};

constexpr MessageCase kMessages[] = {
    {MB_OK | MB_ICONWARNING, IDOK},  // alert
    {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},  // confirm
    {MB_YESNO, IDNO},
    {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
    {MB_RETRYCANCEL, IDCANCEL},
    {MB_CANCELTRYCONTINUE, IDCANCEL},
    {MB_ABORTRETRYIGNORE, IDABORT},
};

TEST_F(SealedSiteTest, APagesMessageBoxIsAnsweredAsDismissedWithoutAWindow) {
    auto showUi = Ask<IDocHostShowUI>(__uuidof(IDocHostShowUI));
    ASSERT_TRUE(showUi);
    const auto windowsBefore = ThreadWindows();
    for (const auto& row : kMessages) {
        SCOPED_TRACE(testing::Message() << "box type " << row.type);
        wchar_t text[] = L"Leave this page?";
        wchar_t caption[] = L"Message from webpage";
        LRESULT answer = -1;
        EXPECT_EQ(showUi->ShowMessage(window.Get(), text, caption, row.type, nullptr, 0, &answer), S_OK);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(ThreadWindows(), windowsBefore) << "a window was opened";
    }
    wchar_t helpFile[] = L"c:\\help.hlp";
    EXPECT_EQ(showUi->ShowHelp(window.Get(), helpFile, HELP_CONTEXT, 0, POINT{}, nullptr), S_OK);
    EXPECT_EQ(ThreadWindows(), windowsBefore) << "a help window was opened";
}

TEST_F(SealedSiteTest, NoContextMenuAndNoDropTarget) {
    auto handler = Ask<IDocHostUIHandler>(IID_IDocHostUIHandler);
    ASSERT_TRUE(handler);
    const auto windowsBefore = ThreadWindows();
    POINT at{10, 10};
    // S_OK: the host has handled the menu, so the control shows none of its own.
    EXPECT_EQ(handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr), S_OK);
    EXPECT_EQ(ThreadWindows(), windowsBefore);
    IDropTarget* target = reinterpret_cast<IDropTarget*>(&at);
    handler->GetDropTarget(nullptr, &target);
    EXPECT_EQ(target, nullptr);
    IDispatch* external = reinterpret_cast<IDispatch*>(&at);
    handler->GetExternal(&external);
    EXPECT_EQ(external, nullptr) << "the page gets no object of the host's";
}

struct CommandCase {
    const GUID* group;
    DWORD command;
    HRESULT result;
    bool keepRunning;  // the answer in the out value
};

// The group in which the control asks its host about script errors.
constexpr GUID kDocHostCommands = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

const CommandCase kCommands[] = {
    // A script error: handled (no dialog), and the page's scripts go on.
    {&kDocHostCommands, OLECMDID_SHOWSCRIPTERROR, S_OK, true},
    {&kDocHostCommands, OLECMDID_PRINT, OLECMDERR_E_NOTSUPPORTED, false},
    {nullptr, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP, false},
    {&IID_IUnknown, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP, false},
};

TEST_F(SealedSiteTest, AScriptErrorShowsNothingAndScriptsKeepRunning) {
    auto commands = Ask<IOleCommandTarget>(IID_IOleCommandTarget);
    ASSERT_TRUE(commands);
    const auto windowsBefore = ThreadWindows();
    for (const auto& row : kCommands) {
        SCOPED_TRACE(testing::Message() << "command " << row.command << (row.group ? "" : " without group"));
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(commands->Exec(row.group, row.command, OLECMDEXECOPT_DODEFAULT, nullptr, &out), row.result);
        EXPECT_EQ(out.vt == VT_BOOL && out.boolVal == VARIANT_TRUE, row.keepRunning);
        VariantClear(&out);
    }
    EXPECT_EQ(ThreadWindows(), windowsBefore);
}

TEST_F(SealedSiteTest, TheControlIsPlacedInTheHostWindow) {
    auto inPlace = Ask<IOleInPlaceSite>(IID_IOleInPlaceSite);
    ASSERT_TRUE(inPlace);
    HWND placedIn = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&placedIn), S_OK);
    EXPECT_EQ(placedIn, window.Get());
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_OK);

    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(&placedIn);
    RECT position{};
    RECT clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    ASSERT_EQ(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
    ASSERT_NE(frame, nullptr);
    HWND frameWindow = nullptr;
    EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
    EXPECT_EQ(frameWindow, window.Get());
    frame->Release();
    EXPECT_EQ(document, nullptr);
    RECT client{};
    GetClientRect(window.Get(), &client);
    EXPECT_TRUE(EqualRect(&position, &client));

    site->Detach();
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_FALSE) << "no place once the host is gone";
}

TEST_F(SealedSiteTest, APasswordRequestIsCancelledAndACertificateProblemRefusedWithoutADialog) {
    auto services = Ask<IServiceProvider>(IID_IServiceProvider);
    ASSERT_TRUE(services);
    const auto windowsBefore = ThreadWindows();

    IAuthenticate* authenticate = nullptr;
    ASSERT_EQ(services->QueryService(__uuidof(IAuthenticate), __uuidof(IAuthenticate),
                                     reinterpret_cast<void**>(&authenticate)),
              S_OK);
    HWND owner = window.Get();
    wchar_t unset[] = L"unset";
    LPWSTR user = unset;
    LPWSTR password = unset;
    EXPECT_EQ(authenticate->Authenticate(&owner, &user, &password), E_ACCESSDENIED);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(password, nullptr);
    authenticate->Release();

    IHttpSecurity* security = nullptr;
    ASSERT_EQ(services->QueryService(__uuidof(IHttpSecurity), __uuidof(IHttpSecurity),
                                     reinterpret_cast<void**>(&security)),
              S_OK);
    // S_OK or RPC_E_RETRY would go on with the connection; E_ABORT ends it.
    for (const DWORD problem :
         {DWORD{ERROR_INTERNET_SEC_CERT_DATE_INVALID}, DWORD{ERROR_INTERNET_SEC_CERT_CN_INVALID},
          DWORD{ERROR_INTERNET_INVALID_CA}, DWORD{ERROR_INTERNET_SEC_CERT_REV_FAILED},
          DWORD{ERROR_INTERNET_SEC_CERT_ERRORS}, DWORD{ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR},
          DWORD{ERROR_INTERNET_POST_IS_NON_SECURE}}) {
        SCOPED_TRACE(problem);
        EXPECT_EQ(security->OnSecurityProblem(problem), E_ABORT);
    }
    security->Release();
    EXPECT_EQ(ThreadWindows(), windowsBefore);

    IUnknown* other = reinterpret_cast<IUnknown*>(&owner);
    EXPECT_TRUE(FAILED(services->QueryService(IID_IOleObject, IID_IUnknown, reinterpret_cast<void**>(&other))));
    EXPECT_EQ(other, nullptr);
}

struct DownloadFlag {
    const char* name;
    long flag;
    bool set;
};

constexpr DownloadFlag kDownloadFlags[] = {
    {"pictures", DLCTL_DLIMAGES, true},
    {"scripts off", DLCTL_NO_SCRIPTS, false},
    {"frames off", DLCTL_NOFRAMES, false},
    {"frame downloads off", DLCTL_NO_FRAMEDOWNLOAD, false},
    {"download only", DLCTL_DOWNLOADONLY, false},
    {"offline", DLCTL_FORCEOFFLINE, false},
    {"ActiveX controls not run", DLCTL_NO_RUNACTIVEXCTLS, true},
    {"ActiveX controls not downloaded", DLCTL_NO_DLACTIVEXCTLS, true},
    {"Java off", DLCTL_NO_JAVA, true},
    {"silent", DLCTL_SILENT, true},
};

TEST_F(SealedSiteTest, APageGetsPicturesFramesAndScriptsButNoControls) {
    auto ambient = Ask<IDispatch>(IID_IDispatch);
    ASSERT_TRUE(ambient);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              &value, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(value.vt, VT_I4);
    for (const auto& row : kDownloadFlags) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((value.lVal & row.flag) != 0, row.set);
    }
    // Other ambient properties: the control's defaults.
    VariantClear(&value);
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERAGENT, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              &value, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace plakaru::platform::win32
