#pragma once
// Which nodes of a cluster are alive, kept in Redis: each node renews a key of its own every
// second (it expires after `ttl` without renewal) and is listed in one set. A node that finds
// another listed without its key claims it (SET NX, so exactly one live node wins) and is told
// `onDead(name)` once: it settles what the dead node left (its open battles), which the store
// makes safe to do twice anyway. A node that stops in order leaves the set itself. The key holds
// the node's room URL, where other nodes send the players whose game state it keeps. A Redis
// that comes back empty forgot the set: each node lists again the nodes it knew, so that one
// that died meanwhile is still taken over (after a key's lifetime, which a live one outlives).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "server/cluster/redis_client.h"

namespace server {

class NodeRegistry {
public:
    struct Options {
        std::chrono::milliseconds beat{1000};
        std::chrono::milliseconds ttl{5000};
        // The heartbeat key's value: where the node's game sessions are reached (its room URL).
        std::string url = "1";
        // Told, on the registry's thread, when a beat found the node's own key gone although
        // it beat in time: Redis lost its keys (restarted empty), or was away longer than the
        // key lives. Also told at the first beat.
        std::function<void()> onFresh;
    };

    NodeRegistry(std::shared_ptr<RedisClient> redis, std::string node,
                 std::function<void(const std::string& deadNode)> onDead, Options options);
    NodeRegistry(std::shared_ptr<RedisClient> redis, std::string node,
                 std::function<void(const std::string& deadNode)> onDead)
        : NodeRegistry(std::move(redis), std::move(node), std::move(onDead), Options{}) {}
    // Leaves the cluster in order: the node's key and its place in the set go.
    ~NodeRegistry();
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    // Settles a node found dead outside the beat (a join found its player's home there) by the
    // same claim-once path, on the caller's thread: when this node wins the claim it is told
    // onDead; when another node holds the claim, this waits (up to the key's lifetime) until
    // that node is done. Does nothing while the node is alive.
    void takeOver(const std::string& node);

    // Stops beating without leaving, as a crash would (tests).
    void vanish();

private:
    void loop();
    void beatOnce();
    // True when this node won the claim on `other` and settled it.
    bool claim(const std::string& other);

    std::shared_ptr<RedisClient> redis_;
    std::string node_;
    std::function<void(const std::string&)> onDead_;
    Options options_;
    // The loop thread's memory of the cluster, for a Redis that comes back empty (restarted
    // without its data) and so forgot which nodes there were: the other nodes listed at the
    // last beat, and those this node listed again after such a restart, each with when it was
    // first found quiet since. A node listed again is claimed only after a key's lifetime of
    // quiet, so that a live node has time to renew its key.
    std::set<std::string> known_;
    std::map<std::string, std::chrono::steady_clock::time_point> relisted_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool leave_ = true;
    std::thread thread_;
};

}  // namespace server
