// The sealed container's answers, called directly through the COM interfaces the browser
// control asks it for: dialogs answered as dismissed without a window, no context menu, script
// errors and print dialogs passed over, passwords and certificate problems refused, no ActiveX,
// scripts run in the hidden page, and the browser's events, fired in the order the control
// documents them: page loads go through, new windows, downloads and window.close() are
// cancelled, only http(s) and a page's script links are loaded, the top document's completion
// is told once, a frame's not, and a failed load of the top document is told as failed, with
// the control's error page cancelled.

#include <gtest/gtest.h>

#include <exdispid.h>
#include <mshtmdid.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "dispatch_stub.h"
#include "backends/win32/com_ptr.h"
#include "backends/win32/ole_site.h"
#include "test_window.h"

#include <wininet.h>  // after windows.h


namespace plakaru::platform::win32 {
namespace {

using tests::TestWindow;
using tests::ThreadWindows;

// An object standing for the control or one of its frames, as the events give them.
class FakeDispatch final : public tests::DispatchStub {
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
};

class SealedSiteTest : public ::testing::Test {
protected:
    SealedSiteTest()
        : site(ComPtr<SealedSite>::Adopt(
              SealedSite::Make(window.Get(), [this](bool loaded) { told.push_back(loaded); }))) {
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
    std::vector<bool> told;  // each page-loaded call: loaded, or failed
    ComPtr<SealedSite> site;
};

// Where an event comes from: the control itself (its top document), one of two frames, or
// nowhere (the event has no such argument).
enum class From { Top, Frame, OtherFrame, None };

// One event as the control fires it, with its arguments in their documented order (the call
// gives them last first) and whether the site is expected to cancel it.
struct Step {
    DISPID member;
    From from;
    const wchar_t* address;  // or null
    bool cancelled;
    bool activeDocument = true;  // FileDownload's first argument
};

class SealedSiteEventTest : public SealedSiteTest {
protected:
    IDispatch* Source(From from) {
        switch (from) {
            case From::Top:
                return &top;
            case From::Frame:
                return &frame;
            case From::OtherFrame:
                return &otherFrame;
            case From::None:
                break;
        }
        return nullptr;
    }

