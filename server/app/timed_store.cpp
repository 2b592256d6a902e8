/*
 * Passes each transaction to the wrapped store and keeps its duration or its failure for the
 * metrics page. Reads and writes have a histogram each but share the two failure counters, and
 * exceptions reach the caller unchanged.
 */
#include "server/app/timed_store.h"

#include <chrono>

#include "server/store/store_unavailable.h"

namespace server {

template <class Run>
void TimedStore::timed(Histogram& histogram, const Run& run) {
    const auto start = std::chrono::steady_clock::now();
    try {
        run();
    } catch (const StoreUnavailable&) {
        // A database that is away is counted apart from other errors, such as one thrown by the
        // callback itself.
        unavailable_.fetch_add(1, std::memory_order_relaxed);
        throw;
    } catch (...) {
        failures_.fetch_add(1, std::memory_order_relaxed);
        throw;
    }
    // Reached only on success, so a failed transaction adds no duration to the histogram.
    histogram.observe(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void TimedStore::read(const std::function<void(StoreTx&)>& body) {
    timed(reads_, [&] { inner_->read(body); });
}

void TimedStore::write(const std::function<void(StoreTx&)>& body) {
    timed(writes_, [&] { inner_->write(body); });
}

void TimedStore::writeMetrics(std::string& out) const {
    out +=
        "# HELP quorvi_store_seconds Store transactions by kind, their callbacks included\n"
        "# TYPE quorvi_store_seconds histogram\n";
    reads_.render(out, "quorvi_store_seconds", "kind=\"read\",");
    writes_.render(out, "quorvi_store_seconds", "kind=\"write\",");
    out +=
        "# HELP quorvi_store_failures_total Store transactions that failed, by reason\n"
        "# TYPE quorvi_store_failures_total counter\n"
        "quorvi_store_failures_total{reason=\"unavailable\"} " +
        std::to_string(unavailable_.load()) +
        "\n"
        "quorvi_store_failures_total{reason=\"error\"} " +
        std::to_string(failures_.load()) + "\n";
}

}  // namespace server
