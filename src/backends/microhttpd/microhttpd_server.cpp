#include "backends/microhttpd/microhttpd_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

namespace plakaru::platform::microhttpd {

// Lives from the request's first line to the end of its answer (MHD's completion notice). The
// exchange handed to the loop shares it, so an answer given after the client went is dropped.
struct MicrohttpdServer::Request {
    MicrohttpdServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    // Written by the daemon's thread until the request is parked; read by the loop after it.
    HttpRequest request;
    // The daemon's thread's own (a connection stays on the thread that accepted it).
    bool started = false;  // the access handler has seen the head
    bool parked = false;   // the loop has it
    // The answer crosses from the loop to the daemon's thread; the end of the request, or of the
    // server, crosses the other way. Both under this lock.
    std::mutex mutex;
    std::optional<HttpAnswer> answer;
    bool finished = false;  // over on the wire, or the server ended: answers go nowhere
};

namespace {

using RequestState = MicrohttpdServer::Request;

std::shared_ptr<RequestState>& Holder(void** state) {
    return *static_cast<std::shared_ptr<RequestState>*>(*state);
}

MHD_Result CollectHeader(void* target, MHD_ValueKind, const char* name, const char* value) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static_cast<HttpRequest*>(target)->headers.emplace_back(std::move(lower), value != nullptr ? value : "");
    return MHD_YES;
}

void FreeBody(void* body) {
    delete static_cast<std::string*>(body);
}

// The answer's body goes to the daemon as it is, without a copy; the daemon frees it.
MHD_Result Queue(MHD_Connection* connection, HttpAnswer& answer) {
    auto* body = new std::string(std::move(answer.body));
    MHD_Response* response =
        MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(), FreeBody, body);
    if (response == nullptr) {
        delete body;
        return MHD_NO;
    }
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    if (answer.close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned int>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

// Every callback runs on the daemon's thread that holds the connection.
struct Callbacks {
    // The request target as sent, before MHD reads the headers: the path keeps its escapes.
    static void* Started(void* server, const char* uri, MHD_Connection* connection) {
        auto request = std::make_shared<RequestState>();
        request->server = static_cast<MicrohttpdServer*>(server);
        request->connection = connection;
        const std::string_view target(uri != nullptr ? uri : "");
        request->request.targetLength = target.size();
        request->request.path = std::string(target.substr(0, target.find('?')));
        return new std::shared_ptr<RequestState>(std::move(request));
    }

    static void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
        if (*state == nullptr) return;
        {
            const std::lock_guard lock(Holder(state)->mutex);
            Holder(state)->finished = true;
        }
        delete static_cast<std::shared_ptr<RequestState>*>(*state);
        *state = nullptr;
    }

    // MHD would decode the path before handing it on; the core reads its escapes itself.
    static size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    static MHD_Result Access(void*, MHD_Connection* connection, const char*, const char* method, const char*,
                             const char* data, size_t* size, void** state) {
        if (*state == nullptr) return MHD_NO;
        const std::shared_ptr<RequestState> request = Holder(state);
        if (!request->started) {
            request->started = true;
            request->request.method = method;
            MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &request->request);
            return MHD_YES;
        }
        if (*size > 0) {
            Collect(*request, data, *size);
            *size = 0;
            return MHD_YES;
        }
        if (!request->parked) {
            const auto& quick = request->server->handlers_.quick;
            if (quick) {
                if (std::optional<HttpAnswer> answer = quick(request->request))
                    return Queue(connection, *answer);
            }
            request->parked = true;
            return request->server->Park(request) ? MHD_YES : MHD_NO;
        }
        // Resumed: the loop has answered, or the server is ending and the connection closes.
        std::optional<HttpAnswer> answer;
        {
            const std::lock_guard lock(request->mutex);
            answer = std::move(request->answer);
            request->answer.reset();
        }
        return answer ? Queue(connection, *answer) : MHD_NO;
    }

    // On the loop: the answer is there; the connection goes back to its thread.
    static void Answered(const std::shared_ptr<RequestState>& request) { request->server->Unpark(request); }

    static void Collect(RequestState& request, const char* data, size_t size) {
        std::string& body = request.request.body;
        if (request.request.bodyTooLarge || body.size() + size > request.server->limits_.bodyBytes) {
            request.request.bodyTooLarge = true;
            body.clear();
        } else {
            body.append(data, size);
        }
    }
};

