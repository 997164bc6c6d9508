#pragma once
// The HTTP client of the program's run, chosen when the program is linked: the program opens the
// HTTP client's library with its first request (plakaru_program_http_plugin); the end-to-end
// tests that run the program's root link the client in (plakaru_program_http_linked). Until the
// first request or download, neither libcurl nor any library it brings is loaded.

#include <memory>

#include "backends/curl/http_client_library.h"

namespace plakaru::program {

class HttpClientSource {
public:
    virtual ~HttpClientSource() = default;
    // The client's library, opened the first time.
    virtual platform::curl::HttpClientLibrary& Library() = 0;
};

std::unique_ptr<HttpClientSource> ProgramHttpClient();

// The Internet client of `source`, made at its first call.
class OpenedInternetClient final : public platform::InternetClient {
public:
    OpenedInternetClient(HttpClientSource& source, platform::EventLoop& events,
                         platform::curl::CookieLines cookies)
        : source_(source), events_(events), cookies_(std::move(cookies)) {}

    platform::InternetHandle Open(const Text& agent, platform::AccessType access, const Text& proxyList,
                                  std::uint32_t flags) override {
        return Client().Open(agent, access, proxyList, flags);
    }
    platform::InternetHandle Connect(platform::InternetHandle internet, const Text& host, int port) override {
        return Client().Connect(internet, host, port);
    }
    platform::InternetHandle OpenRequest(platform::InternetHandle connection, const Text& method,
                                         const Text& path, const Text& version,
                                         std::uint32_t flags) override {
        return Client().OpenRequest(connection, method, path, version, flags);
    }
    bool SetOption(platform::InternetHandle request, platform::InternetOption option,
                   std::uint32_t value) override {
        return Client().SetOption(request, option, value);
    }
    bool SendRequest(platform::InternetHandle request, const Text& headers, const Bytes& body) override {
        return Client().SendRequest(request, headers, body);
    }
    bool ReadFile(platform::InternetHandle request, char* buffer, std::size_t capacity,
                  std::size_t& read) override {
        return Client().ReadFile(request, buffer, capacity, read);
    }
    bool QueryRawHeaders(platform::InternetHandle request, char* buffer, std::size_t capacity) override {
        return Client().QueryRawHeaders(request, buffer, capacity);
    }
    void CloseHandle(platform::InternetHandle handle) override {
        if (client_) client_->CloseHandle(handle);  // no handle exists before the first call
    }

private:
    platform::InternetClient& Client() {
        if (!client_) client_ = source_.Library().MakeInternetClient(events_, cookies_);
        return *client_;
    }

    HttpClientSource& source_;
    platform::EventLoop& events_;
    platform::curl::CookieLines cookies_;
    std::unique_ptr<platform::InternetClient> client_;
};

// The picture downloads of `source`, made when the first one starts.
class OpenedDownloads final : public platform::Downloads {
public:
    OpenedDownloads(HttpClientSource& source, platform::Timers& timers, platform::curl::CookieLines cookies)
        : source_(source), timers_(timers), cookies_(std::move(cookies)) {}

    std::unique_ptr<platform::Download> Start(const platform::DownloadRequest& request, Done done) override {
        if (!downloads_) downloads_ = source_.Library().MakeDownloads(timers_, cookies_);
        return downloads_->Start(request, std::move(done));
    }

private:
    HttpClientSource& source_;
    platform::Timers& timers_;
    platform::curl::CookieLines cookies_;
    std::unique_ptr<platform::Downloads> downloads_;
};

}  // namespace plakaru::program
