#pragma once
// The picture service's rules, over the maker and an HTTP server port: the addresses, the
// answers and their caching headers, the disk cache, identical requests merged into one render,
// the bounded queue, the metrics and the drain at the end. Everything runs on the event loop's
// thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "maker/maker.h"
#include "platform/digest.h"
#include "platform/event_loop.h"
#include "platform/http_server.h"
#include "serve/metrics.h"
#include "serve/picture_address.h"
#include "serve/picture_cache.h"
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

    // From now on every new request is answered 503 and its connection closed; requests that
    // wait for a render still get their picture. `drained` runs once none waits any more.
    void Drain(std::function<void()> drained);
    // Answers whoever still waits 503, and stops every render.
    void Abandon();
    [[nodiscard]] std::size_t Waiting() const;

    // The entity tag's digest of a picture: its template's address, its lines and the site's
    // version record.
    [[nodiscard]] std::string PictureKey(const Text& templateAddress, const PictureRequest& request) const;

private:
    enum class Kind { Get, Head, Post };
    struct Waiter;
    struct Render;

    void Answer(platform::HttpExchange& exchange, platform::HttpAnswer answer);
    void Fail(platform::HttpExchange& exchange, int status, const std::string& reason);
    void Route(std::unique_ptr<platform::HttpExchange> exchange);
    void Templates(platform::HttpExchange& exchange);
    void Health(platform::HttpExchange& exchange);
    void MetricsPage(platform::HttpExchange& exchange);
    void Posted(std::unique_ptr<platform::HttpExchange> exchange);
    void Picture(std::unique_ptr<platform::HttpExchange> exchange, Kind kind, const PictureRequest& request);
    void Wait(std::unique_ptr<platform::HttpExchange> exchange, Kind kind, const PictureRequest& request,
              const std::string& key, const Text& templateAddress);
    void Deliver(platform::HttpExchange& exchange, Kind kind, const PictureRequest& request,
                 const std::string& key, const Bytes& picture);
    void OnResult(const maker::Result& result);
    void TimedOut(const std::string& key, const Waiter* waiter);
    void CheckDrained();
    [[nodiscard]] std::string EntityTag(const std::string& key) const { return "\"" + key + "\""; }
    [[nodiscard]] std::size_t PagesBusy() const;

    ServiceParts parts_;
    ServiceSettings settings_;
    SiteState site_;
    Metrics metrics_;
    std::unique_ptr<maker::Maker> maker_;
    std::map<std::string, std::unique_ptr<Render>> renders_;  // by key, while under way
    std::map<std::size_t, std::string> jobs_;                 // maker job -> key
    bool draining_ = false;
    std::function<void()> drained_;
};

}  // namespace plakaru::serve