namespace {

class Exchange final : public HttpExchange {
public:
    explicit Exchange(std::shared_ptr<RequestState> request) : request_(std::move(request)) {}
    ~Exchange() override {
        if (!answered_) {
            HttpAnswer answer;
            answer.status = 503;
            answer.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
            answer.body = "{\"error\":\"no answer was given\"}\n";
            Exchange::Answer(std::move(answer));
        }
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    [[nodiscard]] const HttpRequest& Request() const override { return request_->request; }
    void Answer(HttpAnswer answer) override {
        if (answered_) return;
        answered_ = true;
        {
            const std::lock_guard lock(request_->mutex);
            if (request_->finished) return;
            request_->answer = std::move(answer);
        }
        Callbacks::Answered(request_);
    }

private:
    std::shared_ptr<RequestState> request_;
    bool answered_ = false;
};

}  // namespace

void MicrohttpdServer::DaemonCloser::operator()(MHD_Daemon* daemon) const {
    MHD_stop_daemon(daemon);
}

MicrohttpdServer::OwnedFd::~OwnedFd() {
    Reset(-1);
}

void MicrohttpdServer::OwnedFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

MicrohttpdServer::MicrohttpdServer(unsigned threads) : threads_(std::max(threads, 1u)) {}

MicrohttpdServer::~MicrohttpdServer() {
    Close();
}

void MicrohttpdServer::Close() {
    if (!daemon_) return;
    // The daemon must not stop while a connection is suspended: every parked one is resumed
    // first, with no answer, and closes.
    std::unordered_set<std::shared_ptr<Request>> parked;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        parked.swap(parked_);
        waiting_.clear();
    }
    for (const auto& request : parked) {
        {
            const std::lock_guard lock(request->mutex);
            request->finished = true;
            request->answer.reset();
        }
        MHD_resume_connection(request->connection);
    }
    daemon_.reset();
}

bool MicrohttpdServer::Listen(const ListenAddress& address, const HttpLimits& limits, HttpHandlers handlers,
                              std::string& problem) {
    handlers_ = std::move(handlers);
    limits_ = limits;
    sockaddr_storage socketAddress{};
    unsigned int flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (address.host.find(':') != std::string::npos) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&socketAddress);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(address.port));
        if (::inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) != 1) {
            problem = "not a numeric IPv6 address";
            return false;
        }
        flags |= MHD_USE_IPv6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&socketAddress);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(address.port));
        if (::inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) != 1) {
            problem = "not a numeric IPv4 address";
            return false;
        }
    }
    wake_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake_.get() < 0) {
        problem = std::strerror(errno);
        return false;
    }
    // Each thread takes its share of the connection limit, so there are never more threads.
    const auto threads = static_cast<unsigned int>(
        std::min<std::size_t>(threads_, std::max<std::size_t>(limits.connections, 1)));
    // The memory pool of a connection holds its head as it is read, and then the answer's head:
    // a request head that does not fit is answered by the daemon itself (414, 431).
    const std::size_t pool = limits.headBytes + 2 * 1024;
    daemon_.reset(
        MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::Access, this, MHD_OPTION_SOCK_ADDR,
                         &socketAddress, MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT,
                         static_cast<unsigned int>(limits.connections), MHD_OPTION_CONNECTION_TIMEOUT,
                         static_cast<unsigned int>(limits.idle.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                         pool, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::Started, this,
                         MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::Completed, this,
                         MHD_OPTION_UNESCAPE_CALLBACK, &Callbacks::KeepEscapes, this, MHD_OPTION_END));
    if (!daemon_) {
        problem = std::strerror(errno);
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : 0;
    return true;
}

void MicrohttpdServer::StopListening() {
    if (!daemon_ || listening_.get() >= 0) return;
    // The daemon's threads no longer watch the socket, but its descriptor must stay theirs until
    // the daemon has stopped (a closed number could be reused under them): shut down, it takes no
    // one, and clients that knock are refused; it closes after the daemon.
    const MHD_socket socket = MHD_quiesce_daemon(daemon_.get());
    if (socket == MHD_INVALID_SOCKET) return;
    ::shutdown(socket, SHUT_RDWR);
    listening_.Reset(socket);
}

std::size_t MicrohttpdServer::OpenConnections() const {
    if (!daemon_) return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    return info != nullptr ? info->num_connections : 0;
}

bool MicrohttpdServer::Park(const std::shared_ptr<Request>& request) {
    bool first = false;
    {
        const std::lock_guard lock(mutex_);
        if (ending_) return false;
        MHD_suspend_connection(request->connection);
        parked_.insert(request);
        first = waiting_.empty();
        waiting_.push_back(request);
    }
    // The loop's next Run takes the whole queue: one wake for each time it fills from empty.
    if (first) Wake();
    return true;
}

void MicrohttpdServer::Unpark(const std::shared_ptr<Request>& request) {
    {
        const std::lock_guard lock(mutex_);
        parked_.erase(request);
    }
    MHD_resume_connection(request->connection);
}

void MicrohttpdServer::Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

void MicrohttpdServer::Run() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wake_.get(), &count, sizeof count);
    std::vector<std::shared_ptr<Request>> waiting;
    {
        const std::lock_guard lock(mutex_);
        waiting.swap(waiting_);
    }
    for (auto& request : waiting) {
        auto exchange = std::make_unique<Exchange>(std::move(request));
        if (handlers_.handler) handlers_.handler(std::move(exchange));
    }
}

}  // namespace plakaru::platform::microhttpd
