// The program's HTTP client: the library in the program's own plugin folder, opened with the
// first request.

#include <dlfcn.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "backends/qt/web_engine_plugin.h"
#include "program/program_http_client.h"

namespace plakaru::program {
namespace {

class HttpClientPlugin final : public HttpClientSource {
public:
    // The library stays loaded until the process ends: libcurl's TLS libraries keep exit
    // handlers of their own.
    ~HttpClientPlugin() override = default;

    platform::curl::HttpClientLibrary& Library() override {
        if (library_ != nullptr) return *library_;
        const QByteArray file = QDir(platform::qt::WebEnginePlugin::ProgramFolder())
                                    .filePath(QStringLiteral(PLAKARU_HTTP_CLIENT_FILE))
                                    .toLocal8Bit();
        void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        const auto entry = handle ? reinterpret_cast<platform::curl::HttpClientLibraryEntry>(
                                        dlsym(handle, platform::curl::kHttpClientLibraryEntry))
                                  : nullptr;
        if (entry == nullptr) {
            const char* reason = dlerror();
            std::fprintf(stderr, "plakaru: cannot open the HTTP client: %s\n",
                         reason ? reason : file.constData());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        library_ = &entry();
        return *library_;
    }

private:
    platform::curl::HttpClientLibrary* library_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpClientSource> ProgramHttpClient() {
    return std::make_unique<HttpClientPlugin>();
}

}  // namespace plakaru::program
