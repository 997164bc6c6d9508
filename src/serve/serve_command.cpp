#include "serve/serve_command.h"

#include <cstdio>

#include "app/settings_file.h"
#include "platform/gbk_codec.h"
#include "serve/picture_cache.h"
#include "serve/serve_options.h"
#include "serve/service.h"
#include "serve/site_state.h"

namespace plakaru::serve {

namespace {

using namespace std::chrono_literals;

// Requests still waiting this long after SIGTERM are answered 503; answers already given have
// a moment more to reach their clients.
constexpr auto kDrainLimit = 5s;
constexpr auto kFlushLimit = 1s;
constexpr auto kFlushLook = 20ms;

void Complain(const std::string& message) {
    std::fprintf(stderr, "plakaru-serve: %s\n", message.c_str());
}

// A bad settings file, as the program would say it, on standard error.
class ConsoleMessages final : public platform::MessageBoxes {
public:
    void Show(const Text& text, const Text& title) override {
        std::string message = platform::GbkToUtf8(title.view()) + ": " + platform::GbkToUtf8(text.view());
        for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at))
            message.erase(at, 1);
        Complain(message);
    }
};

std::string Origin(const platform::ListenAddress& address, int port) {
    const bool v6 = address.host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
}

// The end: SIGTERM stops new connections, the service answers what waits, then the loop ends
// once the connections have gone (or after the limits).
class Shutdown {
public:
    Shutdown(make::CommandPlatform& command, platform::HttpServer& http, Service& service)
        : command_(command), http_(http), service_(service) {}

    void Begin() {
        if (begun_) return;
        begun_ = true;
        http_.StopListening();
        limit_ = command_.Timers().Start(kDrainLimit, [this] {
            service_.Abandon();
            Flush();
        });
        service_.Drain([this] { Flush(); });
    }

private:
    void Flush() {
        if (flushing_) return;
        flushing_ = true;
        limit_ = command_.Timers().Start(kFlushLimit, [this] { command_.Stop(); });
        Look();
    }
    void Look() {
        if (http_.OpenConnections() == 0) {
            command_.Stop();
            return;
        }
        look_ = command_.Timers().Start(kFlushLook, [this] { Look(); });
    }

    make::CommandPlatform& command_;
    platform::HttpServer& http_;
    Service& service_;
    bool begun_ = false;
    bool flushing_ = false;
    std::unique_ptr<platform::Timer> limit_;
    std::unique_ptr<platform::Timer> look_;
};

}  // namespace

int RunServe(const std::vector<std::string>& arguments, const ServeEnvironment& environment,
             const ServePlatformMaker& makePlatform) {
    const auto parsed = ParseServeOptions(arguments);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        Complain(*problem);
        std::fputs("Try plakaru-serve --help.\n", stderr);
        return kStatusBadInput;
    }
    const ServeOptions& options = std::get<ServeOptions>(parsed);
    if (options.help) {
        std::fputs(ServeUsage().data(), stdout);
        return kStatusStopped;
    }
    ConsoleMessages console;
    const Settings settings =
        environment.findSettingsFile
            ? app::SettingsForRun(environment.compiled, environment.findSettingsFile(), console)
            : environment.compiled;

    const std::unique_ptr<ServePlatform> platform = makePlatform();
    make::CommandPlatform& command = platform->Command();
    const std::string folder = options.cacheFolder.value_or(environment.defaultCacheFolder);
    PictureCache cache(command.Files(), platform->Digest(), command.Folder(folder), options.cacheBytes);
    if (folder.empty() || !cache.Open()) {
        Complain("cannot make the cache folder " + (folder.empty() ? std::string("(none given)") : folder));
        return kStatusFailed;
    }
    const platform::SteadyClock clock;
    ServiceSettings serviceSettings;
    serviceSettings.pages = options.jobs;
    serviceSettings.queue = options.queue;
    serviceSettings.maxAge = options.maxAge;
    serviceSettings.renderTimeout = options.timeout;
    Service service(
        {command.Browsers(), command.Timers(), command.Downloads(), platform->Digest(), clock, cache},
        serviceSettings);
    SiteWatch site(command.Internet(), command.Events(), command.Timers(), settings, options.refresh,
                   [&service](const SiteState& state) {
                       service.SetSite(state);
                       if (!state.problem.empty()) Complain(state.problem);
                   });

    std::string problem;
    platform::HttpServer& http = platform->Http();
    platform::HttpHandlers handlers;
    handlers.quick = [&service](const platform::HttpRequest& request) {
        return service.QuickAnswer(request);
    };
    handlers.handler = [&service](std::unique_ptr<platform::HttpExchange> exchange) {
        service.Handle(std::move(exchange));
    };
    if (!http.Listen(options.listen, platform::HttpLimits{}, std::move(handlers), problem)) {
        Complain("cannot listen on " + options.listen.host + ":" + std::to_string(options.listen.port) +
                 ": " + problem);
        return kStatusFailed;
    }
    if (!IsLoopback(options.listen.host))
        Complain("listening on " + options.listen.host + ", not only on this machine's loopback interface");
    std::printf("plakaru-serve: listening on %s/\n", Origin(options.listen, http.Port()).c_str());
    std::fflush(stdout);

    Shutdown shutdown(command, http, service);
    // The first read runs from the loop, so that a SIGTERM during it is heard.
    const std::unique_ptr<platform::Timer> firstRead =
        command.Timers().Start(0ms, [&site] { site.ReadNow(); });
    command.RunUntilStopped([&shutdown] { shutdown.Begin(); });
    service.Abandon();
    // The server's threads reach the service: they end before it does.
    http.Close();
    command.LetPagesGo();
    return kStatusStopped;
}

}  // namespace plakaru::serve
