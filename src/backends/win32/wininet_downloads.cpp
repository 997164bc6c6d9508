#include "backends/win32/wininet_downloads.h"

#include <wininet.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "web/response_head.h"
#include "web/url_parts.h"

namespace plakaru::platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"PlakaruDownloads";
// A worker's outcome is in: wParam is the download's number.
constexpr UINT kReported = WM_APP + 1;
constexpr DWORD kReadPiece = 64 * 1024;

std::atomic<int> workersRunning{0};

void RegisterClassOnce(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSW type{};
        type.lpfnWndProc = procedure;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = kWindowClass;
        return ::RegisterClassW(&type) != 0;
    }();
    static_cast<void>(registered);
}

// The final response's whole header block; empty when there is none.
std::string HeaderBlockOf(HINTERNET request) {
    DWORD size = 0;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr) != FALSE ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    std::string block(size, '\0');
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &size, nullptr) == FALSE) return {};
    block.resize(std::min<std::size_t>(size, block.size()));
    return block;
}

}  // namespace

// What the GUI thread and one worker share. The worker writes the outcome and posts once; the
// GUI thread closes the handles on a cancel or a passed time limit. The mutex guards all of it.
struct WinInetDownloads::Shared {
    std::mutex mutex;
    bool cancelled = false;  // the GUI thread let the download go (or its time passed)
    HINTERNET handles[3] = {nullptr, nullptr, nullptr};  // Internet, connection, request
    DownloadOutcome outcome;
    // Where the report goes: plain values, not the GUI thread's objects.
    HWND window = nullptr;
    UINT_PTR id = 0;

    // Keeps a handle the worker has just opened; false (and the handle closed) when the download
    // was cancelled meanwhile.
    bool Keep(int slot, HINTERNET handle) {
        const std::lock_guard lock(mutex);
        if (cancelled) {
            if (handle != nullptr) InternetCloseHandle(handle);
            return false;
        }
        handles[slot] = handle;
        return handle != nullptr;
    }

    bool Cancelled() {
        const std::lock_guard lock(mutex);
        return cancelled;
    }

    // Closes every handle open now; from the GUI thread this cancels the worker's pending call.
    // Called with the mutex held.
    void CloseHandles() {
        for (int slot = 2; slot >= 0; --slot) {
            if (handles[slot] != nullptr) InternetCloseHandle(handles[slot]);
            handles[slot] = nullptr;
        }
    }
};

namespace {

struct Work {
    std::string agent;
    std::string host;
    int port = 0;
    std::string path;
    std::string headers;
    std::size_t maxBodyBytes = 0;
    DWORD timeout = 0;  // the connect, send and receive time-outs: the request's wait limit
};

// The whole download, on the worker's thread. Returns the outcome; the caller hands it over.
DownloadOutcome Fetch(WinInetDownloads::Shared& shared, const Work& work) {
    DownloadOutcome outcome;
    // Each handle is kept where a cancel closes it; the worker goes on with its own copy, which
    // a cancel makes fail.
    const HINTERNET internet = InternetOpenA(work.agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!shared.Keep(0, internet)) return outcome;
    for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                               INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD value = work.timeout;
        InternetSetOptionA(internet, option, &value, sizeof value);
    }
    const HINTERNET connection = InternetConnectA(internet, work.host.c_str(), static_cast<INTERNET_PORT>(work.port),
                                                  nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!shared.Keep(1, connection)) return outcome;
    // Never from a cache; the cookies WinINet holds for the address (the browser control's store,
    // shared in the process) go with the request.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
    const HINTERNET request =
        HttpOpenRequestA(connection, "GET", work.path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0);
    if (!shared.Keep(2, request)) return outcome;
    if (HttpSendRequestA(request, work.headers.empty() ? nullptr : work.headers.c_str(),
                         static_cast<DWORD>(work.headers.size()), nullptr, 0) == FALSE ||
        shared.Cancelled()) {
        return outcome;
    }
    const std::string head = HeaderBlockOf(request);
    if (!head.empty()) {
        outcome.status = web::ResponseStatus(head);
        outcome.statusLine = Text(std::string_view(head).substr(0, head.find_first_of("\r\n")));
    }
    // A redirect WinINet did not follow (another scheme, too many) is no final response.
    if (head.empty() || web::IsRedirect(head)) return outcome;
    const std::optional<std::uint64_t> length = web::AnnouncedLength(head);
    if (length && *length > work.maxBodyBytes) return outcome;
    std::string body;
    if (length) body.reserve(static_cast<std::size_t>(*length));
    std::string piece(kReadPiece, '\0');
    for (;;) {
        // InternetReadFile waits until it can fill the whole piece; asking first what has arrived
        // makes each wait end with the next bytes, after which a cancel is looked at. (Where
        // closing the handles does not end a pending call, as under Wine, the worker so ends with
        // the next bytes that come.)
        DWORD available = 0;
        if (InternetQueryDataAvailable(request, &available, 0, 0) == FALSE || shared.Cancelled()) return outcome;
        const DWORD wanted = available == 0 ? kReadPiece : std::min(available, kReadPiece);
        DWORD got = 0;
        if (InternetReadFile(request, piece.data(), wanted, &got) == FALSE || shared.Cancelled()) return outcome;
        if (got == 0) break;
        if (body.size() + got > work.maxBodyBytes) return outcome;
        body.append(piece.data(), got);
    }
    // WinINet reports a body cut short by the server as ended; the announced length tells.
    if (length && *length != body.size()) return outcome;
    outcome.body = Bytes(std::move(body));
    return outcome;
}

}  // namespace

