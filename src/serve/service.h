#pragma once
// The picture service's rules, over the maker and an HTTP server port: the addresses, the
// answers and their caching headers, the disk cache, identical requests merged into one render,
// the bounded queue, the metrics and the drain at the end.
//
// Threads: QuickAnswer is called on the HTTP server's threads, many at once, also while the
// event loop is busy; everything else runs on the loop's thread. What they share is the site
// (written by the loop under a lock that QuickAnswer reads it under), the cache (its own lock),
// the metrics' atomic counts and the drain's flag; the renders, their waiters and the maker are
// the loop's alone.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <variant>
#include <vector>

#include "maker/maker.h"
#include "platform/digest.h"
#include "platform/event_loop.h"
#include "platform/http_server.h"
#include "serve/metrics.h"
#include "serve/picture_address.h"
#include "serve/picture_cache.h"
#include "serve/request_route.h"
#include "serve/site_state.h"

namespace plakaru::serve {

struct ServiceSettings {
    int pages = 4;           // K hidden pages
    std::size_t queue = 32;  // N renders waiting for a page beyond the K being made
    std::chrono::seconds maxAge{86'400};
    // From a request's arrival to its picture; past it the request is answered 504 (the render
    // goes on, and its picture is kept for the next request).
    std::chrono::milliseconds renderTimeout{30'000};
};

struct ServiceParts {
    platform::HiddenBrowsers& browsers;
    platform::Timers& timers;
    platform::Downloads& downloads;
    const platform::Digest& digest;
    const platform::Clock& clock;
    PictureCache& cache;
};

class Service {
public:
    Service(ServiceParts parts, ServiceSettings settings);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void SetSite(const SiteState& site);
    void Handle(std::unique_ptr<platform::HttpExchange> exchange);
    // Any thread: the answer to a picture that memory holds, or to a tag that matches (304),
    // exactly as Handle would give it; none for everything else (Handle takes it then).
    [[nodiscard]] std::optional<platform::HttpAnswer> QuickAnswer(const platform::HttpRequest& request);

    // From now on every new request is answered 503 and its connection closed; requests that
    // wait for a render still get their picture. `drained` runs once none waits any more.
    void Drain(std::function<void()> drained);
    // Answers whoever still waits 503, and stops every render.
    void Abandon();
    [[nodiscard]] std::size_t Waiting() const;

    // The entity tag's digest of a picture: its template's address, its lines and the site's
    // version record. On the loop, or with the site's lock held.
    [[nodiscard]] std::string PictureKey(const Text& templateAddress, const PictureRequest& request) const;

private:
    struct Waiter;
    struct Render;
    struct Found {
        const Text* address;  // in the site's catalogue
        std::string key;
    };

    // The answer as it leaves: closing while draining, and counted.
    platform::HttpAnswer Counted(platform::HttpAnswer answer);
    void Answer(platform::HttpExchange& exchange, platform::HttpAnswer answer);
    void Fail(platform::HttpExchange& exchange, int status, const std::string& reason);
    void Templates(platform::HttpExchange& exchange);
    void Health(platform::HttpExchange& exchange);
    void MetricsPage(platform::HttpExchange& exchange);
    // On the loop, or with the site's lock held: the picture's template and key, or why the
    // site has none.
    [[nodiscard]] std::variant<RequestFault, Found> Lookup(const PictureRequest& request) const;
    // 304 when the request names the picture's tag.
    [[nodiscard]] std::optional<platform::HttpAnswer> NotModified(const platform::HttpRequest& request,
                                                                  PictureKind kind,
                                                                  const std::string& key) const;
    void Picture(std::unique_ptr<platform::HttpExchange> exchange, PictureKind kind,
                 const PictureRequest& request);
    void Wait(std::unique_ptr<platform::HttpExchange> exchange, PictureKind kind,
              const PictureRequest& request, const std::string& key, const Text& templateAddress);
    [[nodiscard]] platform::HttpAnswer PictureAnswer(PictureKind kind, const PictureRequest& request,
                                                     const std::string& key, const Bytes& picture) const;
    void OnResult(const maker::Result& result);
    void TimedOut(const std::string& key, const Waiter* waiter);
    void CheckDrained();
    [[nodiscard]] std::string EntityTag(const std::string& key) const { return "\"" + key + "\""; }
    [[nodiscard]] std::size_t PagesBusy() const;

    ServiceParts parts_;
    ServiceSettings settings_;
    // Written on the loop with the lock held exclusively; read by QuickAnswer with it shared,
    // and by the loop without it (no other thread writes).
    mutable std::shared_mutex siteMutex_;
    SiteState site_;
    Metrics metrics_;
    std::unique_ptr<maker::Maker> maker_;
    std::map<std::string, std::unique_ptr<Render>> renders_;  // by key, while under way
    std::map<std::size_t, std::string> jobs_;                 // maker job -> key
    std::atomic<bool> draining_{false};
    std::function<void()> drained_;
};

}  // namespace plakaru::serve
