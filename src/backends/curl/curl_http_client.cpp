#include "backends/curl/curl_downloads.h"
#include "backends/curl/curl_internet_client.h"
#include "backends/curl/http_client_library.h"

namespace plakaru::platform::curl {
namespace {

class CurlHttpClientLibrary final : public HttpClientLibrary {
public:
    std::unique_ptr<InternetClient> MakeInternetClient(EventLoop& events, CookieLines cookies) override {
        return std::make_unique<CurlInternetClient>(events, InternetClientOptions{}, std::move(cookies));
    }
    std::unique_ptr<Downloads> MakeDownloads(Timers& timers, CookieLines cookies) override {
        return std::make_unique<CurlDownloads>(timers, InternetClientOptions{}, std::move(cookies));
    }
};

}  // namespace

HttpClientLibrary& CurlHttpClient() {
    static CurlHttpClientLibrary library;  // holds no state
    return library;
}

}  // namespace plakaru::platform::curl
