// plakaru-check: drives this system's web browser control through the program's whole make loop
// against a running demo site, for a check on a real Windows machine.
//
//   plakaru-check SITE        (SITE: the demo site's address, e.g. http://127.0.0.1:18080)
//
// For the usual generator page and each odd one the demo site serves it loads the page in the
// hidden browser as the program does, attaches the page driver, sets the four lines, clicks the
// make image, reads the preview address, and downloads the picture twice to compare the bytes.
// It prints one line per step and a summary. Exit status: 0 when every step passed, 1 when one
// failed, 2 when the system has no HTML engine (Wine without one) or the command line is wrong.

// clang-format off
#include "platform/win32/windows_api.h"
#include <mshtml.h>
#include <ole2.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gbk_codec.h"
#include "platform/win32/browser_host.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_page_driver.h"
#include "platform/win32/wininet_client.h"
#include "web/http_fetch.h"

namespace {

namespace win32 = plakaru::platform::win32;
using plakaru::Text;
using namespace std::chrono_literals;

constexpr auto kPageLoadLimit = 20s;
constexpr auto kPreviewLimit = 5s;

// One page the check walks, with the lines it types and the lines the picture must carry.
struct CheckedPage {
    const char* name;
    const char* path;
    bool linesInTop;  // false: the fields are in a frame, which the program never fills
    std::vector<std::string> expectedLines;  // UTF-8
};

const std::vector<std::string> kTypedLines{"\xE4\xB8\xBE\xE7\x89\x8C\xE6\xA3\x80\xE6\x9F\xA5",  // 举牌检查
                                           "plakaru-check", "a&b=c 100%", ""};
// The frameset's maker frame is served with these lines filled in (框架里的字, frameset).
const std::vector<std::string> kFrameLines{"\xE6\xA1\x86\xE6\x9E\xB6\xE9\x87\x8C\xE7\x9A\x84\xE5\xAD\x97",
                                           "frameset", "", ""};

const std::vector<CheckedPage> kPages{
    {"generator page", "/t/white-card.html", true, kTypedLines},
    {"no doctype", "/odd/no-doctype.html", true, kTypedLines},
    {"X-UA-Compatible: IE=edge", "/odd/ie-edge.html", true, kTypedLines},
    {"frameset", "/odd/frameset.html", false, kFrameLines},
    {"make image in a javascript: link", "/odd/javascript-link.html", true, kTypedLines},
    {"no script element", "/odd/no-script.html", true, kTypedLines},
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

std::string PictureAddress(const std::string& site, const std::vector<std::string>& lines) {
    std::string address = site + "/render/white-card.jpg?";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) address += '&';
        address += "l" + std::to_string(i + 1) + "=" + UriComponent(lines[i]);
    }
    return address;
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
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

Text Gbk(const std::string& utf8) {
    return Text(plakaru::platform::Utf8ToGbk(utf8));
}

class Check {
public:
    explicit Check(std::string site) : site_(std::move(site)), internet_(events_) {}

    int Run() {
        if (!win32::SystemHasHtmlEngine()) {
            std::printf(
                "no HTML engine: this system's browser control cannot show a page (Wine has none); "
                "nothing was checked\n");
            return 2;
        }
        window_ = CreateWindowExW(0, L"STATIC", L"plakaru-check", WS_OVERLAPPEDWINDOW, 0, 0, 480, 640,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        host_ = win32::BrowserHost::Create(window_, RECT{0, 0, 424, 600}, [this](bool) { ++pagesLoaded_; });
        if (host_ == nullptr) {
            report_.Step(false, "browser", "the browser control could not be created");
            return report_.Summary();
        }
        for (const CheckedPage& page : kPages) {
            if (!CheckPage(page) && pagesLoadedEver_ == 0) {
                std::printf(
                    "stopping: the control loaded no page within %lld s; is the demo site running at %s?\n",
                    static_cast<long long>(kPageLoadLimit.count()), site_.c_str());
                break;
            }
        }
        host_.reset();
        DestroyWindow(window_);
        return report_.Summary();
    }

private:
    bool CheckPage(const CheckedPage& page) {
        const std::string name = page.name;
        pagesLoaded_ = 0;
        host_->Navigate(win32::Utf8ToWide(site_ + page.path));
        const bool loaded = PumpUntil([this] { return pagesLoaded_ > 0; }, kPageLoadLimit);
        PumpUntil([] { return false; }, 300ms);  // a second page-loaded event would come now
        report_.Step(loaded && pagesLoaded_ == 1, name,
                     "page loaded, page-loaded told " + std::to_string(pagesLoaded_) + " time(s)");
        if (!loaded) return false;
        ++pagesLoadedEver_;

        const plakaru::platform::AttachResult attached =
            driver_.Attach(reinterpret_cast<plakaru::platform::NativeHandle>(host_->Window()));
        report_.Step(attached.attached, name,
                     attached.attached ? "attached" : "attach: " + attached.error.str());
        if (!attached.attached) return true;

        bool allSet = true;
        for (size_t i = 0; i < kTypedLines.size(); ++i) {
            allSet =
                driver_.SetInputValue(Gbk("Id==text" + std::to_string(i + 1)), Gbk(kTypedLines[i])) && allSet;
        }
        report_.Step(allSet == page.linesInTop, name,
                     page.linesInTop
                         ? "four lines set"
                         : "lines not set: the fields are in a frame, which the program never fills");

        const bool clicked = driver_.ClickImage(Text("btnmake"));
        report_.Step(clicked, name, "make image clicked");

        const std::string expected = PictureAddress(site_, page.expectedLines);
        std::string preview;
        PumpUntil(
            [&] {
                preview = driver_.GetImageSrc(Text("previewimg")).str();
                return preview == expected;
            },
            kPreviewLimit);
        report_.Step(preview == expected, name, "preview address " + preview);
        if (preview.empty()) return true;

        const plakaru::Bytes first = plakaru::web::HttpFetch(internet_, events_, Text(preview));
        const plakaru::Bytes second = plakaru::web::HttpFetch(internet_, events_, Text(preview));
        const bool jpeg = first.size() > 2 && static_cast<unsigned char>(first.view()[0]) == 0xFF &&
                          static_cast<unsigned char>(first.view()[1]) == 0xD8;
        report_.Step(
            jpeg && first == second, name,
            "picture of " + std::to_string(first.size()) + " bytes, " +
                (first == second ? "the same on a second download" : "different on a second download"));
        return true;
    }

    std::string site_;
    win32::Win32EventLoop events_;
    win32::WinInetClient internet_;
    win32::Win32PageDriver driver_;
    Report report_;
    HWND window_ = nullptr;
    std::unique_ptr<win32::BrowserHost> host_;
    int pagesLoaded_ = 0;
    int pagesLoadedEver_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string site = argc == 2 ? argv[1] : "";
    while (!site.empty() && site.back() == '/') site.pop_back();
    if (!(site.starts_with("http://") || site.starts_with("https://")) ||
        site.find('/', 8) != std::string::npos) {
        std::fprintf(stderr,
                     "usage: plakaru-check SITE   (the demo site's address, e.g. http://127.0.0.1:18080)\n");
        return 2;
    }
    if (FAILED(OleInitialize(nullptr))) {
        std::printf("OLE could not be started\n");
        return 2;
    }
    const int status = Check(site).Run();
    OleUninitialize();
    return status;
}
