#include "backends/win32/wininet_downloads.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "backends/win32/wininet_async.h"
#include "web/response_head.h"
#include "web/url_parts.h"

namespace plakaru::platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"PlakaruDownloads";
// A pending call of a download has ended, or the download failed before its first call: wParam
// is the download's number.
constexpr UINT kCallEnded = WM_APP + 1;
constexpr DWORD kReadPiece = 64 * 1024;

// Download numbers are never used twice in the process, so a completion posted for a download
// of a downloads object that is gone never reaches another's download, whatever window it finds.
std::atomic<UINT_PTR> lastNumber{0};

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
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &size, nullptr) == FALSE)
        return {};
    block.resize(std::min<std::size_t>(size, block.size()));
    return block;
}

}  // namespace

// One download, on the GUI thread: where it stands, its handles and what it has received.
struct WinInetDownloads::Under {
    // The call each stage makes: the request is sent, then the body is asked for piece by piece
    // (what has arrived, then a read of it) until a read gives nothing.
    enum class Stage { Sending, Asking, Reading };
    Stage stage = Stage::Sending;
    bool begun = false;    // the first call was made
    bool pending = false;  // the stage's call returned ERROR_IO_PENDING and has not ended yet
    HINTERNET internet = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    AsyncRequest* call = nullptr;  // the request's context; ours until the request is closed
    std::size_t maxBodyBytes = 0;
    std::optional<std::uint64_t> length;
    std::string body;
    DownloadOutcome outcome;
    Done done;

    // Makes the stage's call.
    AsyncCall Begin() {
        call->Arm();
        switch (stage) {
            case Stage::Sending:
                return CallStarted(HttpSendRequestA(request,
                                                    call->headers.empty() ? nullptr : call->headers.data(),
                                                    static_cast<DWORD>(call->headers.size()), nullptr, 0));
            case Stage::Asking:
                call->available = 0;
                return CallStarted(InternetQueryDataAvailable(request, &call->available, 0, 0));
            case Stage::Reading:
                call->got = 0;
                return CallStarted(InternetReadFile(
                    request, call->piece.data(),
                    call->available == 0 ? kReadPiece : std::min<DWORD>(call->available, kReadPiece),
                    &call->got));
        }
        return AsyncCall::Failed;
    }

    // Takes what the stage's call gave and moves on; false once the download has its outcome.
    bool TakeEnded() {
        switch (stage) {
            case Stage::Sending:
                return TakeHeaders();
            case Stage::Asking:
                stage = Stage::Reading;
                return true;
            case Stage::Reading:
                return TakePiece();
        }
        return false;
    }

    bool TakeHeaders() {
        const std::string head = HeaderBlockOf(request);
        if (!head.empty()) {
            outcome.status = web::ResponseStatus(head);
            outcome.statusLine = Text(std::string_view(head).substr(0, head.find_first_of("\r\n")));
        }
        // A redirect WinINet did not follow (another scheme, too many) is no final response.
        if (head.empty() || web::IsRedirect(head)) return false;
        length = web::AnnouncedLength(head);
        if (length && *length > maxBodyBytes) return false;
        if (length) body.reserve(static_cast<std::size_t>(*length));
        stage = Stage::Asking;
        return true;
    }

    bool TakePiece() {
        const DWORD got = call->got;
        if (got == 0) {
            // WinINet reports a body cut short by the server as ended; the announced length tells.
            if (!length || *length == body.size()) outcome.body = Bytes(std::move(body));
            return false;
        }
        if (body.size() + got > maxBodyBytes) return false;
        body.append(call->piece.data(), got);
        stage = Stage::Asking;
        return true;
    }

    // Closes the handles, the request's first: a call pending on it is cancelled. Nothing is
    // asked of them again, and the context is WinINet's from now on.
    void Close() {
        for (HINTERNET* handle : {&request, &connection, &internet}) {
            if (*handle != nullptr) InternetCloseHandle(*handle);
            *handle = nullptr;
        }
        call = nullptr;
    }
};

class WinInetDownloads::Handle final : public Download {
public:
    Handle(WinInetDownloads& owner, UINT_PTR id) : owner_(owner), id_(id) {}
    ~Handle() override { owner_.End(id_, false); }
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
    while (!under_.empty()) End(under_.begin()->first, false);
    if (window_ != nullptr) ::DestroyWindow(window_);
}

