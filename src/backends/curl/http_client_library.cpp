// The entry of the HTTP client's library: the one symbol the program looks up in it.

#include "backends/curl/http_client_library.h"

extern "C" __attribute__((visibility("default"))) plakaru::platform::curl::HttpClientLibrary&
plakaru_http_client_library() {
    return plakaru::platform::curl::CurlHttpClient();
}
