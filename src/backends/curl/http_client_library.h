#pragma once
// The HTTP client as a library of its own, `plakaru-http-client.so`, which the program opens
// with its first request: libcurl and the libraries it brings (TLS, LDAP, RTMP, SSH, Kerberos)
// take about 5 ms to load and relocate, which would otherwise come before the program's first
// window. The library has one entry, looked up by its name; it names no libcurl type.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/downloads.h"
#include "platform/event_loop.h"
#include "platform/hidden_browsers.h"
#include "platform/internet_client.h"

namespace plakaru::platform::curl {

// The cookies the program's browsers hold now, as Netscape cookie-file lines.
using CookieLines = std::function<std::vector<std::string>()>;

// The Internet client and the picture downloads on libcurl (curl_internet_client.h,
// curl_downloads.h), each with the browsers' cookies.
class HttpClientLibrary {
public:
    virtual std::unique_ptr<InternetClient> MakeInternetClient(EventLoop& events, CookieLines cookies) = 0;
    virtual std::unique_ptr<Downloads> MakeDownloads(Timers& timers, CookieLines cookies) = 0;

protected:
    ~HttpClientLibrary() = default;
};

// The client of this build (curl_http_client.cpp), which the library's entry gives.
HttpClientLibrary& CurlHttpClient();

// The entry's name and type: a function giving the library, which lives as long as the library.
inline constexpr char kHttpClientLibraryEntry[] = "plakaru_http_client_library";
using HttpClientLibraryEntry = HttpClientLibrary& (*)();

}  // namespace plakaru::platform::curl
