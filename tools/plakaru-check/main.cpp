// plakaru-check: drives this system's web browser control through the program's whole make loop
// against a running demo site, for a check on a real Windows machine.
//
//   plakaru-check SITE        (SITE: HOST[:PORT] as the settings file's site=, or http://HOST[:PORT])
//
// First the main window's path: for the usual generator page and each odd one the demo site
// serves, it loads the page in a browser host inside a window of its own, as the program's main
// window does, attaches the page driver, sets the four lines, clicks the make image, reads the
// preview address, and downloads the picture twice to compare the bytes. Then the gallery's path:
// the maker makes pictures on hidden pages, as the 所有模板… window does. It prints one line per
// step and a summary. Exit status: 0 when every step passed, 1 when one failed, 2 when the system
// has no HTML engine (Wine without one) or the command line is wrong.

// clang-format off
#include "backends/win32/windows_api.h"
#include <mshtml.h>
#include <ole2.h>
#include <wininet.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maker/maker.h"
#include "platform/gbk_codec.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_hidden_pages.h"
#include "backends/win32/win32_page_driver.h"
#include "backends/win32/wininet_client.h"
#include "backends/win32/wininet_downloads.h"
#include "site_argument.h"
#include "web/http_fetch.h"
#include "web/url_parts.h"

namespace {

namespace win32 = plakaru::platform::win32;
namespace maker = plakaru::maker;
using plakaru::Bytes;
using plakaru::Text;
using namespace std::chrono_literals;

constexpr auto kPageLoadLimit = 20s;
constexpr auto kPreviewLimit = 5s;
// The focus page focuses a field once it has loaded and another one a second later.
constexpr auto kFocusPageTimer = 1500ms;

// What a page is, beyond the usual generator page.
enum class PageKind {
    Generator,
    FieldsInAFrame,  // the fields are in a frame, which the program never fills
    SessionOnly,     // its preview is served only with the session cookie its make set
    TakesFocus,      // focuses a field on load and again from a timer
    Gone,            // answers 404: the load fails
};

// One page the check walks, with the lines it types and the lines the picture must carry.
struct CheckedPage {
    const char* name;
    const char* path;
    const char* templateId;  // whose picture the preview shows
    PageKind kind;
    std::vector<std::string> expectedLines;  // UTF-8
};

const std::vector<std::string> kTypedLines{"\xE4\xB8\xBE\xE7\x89\x8C\xE6\xA3\x80\xE6\x9F\xA5",  // 举牌检查
                                           "plakaru-check", "a&b=c 100%", ""};
// The frameset's maker frame is served with these lines filled in (框架里的字, frameset).
const std::vector<std::string> kFrameLines{"\xE6\xA1\x86\xE6\x9E\xB6\xE9\x87\x8C\xE7\x9A\x84\xE5\xAD\x97",
                                           "frameset", "", ""};

const std::vector<CheckedPage> kPages{
    {"generator page", "/t/white-card.html", "white-card", PageKind::Generator, kTypedLines},
    {"session-only preview", "/t/member-card.html", "member-card", PageKind::SessionOnly, kTypedLines},
    {"no doctype (quirks mode)", "/odd/no-doctype.html", "white-card", PageKind::Generator, kTypedLines},
    {"X-UA-Compatible: IE=edge", "/odd/ie-edge.html", "white-card", PageKind::Generator, kTypedLines},
    {"X-UA-Compatible: IE=EmulateIE7", "/odd/ie7.html", "white-card", PageKind::Generator, kTypedLines},
    {"frameset", "/odd/frameset.html", "white-card", PageKind::FieldsInAFrame, kFrameLines},
    {"make image in a javascript: link", "/odd/javascript-link.html", "white-card", PageKind::Generator,
     kTypedLines},
    {"no script element", "/odd/no-script.html", "white-card", PageKind::Generator, kTypedLines},
    {"focus taken on load and from a timer", "/odd/focus.html", "white-card", PageKind::TakesFocus,
     kTypedLines},
    // Whether the control tells a 404 as a failed load (NavigateError) also when the server's page
    // is long enough to be shown in place of the control's own error page (512 bytes and more
    // for a 404) is not documented: one row on either side of that length.
    {"404 with a page over 512 bytes", "/odd/gone.html", "white-card", PageKind::Gone, {}},
    {"404 with a page under 512 bytes", "/odd/gone-short.html", "white-card", PageKind::Gone, {}},
};

// encodeURIComponent of UTF-8 text, as the generator pages write the picture address.
std::string UriComponent(std::string_view utf8) {
    static constexpr std::string_view kKept = "-_.!~*'()";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            kKept.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string PictureAddress(const std::string& site, const std::string& templateId,
                           const std::vector<std::string>& lines) {
    std::string address = site + "/render/" + templateId + ".jpg?";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) address += '&';
        address += "l" + std::to_string(i + 1) + "=" + UriComponent(lines[i]);
    }
    return address;
}

