#pragma once
// The store with its time measured for the metrics page: how long each read and write
// transaction took (its callback included), and how many failed or found the database away.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/http/metrics.h"
#include "server/store/store.h"

namespace server {

class TimedStore final : public Store {
public:
    explicit TimedStore(std::unique_ptr<Store> inner) : inner_(std::move(inner)) {}

    void read(const std::function<void(StoreTx&)>& body) override;
    void write(const std::function<void(StoreTx&)>& body) override;
    void watchTokens(std::function<void(const std::string&)> deleted,
                     std::function<void()> missed) override {
        inner_->watchTokens(std::move(deleted), std::move(missed));
    }

    void writeMetrics(std::string& out) const;

private:
    template <class Run>
    void timed(Histogram& histogram, const Run& run);

    std::unique_ptr<Store> inner_;
    Histogram reads_;
    Histogram writes_;
    std::atomic<uint64_t> failures_{0};
    std::atomic<uint64_t> unavailable_{0};
};

}  // namespace server
