#include "serve/metrics.h"

#include <cstdio>

namespace plakaru::serve {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void Family(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void Sample(std::string& out, std::string_view name, std::string_view labels, const std::string& value) {
    out += name;
    if (!labels.empty()) {
        out += '{';
        out += labels;
        out += '}';
    }
    out += ' ';
    out += value;
    out += '\n';
}

void Single(std::string& out, std::string_view name, std::string_view type, std::string_view help,
            std::uint64_t value) {
    Family(out, name, type, help);
    Sample(out, name, {}, std::to_string(value));
}

}  // namespace

void Metrics::Answered(int status) {
    // A status outside HTTP's range is never given; it would be counted as the server's fault.
    const int index =
        status >= kFirstStatus && status < kFirstStatus + kStatuses ? status - kFirstStatus : 400;
    answers_[static_cast<std::size_t>(index)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::RenderEnded(bool made, std::chrono::steady_clock::duration took) {
    ++(made ? rendersMade_ : rendersFailed_);
    const double seconds = std::chrono::duration<double>(took).count();
    ++renders_;
    renderSeconds_ += seconds;
    for (std::size_t i = 0; i < kRenderBuckets.size(); ++i) {
        if (seconds <= kRenderBuckets[i]) {
            ++buckets_[i];
            return;
        }
    }
}

double Metrics::MeanRenderSeconds() const {
    return renders_ == 0 ? 0.0 : renderSeconds_ / static_cast<double>(renders_);
}

std::string Metrics::Exposition(const Gauges& gauges) const {
    std::string out;
    Family(out, "plakaru_serve_requests_total", "counter", "Requests answered, by HTTP status.");
    for (std::size_t index = 0; index < answers_.size(); ++index) {
        const std::uint64_t count = answers_[index].load(std::memory_order_relaxed);
        if (count == 0) continue;
        Sample(out, "plakaru_serve_requests_total",
               "status=\"" + std::to_string(kFirstStatus + static_cast<int>(index)) + "\"",
               std::to_string(count));
    }
    Family(out, "plakaru_serve_renders_total", "counter",
           "Pictures the generator was asked to make, by outcome.");
    Sample(out, "plakaru_serve_renders_total", "outcome=\"made\"", std::to_string(rendersMade_));
    Sample(out, "plakaru_serve_renders_total", "outcome=\"failed\"", std::to_string(rendersFailed_));
    Single(out, "plakaru_serve_cache_hits_total", "counter", "Pictures answered from the disk cache.",
           cacheHits_.load(std::memory_order_relaxed));
    Single(out, "plakaru_serve_cache_misses_total", "counter", "Pictures not in the disk cache.",
           cacheMisses_.load(std::memory_order_relaxed));
    Single(out, "plakaru_serve_cache_damaged_total", "counter", "Cache entries found damaged and removed.",
           gauges.cacheDamaged);
    Single(out, "plakaru_serve_coalesced_requests_total", "counter",
           "Requests that shared a render already under way.", coalesced_);
    Single(out, "plakaru_serve_queue_depth", "gauge", "Renders waiting for a hidden page.",
           gauges.queueDepth);
    Single(out, "plakaru_serve_pages_busy", "gauge", "Hidden pages making a picture.", gauges.pagesBusy);
    Single(out, "plakaru_serve_cache_entries", "gauge", "Pictures in the disk cache.", gauges.cacheEntries);
    Single(out, "plakaru_serve_cache_bytes", "gauge", "Bytes the disk cache holds.", gauges.cacheBytes);
    Family(out, "plakaru_serve_render_seconds", "histogram", "Time from the start of a render to its end.");
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kRenderBuckets.size(); ++i) {
        cumulative += buckets_[i];
        Sample(out, "plakaru_serve_render_seconds_bucket", "le=\"" + Number(kRenderBuckets[i]) + "\"",
               std::to_string(cumulative));
    }
    Sample(out, "plakaru_serve_render_seconds_bucket", "le=\"+Inf\"", std::to_string(renders_));
    Sample(out, "plakaru_serve_render_seconds_sum", {}, Number(renderSeconds_));
    Sample(out, "plakaru_serve_render_seconds_count", {}, std::to_string(renders_));
    return out;
}

}  // namespace plakaru::serve
