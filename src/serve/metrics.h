#pragma once
// The service's counts, in the Prometheus text format: answers by status, renders, cache hits
// and misses, requests merged into another's render, the queue, the pages at work and how long
// renders take. Answers, hits and misses are counted on any thread (the HTTP server's answer
// hits on threads of their own), each count an atomic of its own; renders, merges and the
// exposition are the event loop's.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace plakaru::serve {

// What is measured at the moment of asking rather than counted.
struct Gauges {
    std::size_t queueDepth = 0;  // renders waiting for a page
    std::size_t pagesBusy = 0;
    std::size_t cacheEntries = 0;
    std::uint64_t cacheBytes = 0;
    std::uint64_t cacheDamaged = 0;  // entries found damaged and removed
};

class Metrics {
public:
    // The render-time histogram's upper bounds, in seconds.
    static constexpr std::array<double, 10> kRenderBuckets = {0.1, 0.25, 0.5, 1, 2, 4, 8, 15, 30, 60};

    // Any thread.
    void Answered(int status);
    void CacheHit() { cacheHits_.fetch_add(1, std::memory_order_relaxed); }
    void CacheMiss() { cacheMisses_.fetch_add(1, std::memory_order_relaxed); }

    // The loop's.
    void RenderEnded(bool made, std::chrono::steady_clock::duration took);
    void Coalesced() { ++coalesced_; }

    [[nodiscard]] std::string Exposition(const Gauges& gauges) const;
    // The mean render time so far, for Retry-After; zero before the first.
    [[nodiscard]] double MeanRenderSeconds() const;

private:
    // A count for every HTTP status (100 to 599), only those above zero shown. Counted with
    // relaxed order: a scrape sees each count as it was at some moment, which is all a counter
    // promises.
    static constexpr int kFirstStatus = 100;
    static constexpr int kStatuses = 500;
    std::array<std::atomic<std::uint64_t>, kStatuses> answers_{};
    // Apart from the answers, so that the threads counting hits do not share a cache line with them.
    alignas(64) std::atomic<std::uint64_t> cacheHits_{0};
    std::atomic<std::uint64_t> cacheMisses_{0};
    std::uint64_t rendersMade_ = 0;
    std::uint64_t rendersFailed_ = 0;
    std::uint64_t coalesced_ = 0;
    std::array<std::uint64_t, kRenderBuckets.size()> buckets_{};  // each counts its own span only
    std::uint64_t renders_ = 0;
    double renderSeconds_ = 0;
};

}  // namespace plakaru::serve
