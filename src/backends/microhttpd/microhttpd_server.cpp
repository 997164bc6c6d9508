#include "backends/microhttpd/microhttpd_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace plakaru::platform::microhttpd {

// Lives from the request's first line to the end of its answer (MHD's completion notice). The
// exchange handed to the core shares it, so an answer given after the client went is dropped.
struct MicrohttpdServer::Request {
    MicrohttpdServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    HttpRequest request;
    bool started = false;     // the access handler has seen the head
    bool handedOver = false;  // the core has the exchange
    bool suspended = false;
    bool finished = false;  // the request is over on the wire; answers go nowhere
    std::optional<HttpAnswer> answer;
};

namespace {

using RequestState = MicrohttpdServer::Request;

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
        if (request_->finished) return;
        request_->answer = std::move(answer);
        if (request_->suspended) {
            request_->suspended = false;
            MHD_resume_connection(request_->connection);
            request_->server->Resumed();
        }
    }

private:
    std::shared_ptr<MicrohttpdServer::Request> request_;
    bool answered_ = false;
};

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
        Holder(state)->finished = true;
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
            std::string& body = request->request.body;
            if (request->request.bodyTooLarge || body.size() + *size > request->server->limits_.bodyBytes) {
                request->request.bodyTooLarge = true;
                body.clear();
            } else {
                body.append(data, *size);
            }
            *size = 0;
            return MHD_YES;
        }
        if (!request->handedOver) {
            request->handedOver = true;
            request->server->handler_(std::make_unique<Exchange>(request));
        }
        if (request->answer) return Queue(connection, *request->answer);
        request->suspended = true;
        MHD_suspend_connection(connection);
        return MHD_YES;
    }
};

void MicrohttpdServer::DaemonCloser::operator()(MHD_Daemon* daemon) const {
    MHD_stop_daemon(daemon);
}

MicrohttpdServer::MicrohttpdServer() = default;

MicrohttpdServer::~MicrohttpdServer() {
    daemon_.reset();
}

bool MicrohttpdServer::Listen(const ListenAddress& address, const HttpLimits& limits, Handler handler,
                              std::string& problem) {
    handler_ = std::move(handler);
    limits_ = limits;
    sockaddr_storage socketAddress{};
    unsigned int flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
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
    // The memory pool of a connection holds its head as it is read, and then the answer's head:
    // a request head that does not fit is answered by the daemon itself (414, 431).
    const std::size_t pool = limits.headBytes + 2 * 1024;
    daemon_.reset(MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Callbacks::Access, this, MHD_OPTION_SOCK_ADDR, &socketAddress,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(limits.connections),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(limits.idle.count()),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, pool, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::Started, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::Completed, this, MHD_OPTION_UNESCAPE_CALLBACK,
        &Callbacks::KeepEscapes, this, MHD_OPTION_END));
    if (!daemon_) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

int MicrohttpdServer::Port() const {
    if (!daemon_) return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_BIND_PORT);
    return info != nullptr ? info->port : 0;
}

void MicrohttpdServer::StopListening() {
    if (!daemon_ || quiesced_) return;
    quiesced_ = true;
    // Without a thread of its own the daemon no longer looks at the socket: it closes now.
    const MHD_socket socket = MHD_quiesce_daemon(daemon_.get());
    if (socket != MHD_INVALID_SOCKET) ::close(socket);
}

std::size_t MicrohttpdServer::OpenConnections() const {
    if (!daemon_) return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    return info != nullptr ? info->num_connections : 0;
}

int MicrohttpdServer::Descriptor() const {
    if (!daemon_) return -1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_EPOLL_FD);
    return info != nullptr ? info->epoll_fd : -1;
}

void MicrohttpdServer::Run() {
    if (daemon_) MHD_run(daemon_.get());
}

std::optional<std::chrono::milliseconds> MicrohttpdServer::NextTimeout() const {
    MHD_UNSIGNED_LONG_LONG timeout = 0;
    if (!daemon_ || MHD_get_timeout(daemon_.get(), &timeout) != MHD_YES) return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(timeout));
}

}  // namespace plakaru::platform::microhttpd