bool IsJpeg(const Bytes& picture) {
    return picture.size() > 2 && static_cast<unsigned char>(picture.view()[0]) == 0xFF &&
           static_cast<unsigned char>(picture.view()[1]) == 0xD8;
}

class Report {
public:
    void Step(bool passed, const std::string& page, const std::string& what) {
        (passed ? passed_ : failed_)++;
        std::printf("%s  %s: %s\n", passed ? "PASS" : "FAIL", page.c_str(), what.c_str());
        std::fflush(stdout);
    }
    int Summary() const {
        std::printf("%d of %d steps passed%s\n", passed_, passed_ + failed_, failed_ == 0 ? "" : ": FAILED");
        return failed_ == 0 ? 0 : 1;
    }

private:
    int passed_ = 0;
    int failed_ = 0;
};

Text Gbk(const std::string& utf8) {
    return Text(plakaru::platform::Utf8ToGbk(utf8));
}

std::string Utf8(const Text& gbk) {
    return plakaru::platform::GbkToUtf8(gbk.view());
}

// The status WinINet gets for `address` when it sends no cookie at all; 0 when none came.
int StatusWithoutCookies(const std::string& address) {
    const Text text(address);
    HINTERNET internet = InternetOpenA("plakaru-check", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = internet == nullptr
                               ? nullptr
                               : InternetConnectA(internet, plakaru::web::UrlHost(text).c_str(),
                                                  static_cast<INTERNET_PORT>(plakaru::web::UrlPort(text)),
                                                  nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request =
        connection == nullptr
            ? nullptr
            : HttpOpenRequestA(connection, "GET", plakaru::web::UrlPath(text).c_str(), nullptr, nullptr,
                               nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES, 0);
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (request != nullptr && HttpSendRequestA(request, nullptr, 0, nullptr, 0) != FALSE) {
        HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    }
    for (HINTERNET handle : {request, connection, internet}) {
        if (handle != nullptr) InternetCloseHandle(handle);
    }
    return static_cast<int>(status);
}

class Check {
public:
    explicit Check(std::string site) : site_(std::move(site)), internet_(events_) {}

    int Run() {
        // Applies the program's document mode and process features first, as the program does.
        if (!win32::SystemHasHtmlEngine()) {
            std::printf(
                "no HTML engine: this system's browser control cannot show a page (Wine has none); "
                "nothing was checked\n");
            return 2;
        }
        // The main window stand-in: the user's field, and the browser host beside it.
        window_ = CreateWindowExW(0, L"STATIC", L"plakaru-check", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                  760, 640, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        usersField_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 440,
                                      10, 280, 24, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window_, SW_SHOW);
        host_ = win32::BrowserHost::Create(window_, RECT{0, 0, 424, 600},
                                           [this](bool loaded) { (loaded ? pagesLoaded_ : pagesFailed_)++; });
        if (host_ == nullptr) {
            report_.Step(false, "browser", "the browser control could not be created");
            return report_.Summary();
        }
        bool siteAnswers = true;
        for (const CheckedPage& page : kPages) {
            if (!CheckPage(page) && pagesLoadedEver_ == 0) {
                std::printf(
                    "stopping: the control loaded no page within %lld s; is the demo site running at %s?\n",
                    static_cast<long long>(kPageLoadLimit.count()), site_.c_str());
                siteAnswers = false;
                break;
            }
        }
        host_.reset();
        if (siteAnswers) CheckGallery();
        DestroyWindow(window_);
        return report_.Summary();
    }

private:
    // Handles the window messages until `done` holds or `limit` has passed.
    template <typename Condition>
    bool PumpUntil(Condition done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                      static_cast<DWORD>(std::min<long long>(left.count(), 50)), QS_ALLINPUT);
            events_.ProcessPendingEvents();
        }
        return true;
    }

    // The user is in the field of the stand-in main window.
    void FocusUsersField() {
        SetActiveWindow(window_);
        SetFocus(usersField_);
    }

    // The user's window is still the thread's active window and its field has the keyboard.
    void StepFocusKept(const std::string& name, const char* where) {
        const bool kept = GetActiveWindow() == window_ && GetFocus() == usersField_;
        report_.Step(kept, name,
                     std::string(kept ? "the user's window kept the activation and its field the keyboard "
                                      : "the user's window lost the activation or its field the keyboard ") +
                         where);
    }

    bool CheckPage(const CheckedPage& page) {
        const std::string name = page.name;
        pagesLoaded_ = 0;
        pagesFailed_ = 0;
        if (page.kind == PageKind::TakesFocus) FocusUsersField();
        host_->Navigate(win32::Utf8ToWide(site_ + page.path));
        const bool told = PumpUntil([this] { return pagesLoaded_ + pagesFailed_ > 0; }, kPageLoadLimit);
        PumpUntil([] { return false; }, 300ms);  // a second report would come now
        if (page.kind == PageKind::Gone) {
            report_.Step(told && pagesFailed_ == 1 && pagesLoaded_ == 0, name,
                         "load told failed " + std::to_string(pagesFailed_) + " time(s), loaded " +
                             std::to_string(pagesLoaded_) + " time(s) (no error page)");
            if (told) ++pagesLoadedEver_;
            return told;
        }
        report_.Step(told && pagesLoaded_ == 1 && pagesFailed_ == 0, name,
                     "page loaded, page-loaded told " + std::to_string(pagesLoaded_) + " time(s), failed " +
                         std::to_string(pagesFailed_) + " time(s)");
        if (!told) return false;
        ++pagesLoadedEver_;

        const plakaru::platform::AttachResult attached =
            driver_.Attach(reinterpret_cast<plakaru::platform::NativeHandle>(host_->Window()));
        report_.Step(attached.attached, name,
                     attached.attached ? "attached" : "attach: " + attached.error.str());
        if (!attached.attached) return true;

        const bool linesInTop = page.kind != PageKind::FieldsInAFrame;
        bool allSet = true;
        for (size_t i = 0; i < kTypedLines.size(); ++i) {
            allSet =
                driver_.SetInputValue(Gbk("Id==text" + std::to_string(i + 1)), Gbk(kTypedLines[i])) && allSet;
        }
        report_.Step(allSet == linesInTop, name,
                     linesInTop ? "four lines set"
                                : "lines not set: the fields are in a frame, which the program never fills");

        const bool clicked = driver_.ClickImage(Text("btnmake"));
        report_.Step(clicked, name, "make image clicked");

        const std::string expected = PictureAddress(site_, page.templateId, page.expectedLines);
        std::string preview;
        PumpUntil(
            [&] {
                preview = driver_.GetImageSrc(Text("previewimg")).str();
                return preview == expected;
            },
            kPreviewLimit);
        report_.Step(preview == expected, name, "preview address " + preview);
        if (preview.empty()) return true;

        const Bytes first = plakaru::web::HttpFetch(internet_, events_, Text(preview));
        const Bytes second = plakaru::web::HttpFetch(internet_, events_, Text(preview));
        report_.Step(
            IsJpeg(first) && first == second, name,
            "picture of " + std::to_string(first.size()) + " bytes, " +
                (first == second ? "the same on a second download" : "different on a second download"));
        if (page.kind == PageKind::SessionOnly) {
            // The download above went with the control's own session cookie; without it the
            // site refuses, so the cookie was what made it work.
            const int status = StatusWithoutCookies(preview);
            report_.Step(status == 403, name,
                         "without the page's session cookie the site answers " + std::to_string(status));
        }
        if (page.kind == PageKind::TakesFocus) {
            PumpUntil([] { return false; }, kFocusPageTimer);  // the page's timer focuses again
            StepFocusKept(name, "(main window's browser)");
        }
        return true;
    }

    // The gallery's path: hidden pages made by the maker, the pictures downloaded through the
    // same WinINet store the hidden pages' controls use.
    void CheckGallery() {
        struct GalleryJob {
            const char* name;
            std::string path;
            std::string templateId;
            bool made;  // a picture, or else "the page did not load"
        };
        const std::vector<GalleryJob> jobs{
            {"gallery: generator page", "/t/white-card.html", "white-card", true},
            {"gallery: session-only preview", "/t/member-card.html", "member-card", true},
            {"gallery: focus taken on load and from a timer", "/odd/focus.html", "white-card", true},
            {"gallery: 404 with a page over 512 bytes", "/odd/gone.html", "white-card", false},
            {"gallery: 404 with a page under 512 bytes", "/odd/gone-short.html", "white-card", false},
        };
        win32::Win32HiddenBrowsers browsers;
        win32::Win32Timers timers;
        win32::WinInetDownloads downloads;
        std::vector<std::optional<maker::Result>> results(jobs.size());
        bool finished = false;
        FocusUsersField();
        maker::Maker make(
            {browsers, timers, downloads}, {},
            [&](const maker::Result& result) { results.at(result.job) = result; }, [&] { finished = true; });
        for (const GalleryJob& job : jobs) {
            maker::Job made{Text(site_ + job.path), {}};
            for (size_t i = 0; i < made.lines.size(); ++i) made.lines[i] = Gbk(kTypedLines[i]);
            make.Add(made);
        }
        const bool ended = PumpUntil([&] { return finished; }, 4 * kPageLoadLimit);
        report_.Step(ended, "gallery", "every job ended");
        for (size_t i = 0; i < jobs.size(); ++i) {
            const GalleryJob& job = jobs[i];
            if (!results[i]) {
                report_.Step(false, job.name, "no result");
                continue;
            }
            const maker::Result& result = *results[i];
            if (!job.made) {
                report_.Step(result.failure == maker::Failure::PageDidNotLoad, job.name,
                             "ended: " + maker::InEnglish(maker::Describe(result)));
                continue;
            }
            const std::string expected = PictureAddress(site_, job.templateId, kTypedLines);
            report_.Step(result.Made() && Utf8(result.pictureAddress) == expected && IsJpeg(result.picture),
                         job.name,
                         result.Made() ? "picture of " + std::to_string(result.picture.size()) +
                                             " bytes from " + Utf8(result.pictureAddress)
                                       : "ended: " + maker::InEnglish(maker::Describe(result)));
        }
        PumpUntil([] { return false; }, kFocusPageTimer);  // a focus page's timer would come now
        StepFocusKept("gallery", "(hidden pages)");
    }

    std::string site_;
    win32::Win32EventLoop events_;
    win32::WinInetClient internet_;
    win32::Win32PageDriver driver_;
    Report report_;
    HWND window_ = nullptr;
    HWND usersField_ = nullptr;
    std::unique_ptr<win32::BrowserHost> host_;
    int pagesLoaded_ = 0;
    int pagesFailed_ = 0;
    int pagesLoadedEver_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> site = argc == 2 ? plakaru::check::SiteOrigin(argv[1]) : std::nullopt;
    if (!site) {
        std::fprintf(stderr,
                     "usage: plakaru-check SITE   (the demo site: HOST[:PORT] as in plakaru.ini's site=, "
                     "or http://HOST[:PORT]; e.g. 127.0.0.1:18080)\n");
        return 2;
    }
    if (FAILED(OleInitialize(nullptr))) {
        std::printf("OLE could not be started\n");
        return 2;
    }
    const int status = Check(*site).Run();
    OleUninitialize();
    return status;
}
