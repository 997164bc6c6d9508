// The request routine's cases (internet_client_cases.cpp) run on the libcurl client.

#include "backends/curl/curl_internet_client.h"

#include "internet_client_cases.h"
#include "loopback_server.h"

namespace plakaru::testing {

ClientKind ClientUnderTest() {
    return ClientKind::Curl;
}

std::unique_ptr<platform::InternetClient> MakeClientUnderTest(
    platform::EventLoop& events, std::optional<std::chrono::milliseconds> timeout) {
    return std::make_unique<platform::curl::CurlInternetClient>(
        events, platform::InternetClientOptions{.timeoutOverride = timeout},
        platform::curl::BrowserCookieLines{}, TestAuthorityFile());
}

}  // namespace plakaru::testing
