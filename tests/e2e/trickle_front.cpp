/*
 * A loopback HTTP server between the program and the demo site, which answers a request in one of
 * two ways. Picture downloads, told by path and agent, are counted and get a reply that trickles
 * out without asking the site. Other requests are fetched from the site with libcurl, and the
 * site's address in the body is replaced by the front's own, so that links lead back here.
 */
#include "trickle_front.h"

#include <curl/curl.h>

#include <chrono>
#include <string_view>

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

// The picture downloads name this agent; the browser pages do not.
constexpr std::string_view kDownloadAgent = "MSIE 6.0";

size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The search resumes after the inserted text. With port 4000 replaced by 40001, the new address
// contains the old one, and resuming at its start would never end.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// For "GET /a HTTP/1.1" the path starts at 4 and the next space is at 6, which gives "/a".
std::string PathOf(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// The value of a request's header line, or empty.
std::string HeaderOf(const std::string& request, std::string_view name) {
    // The leading line break ties the name to the start of a line, so "Cookie" is not found inside
    // "Set-Cookie". Case must match, and the first such line wins.
    const std::string line = "\r\n" + std::string(name) + ": ";
    const std::size_t at = request.find(line);
    if (at == std::string::npos) return {};
    const std::size_t start = at + line.size();
    return request.substr(start, request.find("\r\n", start) - start);
}

}  // namespace

TrickleFront::TrickleFront(const SiteProcess& site)
    : site_(site), server_([this](const std::string& request, int) { return Answer(request); }) {
    // Known only once server_ is built, although the handler given to server_ reads it when
    // rewriting bodies.
    port_ = server_.port();
}

Reply TrickleFront::Answer(const std::string& request) {
    const std::string path = PathOf(request);
    if (path.starts_with("/render/") && request.find(kDownloadAgent) != std::string::npos) {
        ++trickling_;
        // The declared length equals the number of seconds: one byte goes out with the headers and
        // the rest follow one per interval.
        Reply reply("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                    std::to_string(kTrickleSeconds) + "\r\n\r\n\xFF");
        reply.repeat = "x";
        reply.interval = 1s;
        return reply;
    }
    // Passed on with the page's cookies, and the site's answer with the cookies it sets.
    CURL* curl = curl_easy_init();
    const std::string address = "http://" + site_.hostAndPort() + path;
    const std::string cookie = HeaderOf(request, "Cookie");
    std::string body;
    std::string head;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &head);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (!cookie.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
    const CURLcode result = curl_easy_perform(curl);
    long status = 502;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // Copied before the cleanup below, because libcurl owns the string behind type.
    std::string extra = type != nullptr ? "Content-Type: " + std::string(type) + "\r\n" : "";
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) return Reply(HttpResponse("502 Bad Gateway", ""));
    const std::string setCookie = HeaderOf(head, "Set-Cookie");
    if (!setCookie.empty()) extra += "Set-Cookie: " + setCookie + "\r\n";
    Replace(body, site_.hostAndPort(), "127.0.0.1:" + std::to_string(port_.load()));
    return Reply(HttpResponse(std::to_string(status) + " Passed", body, extra));
}

}  // namespace plakaru::testing