class WinInetDownloads::Handle final : public Download {
public:
    Handle(WinInetDownloads& owner, UINT_PTR id) : owner_(owner), id_(id) {}
    ~Handle() override { owner_.Forget(id_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

private:
    WinInetDownloads& owner_;
    UINT_PTR id_;
};

WinInetDownloads::WinInetDownloads(InternetClientOptions options) : options_(options) {
    RegisterClassOnce(&WinInetDownloads::Procedure);
    window_ = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (window_ != nullptr) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinInetDownloads::~WinInetDownloads() {
    while (!under_.empty()) Forget(under_.begin()->first);
    if (window_ != nullptr) ::DestroyWindow(window_);
}

int WinInetDownloads::WorkersRunning() { return workersRunning.load(); }

std::unique_ptr<Download> WinInetDownloads::Start(const DownloadRequest& request, Done done) {
    const UINT_PTR id = nextId_++;
    auto shared = std::make_shared<Shared>();
    shared->window = window_;
    shared->id = id;
    under_[id] = Entry{shared, std::move(done)};
    const std::string_view address = request.address.view();
    const int port = web::UrlPort(request.address);
    if (window_ == nullptr || !web::IsWebAddress(address) || port < 0 || port > 0xFFFF) {
        // It fails from the message loop like any other end, never from here.
        if (window_ != nullptr) ::PostMessageW(window_, kReported, id, 0);
        return std::make_unique<Handle>(*this, id);
    }
    Work work{request.agent.str(),   web::UrlHost(request.address).str(), port, web::UrlPath(request.address).str(),
              request.headers.str(), request.maxBodyBytes,               0};
    work.timeout = static_cast<DWORD>(request.waitLimit.count());
    if (options_.timeoutOverride) work.timeout = static_cast<DWORD>(options_.timeoutOverride->count());
    const auto total = static_cast<UINT>(
        std::clamp<long long>(request.totalTime.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    ::SetTimer(window_, id, total, nullptr);
    ++workersRunning;
    std::thread([shared, work = std::move(work)] {
        DownloadOutcome outcome = Fetch(*shared, work);
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->cancelled) {
                shared->CloseHandles();
                shared->outcome = std::move(outcome);
                ::PostMessageW(shared->window, kReported, shared->id, 0);
            }
        }
        --workersRunning;
    }).detach();
    return std::make_unique<Handle>(*this, id);
}

LRESULT CALLBACK WinInetDownloads::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WinInetDownloads*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && (message == kReported || message == WM_TIMER)) {
        self->Report(static_cast<UINT_PTR>(wParam), message == WM_TIMER);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The worker's outcome, or on a passed time limit a failure with what the response said so far.
void WinInetDownloads::Report(UINT_PTR id, bool timedOut) {
    ::KillTimer(window_, id);
    const auto found = under_.find(id);
    if (found == under_.end()) return;
    Entry entry = std::move(found->second);
    under_.erase(found);
    DownloadOutcome outcome;
    {
        const std::lock_guard lock(entry.shared->mutex);
        if (timedOut) {
            entry.shared->cancelled = true;
            entry.shared->CloseHandles();
        } else {
            outcome = std::move(entry.shared->outcome);
        }
    }
    entry.done(std::move(outcome));
}

// The download is let go: its handles close now, which ends the worker's pending call, and its
// outcome never comes.
void WinInetDownloads::Forget(UINT_PTR id) {
    const auto found = under_.find(id);
    if (found == under_.end()) return;
    ::KillTimer(window_, id);
    {
        const std::lock_guard lock(found->second.shared->mutex);
        found->second.shared->cancelled = true;
        found->second.shared->CloseHandles();
    }
    under_.erase(found);
}

}  // namespace plakaru::platform::win32
