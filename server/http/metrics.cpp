/*
 * Counts replies and their latency in relaxed atomics and renders them in Prometheus' text format.
 * RouteStats::record picks a status slot and passes the time on to a Histogram; rendering reads
 * the same counters without a lock, so a page built during traffic may show one counter slightly
 * ahead of another. MetricsPage keeps writer callbacks under a mutex and runs them in the order
 * they were added.
 */
#include "server/http/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace server {
namespace {

std::string number(double v) {
    char buf[32];
    // Whole numbers print in full, since "%.6g" would turn 1234567 into 1.23457e+06.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        std::snprintf(buf, sizeof buf, "%.6g", v);
    }
    return buf;
}

}  // namespace

void Histogram::observe(double seconds) {
    // The first bound not below the value: a time equal to a bound counts under it, as "le"
    // demands, and one above the last bound lands in the extra +Inf bucket.
    const auto at = std::lower_bound(kBounds.begin(), kBounds.end(), seconds) - kBounds.begin();
    buckets_[static_cast<size_t>(at)].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
    // Kept as whole nanoseconds, so 0.5 s adds 500000000; a negative time adds nothing.
    sumNanos_.fetch_add(static_cast<uint64_t>(std::max(0.0, seconds) * 1e9),
                        std::memory_order_relaxed);
}

// `labels` must be empty or end in a comma, because "le" is appended straight after it.
void Histogram::render(std::string& out, std::string_view name, std::string_view labels) const {
    uint64_t cumulative = 0;
    for (size_t i = 0; i <= kBounds.size(); ++i) {
        // Each bucket stores only its own hits, while the format wants running totals: 2, 1, 0 is
        // written as 2, 3, 3.
        cumulative += buckets_[i].load(std::memory_order_relaxed);
        out += name;
        out += "_bucket{";
        out += labels;
        out += "le=\"";
        out += i < kBounds.size() ? number(kBounds[i]) : "+Inf";
        out += "\"} " + std::to_string(cumulative) + "\n";
    }
    std::string bare(labels);
    if (!bare.empty()) bare.pop_back();  // the trailing comma
    const std::string braces = bare.empty() ? "" : "{" + bare + "}";
    out += std::string(name) + "_sum" + braces + " " +
           number(static_cast<double>(sumNanos_.load(std::memory_order_relaxed)) / 1e9) + "\n";
    out += std::string(name) + "_count" + braces + " " +
           std::to_string(count_.load(std::memory_order_relaxed)) + "\n";
}

void RouteStats::record(int status, double seconds) {
    // A status not listed keeps this index, the last slot, rendered as "other".
    size_t at = kStatuses.size();
    for (size_t i = 0; i < kStatuses.size(); ++i) {
        if (kStatuses[i] == status) {
            at = i;
            break;
        }
    }
    byStatus_[at].fetch_add(1, std::memory_order_relaxed);
    latency_.observe(seconds);
}

void RouteStats::render(std::string& requests, std::string& latency) const {
    const std::string route = labelValue(route_);
    for (size_t i = 0; i < byStatus_.size(); ++i) {
        const uint64_t n = byStatus_[i].load(std::memory_order_relaxed);
        if (n == 0) continue;
        const std::string status = i == kStatuses.size() ? "other" : std::to_string(kStatuses[i]);
        requests += "quorvi_http_requests_total{route=\"" + route + "\",status=\"" + status +
                    "\"} " + std::to_string(n) + "\n";
    }
    latency_.render(latency, "quorvi_http_request_seconds", "route=\"" + route + "\",");
}

std::string labelValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

void MetricsPage::gauge(std::string name, std::string help, std::function<double()> value) {
    // `value` is called at every render, not here, so whatever it captures must outlive the page's
    // use.
    section([name = std::move(name), help = std::move(help),
             value = std::move(value)](std::string& out) {
        out += "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + " " +
               number(value()) + "\n";
    });
}

void MetricsPage::counter(std::string name, std::string help, std::function<double()> value) {
    section([name = std::move(name), help = std::move(help),
             value = std::move(value)](std::string& out) {
        out += "# HELP " + name + " " + help + "\n# TYPE " + name + " counter\n" + name + " " +
               number(value()) + "\n";
    });
}

void MetricsPage::section(Writer writer) {
    std::lock_guard lock(mutex_);
    writers_.push_back(std::move(writer));
}

std::string MetricsPage::render() const {
    // Held while the writers run, so a slow one delays section() and other renders.
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& w : writers_)
        w(out);
    return out;
}

}  // namespace server
