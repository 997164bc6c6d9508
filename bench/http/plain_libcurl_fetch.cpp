// The yardstick for plakaru-fetch: about the shortest libcurl program that, like plakaru-fetch,
// keeps the whole body in memory before it writes it to standard output (the body grows with
// realloc, as in libcurl's own in-memory example).
//
//   plain_libcurl_fetch ADDRESS

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Body {
    char* data = nullptr;
    std::size_t size = 0;
};

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t length = size * count;
    auto* grown = static_cast<char*>(std::realloc(body->data, body->size + length));
    if (grown == nullptr) return 0;
    std::memcpy(grown + body->size, data, length);
    body->data = grown;
    body->size += length;
    return length;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: plain_libcurl_fetch ADDRESS\n", stderr);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    Body body;
    curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(easy);
    if (body.size > 0) std::fwrite(body.data, 1, body.size, stdout);
    std::free(body.data);
    curl_easy_cleanup(easy);
    curl_global_cleanup();
    return result == CURLE_OK && body.size > 0 ? 0 : 1;
}
