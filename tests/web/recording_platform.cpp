/*
 * Plays the server's part from a ClientScript and logs each client call as one line of text. Open,
 * Connect and OpenRequest hand out the fixed handles 1, 2 and 3, or 0 where the script wants a
 * failure. ReadFile keeps a read count and a position in the body, so one client serves its body
 * once, front to back. Calls are logged whether they succeed or fail.
 */
#include "recording_platform.h"

#include <algorithm>
#include <cstring>

namespace plakaru::web::testing {
namespace {

std::string Join(std::initializer_list<std::string> parts) {
    std::string line;
    // An empty part still gets its bar, as in "|1||0" for an empty proxy list. Only a leading
    // empty part would lose it, and callers put the call's name first.
    for (const std::string& part : parts) line += (line.empty() ? "" : "|") + part;
    return line;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

}  // namespace

platform::InternetHandle RecordingInternetClient::Open(const Text& agent, platform::AccessType access,
                                                       const Text& proxyList, std::uint32_t flags) {
    log_.push_back(
        Join({"Open", agent.str(), Number(static_cast<int>(access)), proxyList.str(), Number(flags)}));
    return script_.openFails ? 0 : 1;
}

platform::InternetHandle RecordingInternetClient::Connect(platform::InternetHandle internet, const Text& host,
                                                          int port) {
    log_.push_back(Join({"Connect", Number(internet), host.str(), std::to_string(port)}));
    return script_.connectFails ? 0 : 2;
}

platform::InternetHandle RecordingInternetClient::OpenRequest(platform::InternetHandle connection,
                                                              const Text& method, const Text& path,
                                                              const Text& version, std::uint32_t flags) {
    log_.push_back(
        Join({"OpenRequest", Number(connection), method.str(), path.str(), version.str(), Number(flags)}));
    return script_.requestFails ? 0 : 3;
}

bool RecordingInternetClient::SetOption(platform::InternetHandle request, platform::InternetOption option,
                                        std::uint32_t value) {
    log_.push_back(Join({"SetOption", Number(request), Number(static_cast<int>(option)), Number(value)}));
    return false;  // the routine ignores the outcome
}

bool RecordingInternetClient::SendRequest(platform::InternetHandle request, const Text& headers,
                                          const Bytes& body) {
    log_.push_back(Join({"Send", Number(request)}));
    // The send takes its time even when it fails.
    if (clock_ != nullptr) clock_->Advance(script_.sendCost);
    sentHeaders_ = headers.str();
    sentBody_ = body.raw();
    return !script_.sendFails;
}

bool RecordingInternetClient::ReadFile(platform::InternetHandle request, char* buffer, std::size_t capacity,
                                       std::size_t& read) {
    // Counted before the comparison below, so the first read is number 1 and a failingRead of 0
    // matches none.
    ++reads_;
    read = 0;
    if (clock_ != nullptr) clock_->Advance(script_.readCost);
    // Comes before the read is logged, so "Events" precedes its "Read" line.
    if (passesInsideReads != nullptr) passesInsideReads->ProcessPendingEvents();
    const bool fails = script_.sendFails || reads_ == script_.failingRead;
    if (!fails) {
        // At the end of the body this gives 0 with a result of true, which is how the end differs
        // from a failure.
        read = std::min(capacity, script_.body.size() - served_);
        std::memcpy(buffer, script_.body.data() + served_, read);
        served_ += read;
    }
    log_.push_back(Join({"Read", Number(request), Number(capacity), fails ? "failed" : Number(read)}));
    return !fails;
}

bool RecordingInternetClient::QueryRawHeaders(platform::InternetHandle request, char* buffer,
                                              std::size_t capacity) {
    log_.push_back(Join({"QueryRawHeaders", Number(request), Number(capacity)}));
    // The terminating zero byte needs room too: 1023 characters fit a capacity of 1024, 1024 do
    // not. On failure the buffer stays untouched.
    if (script_.rawHeaders.size() + 1 > capacity) return false;
    std::memcpy(buffer, script_.rawHeaders.c_str(), script_.rawHeaders.size() + 1);
    return true;
}

void RecordingInternetClient::CloseHandle(platform::InternetHandle handle) {
    log_.push_back(Join({"Close", Number(handle)}));
}

}  // namespace plakaru::web::testing
