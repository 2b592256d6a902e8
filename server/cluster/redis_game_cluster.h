#pragma once
// The game server's cluster (server/game/game_cluster.h) kept in Redis. Each step that reads
// and changes several keys is one Lua script, so that two nodes acting at once see each other
// whole: a ticket is taken by exactly one second player, a home is taken over by one node.
//
// Keys (prefix quorvi:): home:ACCOUNT = the node holding the account; queue:0 and queue:1 = the
// tickets of each hard mode, scored by the search's start; ticket:ACCOUNT = {node, battle,
// hard, since}; taken:ACCOUNT = a ticket taken by a second player (30 s); inbox:NODE = the
// reservations a node is told; node:NODE = the node's heartbeat, holding its room URL
// (NodeRegistry).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/cluster/redis_client.h"
#include "server/game/game_cluster.h"

namespace server {

class RedisGameCluster final : public online::GameCluster {
public:
    // `takeOver` settles a dead node by the node registry's claim-once path.
    RedisGameCluster(std::shared_ptr<RedisClient> redis, std::string node,
                     std::function<void(const std::string&)> takeOver);
    ~RedisGameCluster() override;

    const std::string& node() const override { return node_; }
    online::HomeClaim claimHome(std::int64_t account) override;
    void releaseHome(std::int64_t account) override;
    void restoreHome(std::int64_t account) override;
    void settleDeadNode(const std::string& node) override;
    online::QueueAnswer search(std::int64_t account, const online::ClusterSearch& s) override;
    online::QueueAnswer restore(std::int64_t account, const online::ClusterSearch& s,
                                bool force) override;
    bool withdraw(std::int64_t account) override;
    void reserve(const std::string& waiterNode, const online::Reservation& r) override;
    void listen(std::function<void(online::Reservation)> arrived) override;
    void stopListening() override;

private:
    RedisReply script(const char* body, std::vector<std::string> args);
    online::QueueAnswer queueAnswer(const RedisReply& reply);
    void readInbox();

    std::shared_ptr<RedisClient> redis_;
    std::string node_;
    std::function<void(const std::string&)> takeOver_;
    std::function<void(online::Reservation)> arrived_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread inbox_;
    // steady_clock ticks until which calls fail at once, after one that failed.
    std::atomic<std::chrono::steady_clock::rep> quietUntil_{0};
};

}  // namespace server
