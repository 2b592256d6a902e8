#pragma once
// A limit counted in Redis, shared by every server that uses the same Redis: one key per
// window (INCR, and PEXPIRE on the window's first event, in one script so that a window always
// closes). Keys are a BLAKE2b hash of the parts, never the address or name in the clear. When
// Redis cannot be reached the counting goes on in this process's memory, so that a Redis
// restart neither opens the limit wide nor locks everybody out.

#include <memory>
#include <string>

#include "server/cluster/redis_client.h"
#include "server/service/rate_counter.h"

namespace server {

class RedisRateCounter final : public RateCounter {
public:
    RedisRateCounter(std::shared_ptr<RedisClient> redis, std::string_view name, int limit,
                     int64_t windowMs, size_t maxKeys);

    bool full(Key key, int64_t nowMs) override;
    bool add(Key key, int64_t nowMs) override;
    void clear(Key key) override;
    size_t size() override { return fallback_.size(); }

private:
    std::string redisKey(Key key) const;
    void warn(const RedisUnavailable& e);

    std::shared_ptr<RedisClient> redis_;
    std::string prefix_;
    int limit_;
    int64_t windowMs_;
    LocalRateCounter fallback_;
};

// The factory for AccountService.
RateCounterFactory redisRateCounters(std::shared_ptr<RedisClient> redis);

}  // namespace server
