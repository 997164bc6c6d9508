// The maker's Windows services: one-shot timers on the message loop, and hidden pages, which
// exist only where the system has an HTML engine (not under Wine here: the maker then names the
// reason for each job at once, which the program's end-to-end test shows). Documented
// behaviour relied on: SetTimer on a window posts WM_TIMER to it once the period has passed
// and KillTimer stops it (no WM_TIMER follows); a period below USER_TIMER_MINIMUM is raised to
// it. A load of the top document starts with BeforeNavigate2; the control then raises
// NavigateComplete2 and DocumentComplete once it has loaded, or NavigateError, before any
// DocumentComplete, when its load failed; all with the control itself as their first argument.

#include "backends/win32/win32_hidden_pages.h"

// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "control_events.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/win32_event_loop.h"
#include "test_window.h"

namespace plakaru::platform::win32 {
namespace {

using namespace std::chrono_literals;

// Runs the message loop until `done` holds or `limit` has passed.
bool RunUntil(Win32EventLoop& events, const std::function<bool()>& done, ULONGLONG limitMs = 5000) {
    const ULONGLONG until = GetTickCount64() + limitMs;
    while (!done() && GetTickCount64() < until) {
        events.ProcessPendingEvents();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return done();
}

TEST(Win32Timers, FireOnceInTheOrderTheyFallDueAndNotOnceCancelled) {
    Win32EventLoop events;
    Win32Timers timers;
    std::vector<std::string> fired;
    std::vector<std::unique_ptr<Timer>> kept;
    kept.push_back(timers.Start(400ms, [&] { fired.push_back("late"); }));
    kept.push_back(timers.Start(0ms, [&] {
        fired.push_back("now");
        // Started from a timer's own call.
        kept.push_back(timers.Start(40ms, [&] { fired.push_back("from a timer"); }));
    }));
    auto cancelled = timers.Start(10ms, [&] { fired.push_back("cancelled"); });
    cancelled.reset();
    ASSERT_TRUE(RunUntil(events, [&] { return fired.size() == 3; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "from a timer", "late"}));
    RunUntil(events, [] { return false; }, 300);  // nothing more comes
    EXPECT_EQ(fired.size(), 3U);
}

class SilentObserver final : public HiddenPageObserver {
public:
    void PageLoaded(bool) override {}
    void RendererGone() override {}
    void ImageAddressChanged() override {}
};

// The HTML document's class registered with another server, for as long as the object lives;
// the registration found before is put back afterwards. Machine-wide classes live under
// HKLM\Software\Classes\CLSID\{class}\InprocServer32, whose default value names the DLL (a
// documented part of HKEY_CLASSES_ROOT's merged view, and the one Wine's COM reads; writing it
// needs the rights the tests have under Wine).
class RegisteredDocumentClass {
public:
    explicit RegisteredDocumentClass(const std::wstring& server) {
        created_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServerKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                   &key_, nullptr) == ERROR_SUCCESS;
        if (!created_) return;
        server_ = Read(nullptr);
        threading_ = Read(L"ThreadingModel");
        Write(nullptr, server);
        Write(L"ThreadingModel", L"Apartment");
    }
    ~RegisteredDocumentClass() {
        if (!created_) return;
        Restore(nullptr, server_);
        Restore(L"ThreadingModel", threading_);
        RegCloseKey(key_);
    }
    RegisteredDocumentClass(const RegisteredDocumentClass&) = delete;
    RegisteredDocumentClass& operator=(const RegisteredDocumentClass&) = delete;
    [[nodiscard]] bool Created() const { return created_; }

private:
    static constexpr const wchar_t* kServerKey =
        L"Software\\Classes\\CLSID\\{25336920-03F9-11CF-8FD0-00AA00686F13}\\InprocServer32";

    std::optional<std::wstring> Read(const wchar_t* name) const {
        wchar_t value[1024] = {};
        DWORD size = sizeof value;
        if (RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(value);
    }
    void Write(const wchar_t* name, const std::wstring& value) const {
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    void Restore(const wchar_t* name, const std::optional<std::wstring>& value) const {
        if (value) {
            Write(name, *value);
        } else {
            RegDeleteValueW(key_, name);
        }
    }

    HKEY key_ = nullptr;
    bool created_ = false;
    std::optional<std::wstring> server_;
    std::optional<std::wstring> threading_;
};

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Pages are made exactly where an HTML document can be made, which is how a system with an HTML
// engine shows itself; the answer is the class's, whatever engine the system has.
TEST(Win32HiddenBrowsers, PagesExistExactlyWhereAnHtmlDocumentCanBeMade) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    const struct {
        const char* name;
        std::wstring server;  // the DLL the user's registration names
        bool engine;
    } rows[] = {
        {"a document class that makes documents", BesideThisProgram(STAND_IN_DOCUMENT_DLL), true},
        {"a document class whose server is missing", BesideThisProgram(L"no-such-server.dll"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RegisteredDocumentClass registration(row.server);
        ASSERT_TRUE(registration.Created());
        EXPECT_EQ(SystemHasHtmlEngine(), row.engine);
        Win32HiddenBrowsers browsers;
        SilentObserver observer;
        EXPECT_EQ(browsers.MakePage(observer) != nullptr, row.engine);
    }
    OleUninitialize();
}

class RecordingObserver final : public HiddenPageObserver {
public:
    void PageLoaded(bool loaded) override { loads.push_back(loaded); }
    void RendererGone() override {}
    void ImageAddressChanged() override {}
    std::vector<bool> loads;
};

// A hidden page tells its observer what its control told of the top document, loaded or failed,
// from the message loop and never inside the control's event.
TEST(Win32HiddenBrowsers, APageTellsItsObserverALoadedAndAFailedLoadFromTheLoop) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        Win32EventLoop events;
        Win32HiddenBrowsers browsers(true);  // made on the real control, though it will load nothing
        RecordingObserver observer;
        const auto before = tests::ThreadWindows();
        auto page = browsers.MakePage(observer);
        ASSERT_NE(page, nullptr);
        HWND pageWindow = nullptr;
        for (const HWND window : tests::ThreadWindows()) {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (!before.contains(window) && std::wstring(name) == L"Plakaru.HiddenPage") pageWindow = window;
        }
        ASSERT_NE(pageWindow, nullptr);
        BrowserHost* host =
            FindBrowserHost(FindWindowExW(pageWindow, nullptr, L"PlakaruBrowserHost", nullptr));
        ASSERT_NE(host, nullptr);
        IUnknown* identity = nullptr;
        ASSERT_EQ(host->Browser()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        identity->Release();  // compared only, while the control lives
        tests::ControlDispatch control(identity);
        IDispatch* site = tests::EventsOf(*host->Browser());
        ASSERT_NE(site, nullptr);

        // A failed load, then loads of the same page again: each load starts afresh with its
        // BeforeNavigate2, so the one after a failure is told as loaded.
        const struct {
            const char* name;
            bool loaded;
        } rows[] = {
            {"loaded", true}, {"failed", false}, {"loaded after a failure", true}, {"failed again", false}};
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const std::size_t told = observer.loads.size();
            EXPECT_EQ(tests::FireTopLoad(*site, &control, row.loaded), S_OK);
            EXPECT_EQ(observer.loads.size(), told) << "told inside the control's event";
            ASSERT_TRUE(RunUntil(events, [&] { return observer.loads.size() == told + 1; }));
            EXPECT_EQ(observer.loads.back(), row.loaded);
        }
        site->Release();
    }
    OleUninitialize();
}

}  // namespace
}  // namespace plakaru::platform::win32
