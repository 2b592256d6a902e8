// Nodes that keep a heartbeat in Redis: one that goes quiet is taken over by exactly one live
// node, once, also when Redis forgot the nodes meanwhile; one that leaves in order is taken
// over by nobody.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "server/cluster/node_registry.h"
#include "tests/fixtures/cluster_services/cluster_services.h"

namespace server {
namespace {

using namespace std::chrono_literals;

struct Registries : ::testing::Test {
    void SetUp() override {
        QUORVI_NEED_REDIS();
        fixtures::LocalRedis::shared().flush();
        redis = std::make_shared<RedisClient>(fixtures::LocalRedis::shared().address(),
                                              fixtures::LocalRedis::shared().password());
    }
    std::unique_ptr<NodeRegistry> node(const std::string& name) {
        return std::make_unique<NodeRegistry>(
            redis, name,
            [this, name](const std::string& dead) {
                std::lock_guard lock(mutex);
                takenOver.push_back(name + " took " + dead);
            },
            NodeRegistry::Options{50ms, 300ms});
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return takenOver;
    }
    std::shared_ptr<RedisClient> redis;
    std::mutex mutex;
    std::vector<std::string> takenOver;
};

TEST_F(Registries, AQuietNodeIsTakenOverOnceByOneLiveNode) {
    auto a = node("a"), b = node("b"), c = node("c");
    std::this_thread::sleep_for(200ms);
    c->vanish();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (taken().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // Well past the claim's lifetime: nobody takes it again.
    std::this_thread::sleep_for(1s);
    auto t = taken();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0] == "a took c" || t[0] == "b took c") << t[0];
}

TEST_F(Registries, ANodeThatLeavesInOrderIsNobodysToSettle) {
    auto a = node("a");
    auto b = node("b");
    std::this_thread::sleep_for(200ms);
    b.reset();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(taken().empty());
}

// Redis restarted without its data just after a node died: the list of nodes went with it,
// and the live nodes list again the ones they knew. The dead one is still taken over once;
// the live ones, renewing their keys, never are.
TEST_F(Registries, ANodeThatDiedIsTakenOverEvenWhenRedisComesBackEmpty) {
    auto a = node("a"), b = node("b"), c = node("c");
    std::this_thread::sleep_for(200ms);
    c->vanish();
    auto& server = fixtures::LocalRedis::shared();
    server.kill();
    server.start();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (taken().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(1s);
    auto t = taken();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0] == "a took c" || t[0] == "b took c") << t[0];
}

}  // namespace
}  // namespace server
