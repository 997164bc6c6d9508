#include "serve/service.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string_view>

#include "picture/picture_header.h"
#include "platform/gbk_codec.h"
#include "web/url_parts.h"

namespace plakaru::serve {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kJsonType = "application/json";

std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view ContentTypeOf(const Bytes& picture) {
    switch (picture::SniffPictureFormat(picture)) {
        case picture::PictureFormat::Gif:
            return "image/gif";
        case picture::PictureFormat::Jpeg:
            return "image/jpeg";
        case picture::PictureFormat::Png:
            return "image/png";
        case picture::PictureFormat::Unknown:
            break;
    }
    return "application/octet-stream";
}

// If-None-Match: "*" or a list of entity tags, weak ones compared by their opaque part.
bool MatchesAny(std::string_view header, std::string_view tag) {
    std::size_t start = 0;
    while (start <= header.size()) {
        const std::size_t comma = header.find(',', start);
        std::string_view item = header.substr(start, comma == std::string_view::npos ? comma : comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return false;
}

// The HTTP status a failed render is answered with, and its reason.
int StatusOf(maker::Failure failure) {
    return failure == maker::Failure::NoPage ? 503 : 502;
}

std::string Seconds(std::chrono::seconds value) {
    return std::to_string(value.count());
}

}  // namespace

struct Service::Waiter {
    std::unique_ptr<platform::HttpExchange> exchange;
    PictureKind kind = PictureKind::Get;
    PictureRequest request;
    std::unique_ptr<platform::Timer> deadline;
};

struct Service::Render {
    std::vector<std::unique_ptr<Waiter>> waiters;
    std::chrono::steady_clock::time_point started;
};

Service::Service(ServiceParts parts, ServiceSettings settings) : parts_(parts), settings_(settings) {
    maker::Settings makerSettings;
    makerSettings.pages = std::max(settings_.pages, 1);
    makerSettings.bound = settings_.renderTimeout;
    maker_ = std::make_unique<maker::Maker>(
        maker::Services{parts_.browsers, parts_.timers, parts_.downloads}, makerSettings,
        [this](const maker::Result& result) { OnResult(result); }, nullptr);
}

Service::~Service() {
    Abandon();
}

void Service::SetSite(const SiteState& site) {
    SiteState copy = site;
    const std::unique_lock lock(siteMutex_);
    site_ = std::move(copy);
}

std::string Service::PictureKey(const Text& templateAddress, const PictureRequest& request) const {
    // Each part counted, so that no two sets of parts run together into the same bytes.
    std::string input = "plakaru picture 1\n";
    const auto add = [&input](std::string_view part) {
        input += std::to_string(part.size());
        input += ':';
        input += part;
        input += '\n';
    };
    add(templateAddress.view());
    for (const std::string& line : request.lines) add(line);
    add(site_.versionRecord);
    return parts_.digest.Sha256Hex(input);
}

platform::HttpAnswer Service::Counted(platform::HttpAnswer answer) {
    if (draining_) answer.close = true;
    metrics_.Answered(answer.status);
    return answer;
}

void Service::Answer(platform::HttpExchange& exchange, platform::HttpAnswer answer) {
    exchange.Answer(Counted(std::move(answer)));
}

void Service::Fail(platform::HttpExchange& exchange, int status, const std::string& reason) {
    platform::HttpAnswer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", std::string(kJsonType)}, {"Cache-Control", "no-store"}};
    if (status == 503 && !site_.expired) {
        const double mean = metrics_.MeanRenderSeconds();
        answer.headers.emplace_back("Retry-After",
                                    std::to_string(std::max(1L, std::lround(std::ceil(mean)))));
    }
    if (status == 405) answer.headers.emplace_back("Allow", "GET, HEAD, POST");
    answer.body = Dump(Json{{"error", reason}}) + "\n";
    Answer(exchange, std::move(answer));
}

std::optional<platform::HttpAnswer> Service::QuickAnswer(const platform::HttpRequest& request) {
    if (draining_) return std::nullopt;
    const Route route = RouteOf(request);
    const auto* ask = std::get_if<PictureAsk>(&route);
    if (ask == nullptr) return std::nullopt;
    std::string key;
    {
        const std::shared_lock lock(siteMutex_);
        const auto found = Lookup(ask->request);
        const auto* picture = std::get_if<Found>(&found);
        if (picture == nullptr) return std::nullopt;
        key = picture->key;
    }
    if (auto answer = NotModified(request, ask->kind, key)) return Counted(std::move(*answer));
    const std::shared_ptr<const Bytes> held = parts_.cache.FindHeld(key);
    if (!held) return std::nullopt;
    metrics_.CacheHit();
    return Counted(PictureAnswer(ask->kind, ask->request, key, *held));
}

void Service::Handle(std::unique_ptr<platform::HttpExchange> exchange) {
    if (draining_) {
        Fail(*exchange, 503, "the service is shutting down");
        return;
    }
    const Route route = RouteOf(exchange->Request());
    if (const auto* fault = std::get_if<RequestFault>(&route)) {
        Fail(*exchange, fault->status, fault->reason);
        return;
    }
    if (const auto* page = std::get_if<Page>(&route)) {
        switch (*page) {
            case Page::Templates:
                return Templates(*exchange);
            case Page::Health:
                return Health(*exchange);
            case Page::Metrics:
                return MetricsPage(*exchange);
        }
        return;
    }
    const PictureAsk& ask = std::get<PictureAsk>(route);
    Picture(std::move(exchange), ask.kind, ask.request);
}

void Service::Templates(platform::HttpExchange& exchange) {
    if (site_.catalogue.empty()) {
        Fail(exchange, 502, site_.problem.empty() ? "the site cannot be reached" : site_.problem);
        return;
    }
    Json list = Json::array();
    for (std::size_t i = 0; i < site_.catalogue.size(); ++i) {
        const catalogue::CatalogueEntry& entry = site_.catalogue[i];
        if (entry.address.empty()) continue;
        PictureRequest empty;
        empty.templateId = static_cast<int>(i + 1);
        list.push_back({{"id", empty.templateId},
                        {"title", platform::GbkToUtf8(entry.title.view())},
                        {"picture", PicturePath(empty)}});
    }
    platform::HttpAnswer answer;
    answer.headers = {{"Content-Type", std::string(kJsonType) + "; charset=utf-8"},
                      {"Cache-Control", "no-cache"}};
    answer.body = Dump(list) + "\n";
    Answer(exchange, std::move(answer));
}

void Service::Health(platform::HttpExchange& exchange) {
    if (!site_.problem.empty() || site_.catalogue.empty()) {
        Fail(exchange, 503, site_.problem.empty() ? "the site has not been read yet" : site_.problem);
        return;
    }
    platform::HttpAnswer answer;
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
    answer.body = "ok\n";
    Answer(exchange, std::move(answer));
}

std::size_t Service::PagesBusy() const {
    return std::min(renders_.size(), static_cast<std::size_t>(std::max(settings_.pages, 1)));
}

void Service::MetricsPage(platform::HttpExchange& exchange) {
    Gauges gauges;
    gauges.pagesBusy = PagesBusy();
    gauges.queueDepth = renders_.size() - gauges.pagesBusy;
    gauges.cacheEntries = parts_.cache.Entries();
    gauges.cacheBytes = parts_.cache.StoredBytes();
    gauges.cacheDamaged = parts_.cache.Damaged();
    platform::HttpAnswer answer;
    answer.headers = {{"Content-Type", "text/plain; version=0.0.4; charset=utf-8"},
                      {"Cache-Control", "no-store"}};
    // The answer counted here shows in the next scrape.
    answer.body = metrics_.Exposition(gauges);
    Answer(exchange, std::move(answer));
}

std::variant<RequestFault, Service::Found> Service::Lookup(const PictureRequest& request) const {
    if (site_.expired) return RequestFault{503, site_.problem};
    if (site_.catalogue.empty())
        return RequestFault{502, site_.problem.empty() ? "the site cannot be reached" : site_.problem};
    const auto index = static_cast<std::size_t>(request.templateId - 1);
    if (request.templateId < 1 || index >= site_.catalogue.size() ||
        !web::IsWebAddress(site_.catalogue[index].address.view()))
        return RequestFault{404, "no template " + std::to_string(request.templateId)};
    const Text& address = site_.catalogue[index].address;
    return Found{&address, PictureKey(address, request)};
}

std::optional<platform::HttpAnswer> Service::NotModified(const platform::HttpRequest& request,
                                                         PictureKind kind, const std::string& key) const {
    if (kind == PictureKind::Post) return std::nullopt;
    const std::string* match = request.Header("if-none-match");
    if (match == nullptr || !MatchesAny(*match, EntityTag(key))) return std::nullopt;
    platform::HttpAnswer answer;
    answer.status = 304;
    answer.headers = {{"ETag", EntityTag(key)},
                      {"Cache-Control", "public, max-age=" + Seconds(settings_.maxAge)}};
    return answer;
}

void Service::Picture(std::unique_ptr<platform::HttpExchange> exchange, PictureKind kind,
                      const PictureRequest& request) {
    const auto found = Lookup(request);
    if (const auto* fault = std::get_if<RequestFault>(&found)) {
        Fail(*exchange, fault->status, fault->reason);
        return;
    }
    const Found& picture = std::get<Found>(found);
    if (auto answer = NotModified(exchange->Request(), kind, picture.key)) {
        Answer(*exchange, std::move(*answer));
        return;
    }
    if (const std::shared_ptr<const Bytes> stored = parts_.cache.Find(picture.key)) {
        metrics_.CacheHit();
        Answer(*exchange, PictureAnswer(kind, request, picture.key, *stored));
        return;
    }
    metrics_.CacheMiss();
    Wait(std::move(exchange), kind, request, picture.key, *picture.address);
}

void Service::Wait(std::unique_ptr<platform::HttpExchange> exchange, PictureKind kind,
                   const PictureRequest& request, const std::string& key, const Text& templateAddress) {
    auto found = renders_.find(key);
    if (found != renders_.end()) {
        metrics_.Coalesced();
    } else {
        const std::size_t admitted = static_cast<std::size_t>(std::max(settings_.pages, 1)) + settings_.queue;
        if (renders_.size() >= admitted) {
            Fail(*exchange, 503, "too many pictures are waiting to be made");
            return;
        }
        maker::Job job{templateAddress, {}};
        for (std::size_t i = 0; i < kLineCount; ++i)
            job.lines[i] = Text(platform::Utf8ToGbk(request.lines[i]));
        auto render = std::make_unique<Render>();
        render->started = parts_.clock.Now();
        found = renders_.emplace(key, std::move(render)).first;
        jobs_[maker_->Add(std::move(job))] = key;
    }
    auto waiter = std::make_unique<Waiter>();
    waiter->exchange = std::move(exchange);
    waiter->kind = kind;
    waiter->request = request;
    const Waiter* self = waiter.get();
    waiter->deadline =
        parts_.timers.Start(settings_.renderTimeout, [this, key, self] { TimedOut(key, self); });
    found->second->waiters.push_back(std::move(waiter));
}

platform::HttpAnswer Service::PictureAnswer(PictureKind kind, const PictureRequest& request,
                                            const std::string& key, const Bytes& picture) const {
    platform::HttpAnswer answer;
    answer.headers = {{"ETag", EntityTag(key)}};
    if (kind == PictureKind::Post) {
        const std::string location = PicturePath(request);
        answer.status = 201;
        answer.headers.emplace_back("Location", location);
        answer.headers.emplace_back("Content-Type", std::string(kJsonType));
        answer.headers.emplace_back("Cache-Control", "no-store");
        answer.body = Dump(Json{{"picture", location}}) + "\n";
    } else {
        answer.headers.emplace_back("Content-Type", std::string(ContentTypeOf(picture)));
        answer.headers.emplace_back("Cache-Control", "public, max-age=" + Seconds(settings_.maxAge));
        answer.body = picture.raw();
    }
    return answer;
}

void Service::OnResult(const maker::Result& result) {
    const auto job = jobs_.find(result.job);
    if (job == jobs_.end()) return;
    const std::string key = job->second;
    jobs_.erase(job);
    const auto found = renders_.find(key);
    if (found == renders_.end()) return;
    std::unique_ptr<Render> render = std::move(found->second);
    renders_.erase(found);
    metrics_.RenderEnded(result.Made(), parts_.clock.Now() - render->started);
    if (result.Made()) parts_.cache.Store(key, result.picture);
    for (const auto& waiter : render->waiters) {
        if (result.Made()) {
            Answer(*waiter->exchange, PictureAnswer(waiter->kind, waiter->request, key, result.picture));
        } else {
            Fail(*waiter->exchange, StatusOf(result.failure), maker::InEnglish(maker::Describe(result)));
        }
    }
    CheckDrained();
}

void Service::TimedOut(const std::string& key, const Waiter* waiter) {
    const auto found = renders_.find(key);
    if (found == renders_.end()) return;
    auto& waiters = found->second->waiters;
    const auto at =
        std::find_if(waiters.begin(), waiters.end(), [waiter](const auto& w) { return w.get() == waiter; });
    if (at == waiters.end()) return;
    const std::unique_ptr<Waiter> late = std::move(*at);
    waiters.erase(at);
    Fail(*late->exchange, 504,
         "the picture was not made within " +
             std::to_string(
                 std::chrono::duration_cast<std::chrono::seconds>(settings_.renderTimeout).count()) +
             " seconds");
    CheckDrained();
}

std::size_t Service::Waiting() const {
    std::size_t waiting = 0;
    for (const auto& [key, render] : renders_) waiting += render->waiters.size();
    return waiting;
}

void Service::Drain(std::function<void()> drained) {
    draining_ = true;
    drained_ = std::move(drained);
    CheckDrained();
}

void Service::CheckDrained() {
    if (!draining_ || !drained_ || Waiting() > 0) return;
    const std::function<void()> drained = std::move(drained_);
    drained_ = nullptr;
    drained();
}

void Service::Abandon() {
    drained_ = nullptr;
    draining_ = true;
    std::map<std::string, std::unique_ptr<Render>> left = std::move(renders_);
    renders_.clear();
    jobs_.clear();
    if (maker_) maker_->Cancel();
    for (const auto& [key, render] : left)
        for (const auto& waiter : render->waiters)
            Fail(*waiter->exchange, 503, "the service is shutting down");
}

}  // namespace plakaru::serve