// The download's own session, in the asynchronous mode and with the system's proxy settings,
// its connection and its request. False when any of them could not be made.
bool WinInetDownloads::Open(Under& under, const DownloadRequest& request, UINT_PTR id) {
    const int port = web::UrlPort(request.address);
    if (!web::IsWebAddress(request.address.view()) || port < 0 || port > 0xFFFF) return false;
    under.internet = InternetOpenA(request.agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                   INTERNET_FLAG_ASYNC);
    if (under.internet == nullptr || !AsyncRequest::Listen(under.internet)) return false;
    // The connect, send and receive time-outs: the request's wait limit.
    const DWORD timeout = static_cast<DWORD>(options_.timeoutOverride.value_or(request.waitLimit).count());
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD value = timeout;
        InternetSetOptionA(under.internet, option, &value, sizeof value);
    }
    // No context: the connection makes no call that pends, and is told nothing.
    under.connection =
        InternetConnectA(under.internet, web::UrlHost(request.address).c_str(),
                         static_cast<INTERNET_PORT>(port), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (under.connection == nullptr) return false;
    AsyncRequest* call = AsyncRequest::Make(window_, kCallEnded, id);
    if (call == nullptr) return false;
    call->headers = request.headers.str();
    call->piece.assign(kReadPiece, '\0');
    // Never from a cache; the cookies WinINet holds for the address (the browser control's store,
    // shared in the process) go with the request.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
    under.request = HttpOpenRequestA(under.connection, "GET", web::UrlPath(request.address).c_str(),
                                     "HTTP/1.1", nullptr, nullptr, flags, call->Context());
    // Without a handle the block is left to WinINet, which may still tell it its closing.
    if (under.request == nullptr) return false;
    under.call = call;
    return true;
}

std::unique_ptr<Download> WinInetDownloads::Start(const DownloadRequest& request, Done done) {
    const UINT_PTR id = ++lastNumber;
    auto under = std::make_unique<Under>();
    under->maxBodyBytes = request.maxBodyBytes;
    under->done = std::move(done);
    const bool opened = window_ != nullptr && Open(*under, request, id);
    under_[id] = std::move(under);
    if (!opened) {
        // It fails from the message loop like any other end, never from here.
        if (window_ != nullptr) ::PostMessageW(window_, kCallEnded, id, 0);
        return std::make_unique<Handle>(*this, id);
    }
    const auto total = static_cast<UINT>(
        std::clamp<long long>(request.totalTime.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    ::SetTimer(window_, id, total, nullptr);
    // The first call is made from the message loop as well: `done` never runs inside Start.
    ::PostMessageW(window_, kCallEnded, id, 0);
    return std::make_unique<Handle>(*this, id);
}

LRESULT CALLBACK WinInetDownloads::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WinInetDownloads*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == kCallEnded) {
        self->Advance(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    if (self != nullptr && message == WM_TIMER) {
        self->End(static_cast<UINT_PTR>(wParam), true);  // the total time passed: what came so far
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void WinInetDownloads::Advance(UINT_PTR id) {
    const auto found = under_.find(id);
    if (found == under_.end()) return;
    Under& under = *found->second;
    if (under.request == nullptr) return End(id, true);
    bool ended = false;  // the stage's call has ended and what it gave is to be taken
    if (!under.begun) {
        under.begun = true;
    } else {
        // A completion told by WinINet; a message that finds no call pending is stale.
        if (!under.pending || !under.call->Completed()) return;
        under.pending = false;
        if (!under.call->Succeeded()) return End(id, true);
        // What has arrived is asked for again: the bytes are there now, and the call says how many.
        ended = under.stage != Under::Stage::Asking;
    }
    for (;;) {
        if (!ended) {
            const AsyncCall call = under.Begin();
            if (call == AsyncCall::Pending) {
                under.pending = true;
                return;
            }
            if (call == AsyncCall::Failed) return End(id, true);
        }
        ended = false;
        if (!under.TakeEnded()) return End(id, true);
    }
}

void WinInetDownloads::End(UINT_PTR id, bool report) {
    const auto found = under_.find(id);
    if (found == under_.end()) return;
    std::unique_ptr<Under> under = std::move(found->second);
    under_.erase(found);
    if (window_ != nullptr) ::KillTimer(window_, id);
    under->Close();
    if (report) under->done(std::move(under->outcome));
}

}  // namespace plakaru::platform::win32
