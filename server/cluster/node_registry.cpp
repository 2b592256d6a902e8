#include "server/cluster/node_registry.h"

#include <spdlog/spdlog.h>

#include <thread>

namespace server {
namespace {

constexpr const char* kNodes = "quorvi:nodes";
std::string aliveKey(const std::string& node) {
    return "quorvi:node:" + node;
}
std::string claimKey(const std::string& node) {
    return "quorvi:node-claim:" + node;
}

}  // namespace

NodeRegistry::NodeRegistry(std::shared_ptr<RedisClient> redis, std::string node,
                           std::function<void(const std::string&)> onDead, Options options)
    : redis_(std::move(redis)),
      node_(std::move(node)),
      onDead_(std::move(onDead)),
      options_(options),
      thread_([this] { loop(); }) {}

NodeRegistry::~NodeRegistry() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (!leave_) return;
    try {
        redis_->command({"DEL", aliveKey(node_)});
        redis_->command({"SREM", kNodes, node_});
    } catch (const RedisUnavailable&) {
        // The key expires by itself; the others then find nothing left to settle.
    }
}

void NodeRegistry::vanish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        leave_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void NodeRegistry::loop() {
    bool reachable = true;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        try {
            beatOnce();
            if (!reachable) spdlog::info("node registry reachable again");
            reachable = true;
        } catch (const RedisUnavailable& e) {
            if (reachable) spdlog::warn("node registry paused: {}", e.what());
            reachable = false;
        }
        lock.lock();
        wake_.wait_for(lock, options_.beat, [this] { return stopping_; });
    }
}

void NodeRegistry::beatOnce() {
    const std::string ttl = std::to_string(options_.ttl.count());
    // Whether the key was still there, in the same step as its renewal.
    static constexpr const char* kRenew =
        "local had = redis.call('EXISTS', KEYS[1]) "
        "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return had";
    const RedisReply had =
        redis_->command({"EVAL", kRenew, "1", aliveKey(node_), options_.url, ttl});
    const bool fresh = had.type == RedisReply::Type::integer && had.integer == 0;
    if (fresh && options_.onFresh) options_.onFresh();
    std::vector<std::string> add = {"SADD", kNodes, node_};
    if (fresh) {
        // Our own key was gone: Redis may have come back empty, and a node that died just
        // before would then be listed nowhere, its battles settled by nobody.
        const auto now = std::chrono::steady_clock::now();
        for (const std::string& other : known_) {
            add.push_back(other);
            relisted_.emplace(other, now);
        }
    }
    redis_->command(add);
    RedisReply members = redis_->command({"SMEMBERS", kNodes});
    known_.clear();
    for (const RedisReply& m : members.elements) {
        const std::string& other = m.text;
        if (other == node_) continue;
        known_.insert(other);
        if (redis_->command({"EXISTS", aliveKey(other)}).integer != 0) {
            relisted_.erase(other);
            continue;
        }
        if (auto r = relisted_.find(other);
            r != relisted_.end() && std::chrono::steady_clock::now() - r->second < options_.ttl)
            continue;
        relisted_.erase(other);
        claim(other);
    }
}

bool NodeRegistry::claim(const std::string& other) {
    const std::string ttl = std::to_string(options_.ttl.count());
    // Gone quiet: exactly one live node takes it over.
    RedisReply won = redis_->command({"SET", claimKey(other), node_, "NX", "PX", ttl});
    if (won.type != RedisReply::Type::status) return false;
    spdlog::warn("node {} is gone; settling what it left", other);
    try {
        onDead_(other);
        redis_->command({"SREM", kNodes, other});
    } catch (const RedisUnavailable&) {
        throw;
    } catch (const std::exception& e) {
        // Left in the set: the claim expires and a node tries again.
        spdlog::error("settling node {} failed: {}", other, e.what());
    }
    return true;
}

void NodeRegistry::takeOver(const std::string& other) {
    if (other == node_ || redis_->command({"EXISTS", aliveKey(other)}).integer != 0) return;
    if (claim(other)) return;
    // Another node holds the claim: it leaves the set once it has settled.
    const auto deadline = std::chrono::steady_clock::now() + options_.ttl;
    while (std::chrono::steady_clock::now() < deadline &&
           redis_->command({"SISMEMBER", kNodes, other}).integer != 0 &&
           redis_->command({"EXISTS", claimKey(other)}).integer != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace server
