// The Windows test programs have no https site: no TLS library is built for the cross compiler
// here, and WinINet checks certificates against the system's own store only, which a test must
// not change. The https rows of the shared cases say so and skip.

#include "loopback_server.h"

namespace plakaru::testing {

std::unique_ptr<HttpsSite> StartHttpsSite(std::string, SiteCertificate) {
    return nullptr;
}

std::string TestAuthorityFile() {
    return {};
}

}  // namespace plakaru::testing
