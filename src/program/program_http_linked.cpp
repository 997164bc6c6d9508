// The HTTP client linked in, for runs of the program's root inside tests.

#include "program/program_http_client.h"

namespace plakaru::program {
namespace {

class LinkedHttpClient final : public HttpClientSource {
public:
    platform::curl::HttpClientLibrary& Library() override { return platform::curl::CurlHttpClient(); }
};

}  // namespace

std::unique_ptr<HttpClientSource> ProgramHttpClient() {
    return std::make_unique<LinkedHttpClient>();
}

}  // namespace plakaru::program
