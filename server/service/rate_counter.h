#pragma once
// The counters behind the limits on logins and registrations, local to this process or shared
// by every server of a cluster (server/cluster/redis_rate_counter.h), so that more servers do
// not multiply anyone's tries. A key is the parts that identify it, taken together ("a","bc"
// and "ab","c" differ); the counting is RateWindows'.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "server/service/rate_windows.h"

namespace server {

class RateCounter {
public:
    using Key = std::initializer_list<std::string_view>;
    virtual ~RateCounter() = default;
    virtual bool full(Key key, int64_t nowMs) = 0;
    // Counts an event; true when the key is full after it.
    virtual bool add(Key key, int64_t nowMs) = 0;
    virtual void clear(Key key) = 0;
    // Keys held in this process's memory.
    virtual size_t size() = 0;
};

class LocalRateCounter final : public RateCounter {
public:
    LocalRateCounter(int limit, int64_t windowMs, size_t maxKeys)
        : windows_(limit, windowMs, maxKeys) {}
    bool full(Key key, int64_t nowMs) override {
        return windows_.full(RateWindows::key(key), nowMs);
    }
    bool add(Key key, int64_t nowMs) override { return windows_.add(RateWindows::key(key), nowMs); }
    void clear(Key key) override { windows_.clear(RateWindows::key(key)); }
    size_t size() override { return windows_.size(); }

private:
    RateWindows windows_;
};

// Who a client is, for the counters: an IPv4 address as it is; an IPv6 address by its /64,
// which one subscriber usually holds whole (an IPv4 address mapped into IPv6 is that IPv4
// address); anything else as sent.
std::string clientKeyOf(std::string_view address);

// Makes the counter of one limit: its name ("failed-logins"), its limit and window.
using RateCounterFactory = std::function<std::unique_ptr<RateCounter>(
    std::string_view name, int limit, int64_t windowMs, size_t maxKeys)>;

}  // namespace server