    // Fires `step` at the site as the control does and tells whether it came back cancelled.
    bool Fire(const Step& step) {
        auto events = Ask<IDispatch>(DIID_DWebBrowserEvents2);
        EXPECT_TRUE(events);
        if (!events) return false;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        BSTR addressText = SysAllocString(step.address != nullptr ? step.address : L"");
        VARIANT address;
        VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = addressText;
        VARIANT arguments[7];
        for (auto& argument : arguments) VariantInit(&argument);
        UINT count = 0;
        auto at = [&](UINT position) -> VARIANT& { return arguments[count - 1 - position]; };
        auto source = [&](VARIANT& argument) {
            argument.vt = VT_DISPATCH;
            argument.pdispVal = Source(step.from);
        };
        auto byReference = [&](VARIANT& argument) {
            argument.vt = VT_BYREF | VT_VARIANT;
            argument.pvarVal = &address;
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
        switch (step.member) {
            case DISPID_BEFORENAVIGATE2:  // frame, address, flags, target, post data, headers, cancel
                count = 7;
                source(at(0));
                byReference(at(1));
                cancelFlag(at(6));
                break;
            case DISPID_NAVIGATECOMPLETE2:  // frame, address
            case DISPID_DOCUMENTCOMPLETE:
                count = 2;
                source(at(0));
                byReference(at(1));
                break;
            case DISPID_NEWWINDOW2:  // new window, cancel
                count = 2;
                newWindowOut(at(0));
                cancelFlag(at(1));
                break;
            case DISPID_NEWWINDOW3:  // new window, cancel, flags, from address, address
                count = 5;
                newWindowOut(at(0));
                cancelFlag(at(1));
                at(2).vt = VT_UI4;
                at(2).ulVal = 0x1;  // NWMF_USERINITED: the user clicked
                at(4) = address;
                break;
            case DISPID_FILEDOWNLOAD:  // active document, cancel
                count = 2;
                at(0).vt = VT_BOOL;
                at(0).boolVal = step.activeDocument ? VARIANT_TRUE : VARIANT_FALSE;
                cancelFlag(at(1));
                break;
            case DISPID_NAVIGATEERROR:  // frame, address, target, status, cancel
                count = 5;
                source(at(0));
                byReference(at(1));
                at(3).vt = VT_I4;
                at(3).lVal = 404;  // HTTP_STATUS_NOT_FOUND
                cancelFlag(at(4));
                break;
            case DISPID_WINDOWCLOSING:  // window made by script, cancel
                count = 2;
                at(0).vt = VT_BOOL;
                at(0).boolVal = VARIANT_FALSE;
                cancelFlag(at(1));
                break;
            default:
                ADD_FAILURE() << "no such event in the test: " << step.member;
        }
        DISPPARAMS parameters{arguments, nullptr, count, 0};
        EXPECT_EQ(events->Invoke(step.member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                 nullptr, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(newWindow, nullptr) << "the site never gives the control a window";
        SysFreeString(addressText);
        return cancel != VARIANT_FALSE;
    }

    FakeDispatch otherFrame;
};

// BeforeNavigate2 is raised for every address the top document or a frame is to show, the
// program's own Navigate, a page's link, form, script or redirect alike; setting its Cancel stops
// that navigation. Only http(s), a page's javascript: link and a frame's blank document go on.
constexpr Step kNavigations[] = {
    {DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/page.html", false},
    {DISPID_BEFORENAVIGATE2, From::Top, L"HTTPS://127.0.0.1:1/page.html", false},
    {DISPID_BEFORENAVIGATE2, From::Frame, L"http://127.0.0.1:1/frame.html", false},
    // A make image inside <a href="javascript:...">: the page's own script runs.
    {DISPID_BEFORENAVIGATE2, From::Top, L"javascript:make()", false},
    {DISPID_BEFORENAVIGATE2, From::Frame, L"JavaScript:void(0)", false},
    {DISPID_BEFORENAVIGATE2, From::Top, L"vbscript:msgbox(1)", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"file:///c:/windows/win.ini", true},
    {DISPID_BEFORENAVIGATE2, From::Frame, L"file:///c:/windows/win.ini", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"about:blank", true},
    // A frame's empty document of the page's own making loads nothing.
    {DISPID_BEFORENAVIGATE2, From::Frame, L"about:blank", false},
    {DISPID_BEFORENAVIGATE2, From::Frame, L"about:blank<script>alert(1)</script>", true},
    {DISPID_BEFORENAVIGATE2, From::Frame, L"about:<script>alert(1)</script>", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"res://ieframe.dll/dnserror.htm", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"mk:@MSITStore:c:\\help.chm::/a.htm", true},
    {DISPID_BEFORENAVIGATE2, From::Frame, L"ms-its:c:\\help.chm::/a.htm", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"plakaru-unknown:thing", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"\\\\127.0.0.1\\share\\page.html", true},
    {DISPID_BEFORENAVIGATE2, From::Top, L"", true},
};

TEST_F(SealedSiteEventTest, OnlyWebAddressesScriptLinksAndAFramesBlankDocumentAreLoaded) {
    for (const auto& row : kNavigations) {
        SCOPED_TRACE(testing::Message() << "event " << row.member << " from " << static_cast<int>(row.from)
                                        << " address " << testing::PrintToString(std::wstring(row.address)));
        EXPECT_EQ(Fire(row), row.cancelled);
        EXPECT_EQ(MayLoad(row.address, row.from != From::Top), !row.cancelled);
    }
    EXPECT_TRUE(told.empty());
}

// Sequences of events in the order the control documents them. For each document it loads it
// raises BeforeNavigate2, then FileDownload, then NavigateComplete2 and at last DocumentComplete.
// FileDownload comes with ActiveDocument TRUE for a document it shows itself (an HTML page is an
// active document) and FALSE for a file it would hand to its download dialog; setting Cancel
// ends that load. In a page with frames DocumentComplete is raised for each frame, with the
// frame's object, and last for the top document, with the control itself. When a load fails (an
// HTTP error status, a server that cannot be reached) NavigateError is raised before the control
// shows its own error page, so before DocumentComplete would be, with the object of the window
// or frame that failed; setting its Cancel stops the error page, so no document loads. Only
// when the server itself sends the control on to another page does that navigation go on.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> told;  // what the site reports of the top document: loaded, or failed
};

const Sequence kSequences[] = {
    {"a top-level page load",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/make.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/make.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/make.html", false}},
     {true}},
    {"a page with two frames: each frame completes before the top document",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/frames.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/frames.html", false},
      {DISPID_BEFORENAVIGATE2, From::Frame, L"http://127.0.0.1:1/form.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Frame, L"http://127.0.0.1:1/form.html", false},
      {DISPID_BEFORENAVIGATE2, From::OtherFrame, L"http://127.0.0.1:1/preview.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::OtherFrame, L"http://127.0.0.1:1/preview.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Frame, L"http://127.0.0.1:1/form.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::OtherFrame, L"http://127.0.0.1:1/preview.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/frames.html", false}},
     {true}},
    {"a frame with a blank document of the page's making",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/frames.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/frames.html", false},
      {DISPID_BEFORENAVIGATE2, From::Frame, L"about:blank", false},
      {DISPID_NAVIGATECOMPLETE2, From::Frame, L"about:blank", false},
      {DISPID_DOCUMENTCOMPLETE, From::Frame, L"about:blank", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/frames.html", false}},
     {true}},
    // With redirect notification asked for in the host information, a redirect is raised as a
    // BeforeNavigate2 for the new address; the documents' completion tells the address reached.
    {"a redirect to another web address",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/old.html", false},
      {DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/make.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/make.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/make.html", false}},
     {true}},
    {"a redirect to a local file, stopped there",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/old.html", false},
      {DISPID_BEFORENAVIGATE2, From::Top, L"file:///c:/windows/win.ini", true}},
     {}},
    {"a real download",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/setup.exe", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, true, false}},
     {}},
    // Since Windows XP SP2 a window.open or target=_blank raises NewWindow3 instead of NewWindow2.
    {"a new window", {{DISPID_NEWWINDOW3, From::None, L"http://127.0.0.1:1/popup.html", true}}, {}},
    {"a new window as older controls ask", {{DISPID_NEWWINDOW2, From::None, nullptr, true}}, {}},
    // WindowClosing is raised when script calls window.close(); Cancel keeps the window.
    {"a page closing its window", {{DISPID_WINDOWCLOSING, From::None, nullptr, true}}, {}},
    // NavigateError before DocumentComplete would come; with Cancel set no error page loads, so
    // no DocumentComplete follows.
    {"a page the server answers with 404: told failed, its error page cancelled",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/missing.html", false},
      {DISPID_NAVIGATEERROR, From::Top, L"http://127.0.0.1:1/missing.html", true}},
     {false}},
    // Should the control still complete a document for the failed load, it is no loaded page.
    {"a failed page whose document completes all the same: told failed once",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/missing.html", false},
      {DISPID_NAVIGATEERROR, From::Top, L"http://127.0.0.1:1/missing.html", true},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/missing.html", false}},
     {false}},
    // A frame's NavigateError comes with the frame's object, which is not the control: the page
    // goes on loading, and the frame shows what the control shows for it.
    {"a frame that fails: the top document still completes",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/frames.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/frames.html", false},
      {DISPID_BEFORENAVIGATE2, From::Frame, L"http://127.0.0.1:1/gone.html", false},
      {DISPID_NAVIGATEERROR, From::Frame, L"http://127.0.0.1:1/gone.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/frames.html", false}},
     {true}},
    // Cancel does not stop a page the failing server sends the control on to: that is a new
    // navigation (a redirect, raised as BeforeNavigate2) and its page is a loaded page.
    {"a failed page whose server sends the control on to another page",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/sale.html", false},
      {DISPID_NAVIGATEERROR, From::Top, L"http://127.0.0.1:1/sale.html", true},
      {DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/home.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/home.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/home.html", false}},
     {false, true}},
    {"a failed page, then the next page the program opens loads",
     {{DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:9/make.html", false},
      {DISPID_NAVIGATEERROR, From::Top, L"http://127.0.0.1:9/make.html", true},
      {DISPID_BEFORENAVIGATE2, From::Top, L"http://127.0.0.1:1/make.html", false},
      {DISPID_FILEDOWNLOAD, From::None, nullptr, false, true},
      {DISPID_NAVIGATECOMPLETE2, From::Top, L"http://127.0.0.1:1/make.html", false},
      {DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/make.html", false}},
     {false, true}},
};

TEST_F(SealedSiteEventTest, PagesLoadDownloadsAndNewWindowsAreCancelledAndTheTopDocumentIsToldOnce) {
    for (const auto& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        told.clear();
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            EXPECT_EQ(Fire(sequence.steps[i]), sequence.steps[i].cancelled);
        }
        EXPECT_EQ(told, sequence.told);
    }
}

// A host going away stops the calls, though the control may still hold the site.
TEST_F(SealedSiteEventTest, ADetachedSiteTellsNothing) {
    constexpr Step kTopComplete{DISPID_DOCUMENTCOMPLETE, From::Top, L"http://127.0.0.1:1/make.html", false};
    constexpr Step kTopFailed{DISPID_NAVIGATEERROR, From::Top, L"http://127.0.0.1:1/make.html", true};
    Fire(kTopComplete);
    EXPECT_EQ(told, std::vector<bool>{true});
    site->Detach();
    Fire(kTopComplete);
    Fire(kTopFailed);
    EXPECT_EQ(told, std::vector<bool>{true});
}

struct HostFlag {
    const char* name;
    DWORD flag;
    bool set;
};

// The document host information the control asks for (IDocHostUIHandler::GetHostInfo).
constexpr HostFlag kHostFlags[] = {
    // DISABLE_SCRIPT_INACTIVE stops script while the control is not UI-active; the hidden
    // browser never is, and loads the page before the main window shows.
    {"scripts off while inactive", DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE, false},
    // Redirects raised as BeforeNavigate2, so that the address rules hold for them too.
    {"redirects told", DOCHOSTUIFLAG_ENABLE_REDIRECT_NOTIFICATION, true},
    {"local files checked as in the Internet zone", DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK, true},
    {"untrusted protocols off", DOCHOSTUIFLAG_DISABLE_UNTRUSTEDPROTOCOL, true},
    {"no help menu", DOCHOSTUIFLAG_DISABLE_HELP_MENU, true},
    {"no border", DOCHOSTUIFLAG_NO3DBORDER, true},
    {"scroll bars left on", DOCHOSTUIFLAG_SCROLL_NO, false},
};

TEST_F(SealedSiteTest, ScriptsRunInTheHiddenPageAndRedirectsAreTold) {
    auto handler = Ask<IDocHostUIHandler>(IID_IDocHostUIHandler);
    ASSERT_TRUE(handler);
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
    for (const auto& row : kHostFlags) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((info.dwFlags & row.flag) != 0, row.set);
    }
    EXPECT_EQ(info.pchHostCss, nullptr);
    EXPECT_EQ(info.pchHostNS, nullptr);
}

struct MessageCase {
    UINT type;  // as a page's alert or confirm asks for its box
    LRESULT answer;
};

constexpr MessageCase kMessages[] = {
    {MB_OK | MB_ICONWARNING, IDOK},             // alert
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
constexpr GUID kDocHostCommands = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

const CommandCase kCommands[] = {
    // A script error: handled (no dialog), and the page's scripts go on.
    {&kDocHostCommands, OLECMDID_SHOWSCRIPTERROR, S_OK, true},
    // Before it shows its print, page setup or print preview dialog (a page's window.print()),
    // the document asks its host in this group; S_OK means the host has handled it.
    {&kDocHostCommands, OLECMDID_SHOWPRINT, S_OK, false},
    {&kDocHostCommands, OLECMDID_SHOWPAGESETUP, S_OK, false},
    {&kDocHostCommands, OLECMDID_PRINTPREVIEW, S_OK, false},
    {&kDocHostCommands, OLECMDID_PRINT, OLECMDERR_E_NOTSUPPORTED, false},
    {nullptr, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP, false},
    {&IID_IUnknown, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP, false},
};

TEST_F(SealedSiteTest, AScriptErrorAndAPagesPrintDialogsShowNothingAndScriptsKeepRunning) {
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
    EXPECT_TRUE(
        FAILED(services->QueryService(IID_IOleObject, IID_IUnknown, reinterpret_cast<void**>(&other))));
    EXPECT_EQ(other, nullptr);
}

struct DownloadFlag {
    const char* name;
    long flag;
    bool set;
};

// What the site answers when the control asks for its ambient download control, as the
// control asks it: a property get of DISPID_AMBIENT_DLCONTROL, answered as a VT_I4 of flags.
std::optional<long> AmbientDownloadControl(IDispatch& ambient) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    const HRESULT answer = ambient.Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT,
                                          DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    if (answer != S_OK || value.vt != VT_I4) return std::nullopt;
    return value.lVal;
}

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
    const std::optional<long> flags = AmbientDownloadControl(*ambient.Get());
    ASSERT_TRUE(flags);
    for (const auto& row : kDownloadFlags) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((*flags & row.flag) != 0, row.set);
    }
    // Other ambient properties: the control's defaults.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERAGENT, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                              &none, &value, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

// A page that lives in no window. Per the control's documentation of its ambient download
// control (DISPID_AMBIENT_DLCONTROL, asked before each download), a result without
// DLCTL_DLIMAGES means the page's pictures are neither downloaded nor shown, while every other
// flag keeps its meaning. Per IDocHostUIHandler::GetExternal, what the host answers is the
// object the page's script reaches as window.external; the script engine finds a method by
// GetIDsOfNames and calls it with Invoke(DISPATCH_METHOD).
TEST(UnseenSealedSiteTest, LoadsNoPicturesAndThePagesExternalObjectTellsOfANewImageAddress) {
    TestWindow window;
    int told = 0;
    SiteOptions options;
    options.pictures = false;
    options.imageAddressChanged = [&told] { ++told; };
    auto site = ComPtr<SealedSite>::Adopt(SealedSite::Make(
        window.Get(), [](bool) {}, options));
    ComPtr<IOleClientSite> client(static_cast<IOleClientSite*>(site.Get()));

    auto ambient = client.As<IDispatch>(IID_IDispatch);
    ASSERT_TRUE(ambient);
    const std::optional<long> flags = AmbientDownloadControl(*ambient.Get());
    ASSERT_TRUE(flags);
    for (const auto& row : kDownloadFlags) {
        SCOPED_TRACE(row.name);
        const bool expected = row.flag == DLCTL_DLIMAGES ? false : row.set;
        EXPECT_EQ((*flags & row.flag) != 0, expected);
    }

    auto handler = client.As<IDocHostUIHandler>(IID_IDocHostUIHandler);
    ASSERT_TRUE(handler);
    IDispatch* external = nullptr;
    ASSERT_EQ(handler->GetExternal(&external), S_OK);
    ASSERT_NE(external, nullptr);

    const struct {
        const wchar_t* name;
        HRESULT found;
        int toldAfter;
    } rows[] = {
        {L"plakaruImageAddressChanged", S_OK, 1},
        {L"AddFavorite", DISP_E_UNKNOWNNAME, 1},  // the control's own external methods: none here
        {L"plakaruImageAddressChanged", S_OK, 2},
    };
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + std::wcslen(row.name)));
        LPOLESTR name = const_cast<LPOLESTR>(row.name);
        DISPID id = 0;
        ASSERT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), row.found);
        if (row.found == S_OK) {
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result,
                                       nullptr, nullptr),
                      S_OK);
            EXPECT_EQ(result.vt, VT_EMPTY);
        } else {
            EXPECT_EQ(id, DISPID_UNKNOWN);
        }
        EXPECT_EQ(told, row.toldAfter);
    }
    // The page may keep its external object after the host has gone: it tells nobody then.
    site->Detach();
    LPOLESTR name = const_cast<LPOLESTR>(L"plakaruImageAddressChanged");
    DISPID id = 0;
    ASSERT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                               nullptr),
              S_OK);
    EXPECT_EQ(told, 2);
    external->Release();
}

}  // namespace
}  // namespace plakaru::platform::win32
