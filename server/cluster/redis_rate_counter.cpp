/*
 * Counts events per key in Redis, so that servers sharing it share the limit, and falls back to a
 * counter in memory. full() looks without counting, add() counts and tells whether the limit is
 * reached, and clear() forgets the key in both places. The local counter is fed only when Redis
 * gives no usable answer, so it starts an outage without the counts held in Redis.
 */
#include "server/cluster/redis_rate_counter.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>

namespace server {
namespace {

// The window opens with its first event and closes by itself.
constexpr const char* kAddScript =
    "local n = redis.call('INCR', KEYS[1]) "
    "if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end "
    "return n";

}  // namespace

// The name goes into the prefix to keep two limits on the same key apart. maxKeys bounds only the
// local counter; in Redis the keys expire.
RedisRateCounter::RedisRateCounter(std::shared_ptr<RedisClient> redis, std::string_view name,
                                   int limit, int64_t windowMs, size_t maxKeys)
    : redis_(std::move(redis)),
      prefix_("quorvi:limit:" + std::string(name) + ":"),
      limit_(limit),
      windowMs_(windowMs),
      fallback_(limit, windowMs, maxKeys) {}

std::string RedisRateCounter::redisKey(Key key) const {
    std::string joined;
    for (std::string_view part : key) {
        const auto length = static_cast<uint32_t>(part.size());
        // The length before each part keeps different splits apart: {"ab", "c"} joins as 2,ab,1,c
        // but {"a", "bc"} as 1,a,2,bc. It is written in the machine's byte order, so servers that
        // share counts must agree on it.
        joined.append(reinterpret_cast<const char*>(&length), sizeof length);
        joined.append(part);
    }
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(joined.data()),
                       joined.size(), nullptr, 0);
    // 16 bytes make 32 hex digits, plus one for the terminating zero.
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return prefix_ + hex;
}

void RedisRateCounter::warn(const RedisUnavailable& e) {
    // One line every ten seconds at most: a Redis that is down would otherwise fill the log.
    static std::atomic<int64_t> lastMs{0};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t last = lastMs.load();
    // When several threads arrive together, the exchange succeeds for one of them and only that
    // one logs. lastMs is static, so all counters share the interval.
    if (now - last >= 10000 && lastMs.compare_exchange_strong(last, now))
        spdlog::warn("limits counted on this server alone: {}", e.what());
}

bool RedisRateCounter::full(Key key, int64_t nowMs) {
    try {
        RedisReply r = redis_->command({"GET", redisKey(key)});
        // With a limit of 5, a stored "5" is full and "4" is not.
        if (r.type == RedisReply::Type::text) return std::stoll(r.text) >= limit_;
        // nil means no window is open, so nothing has been counted. Another type, such as an
        // error, is left to the local counter.
        return r.type == RedisReply::Type::nil ? false : fallback_.full(key, nowMs);
    } catch (const RedisUnavailable& e) {
        warn(e);
        return fallback_.full(key, nowMs);
    }
}

// True from the event that reaches the limit: with a limit of 5, the fifth add returns it. Redis
// times the window itself; nowMs serves only the fallback.
bool RedisRateCounter::add(Key key, int64_t nowMs) {
    try {
        RedisReply r =
            redis_->command({"EVAL", kAddScript, "1", redisKey(key), std::to_string(windowMs_)});
        if (r.type == RedisReply::Type::integer) return r.integer >= limit_;
        spdlog::warn("limit counter: {}", r.text);
    } catch (const RedisUnavailable& e) {
        warn(e);
    }
    return fallback_.add(key, nowMs);
}

void RedisRateCounter::clear(Key key) {
    // Cleared whether or not Redis answers, since counts from an earlier outage may still be here.
    fallback_.clear(key);
    try {
        redis_->command({"DEL", redisKey(key)});
    } catch (const RedisUnavailable& e) {
        warn(e);
    }
}

RateCounterFactory redisRateCounters(std::shared_ptr<RedisClient> redis) {
    // Captured by value, so the factory and its counters share one client and keep it alive.
    return [redis](std::string_view name, int limit, int64_t windowMs, size_t maxKeys) {
        return std::make_unique<RedisRateCounter>(redis, name, limit, windowMs, maxKeys);
    };
}

}  // namespace server
