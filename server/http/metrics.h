#pragma once
// What an operator's Prometheus reads from GET /metrics: counters and latency histograms kept
// with atomics on the request's own thread (no lock per request), and a page that writes them
// in Prometheus' text format with whatever gauges the parts of the server add.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Seconds, in buckets from half a millisecond to five seconds.
class Histogram {
public:
    static constexpr std::array<double, 13> kBounds = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
    void observe(double seconds);
    // Appends the _bucket, _sum and _count lines; `labels` is `a="b",` or empty.
    void render(std::string& out, std::string_view name, std::string_view labels) const;

private:
    std::array<std::atomic<uint64_t>, kBounds.size() + 1> buckets_{};
    std::atomic<uint64_t> count_{0};
    std::atomic<uint64_t> sumNanos_{0};
};

// The requests of one route ("GET /api/player/profile"), by the reply's status: the API
// envelope's where there is one, the HTTP status otherwise.
class RouteStats {
public:
    explicit RouteStats(std::string route) : route_(std::move(route)) {}
    void record(int status, double seconds);
    void render(std::string& requests, std::string& latency) const;

private:
    static constexpr std::array<int, 11> kStatuses = {200, 400, 401, 403, 404, 405,
                                                      409, 413, 429, 500, 503};
    std::string route_;
    std::array<std::atomic<uint64_t>, kStatuses.size() + 1> byStatus_{};  // last: any other
    Histogram latency_;
};

// Text for a Prometheus label value: backslash, quote and newline escaped.
std::string labelValue(std::string_view text);

class MetricsPage {
public:
    using Writer = std::function<void(std::string& out)>;
    // A value read when the page is asked for.
    void gauge(std::string name, std::string help, std::function<double()> value);
    void counter(std::string name, std::string help, std::function<double()> value);
    // Lines of its own (families with labels).
    void section(Writer writer);

    std::string render() const;

private:
    mutable std::mutex mutex_;
    std::vector<Writer> writers_;
};

}  // namespace server
