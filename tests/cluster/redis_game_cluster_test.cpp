// The game server's shared state in a real Redis, step by step: each step is one script, so
// what two nodes do at once is decided there. Ticket by ticket: a mode pairs only with itself,
// an account never with itself, a dead node's ticket is passed over, a taken ticket cannot be
// withdrawn, a put-back waits for the taken mark unless forced; homes are claimed, kept by a
// live node, taken from a dead one and released only by their holder; a reservation reaches
// the waiter node's inbox and moves the second player's home there.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "server/cluster/redis_client.h"
#include "server/cluster/redis_game_cluster.h"
#include "tests/fixtures/cluster_services/cluster_services.h"

namespace server {
namespace {

using namespace std::chrono_literals;
using online::ClusterSearch;
using online::HomeClaim;
using online::QueueAnswer;
using online::Reservation;

struct RedisGameClusters : ::testing::Test {
    void SetUp() override {
        QUORVI_NEED_REDIS();
        auto& r = fixtures::LocalRedis::shared();
        r.flush();
        redis = std::make_shared<RedisClient>(r.address(), r.password());
        // Both nodes alive, as their heartbeats would say.
        redis->command({"SET", "quorvi:node:a", "/ws/a"});
        redis->command({"SET", "quorvi:node:b", "/ws/b"});
        a = std::make_unique<RedisGameCluster>(redis, "a", nullptr);
        b = std::make_unique<RedisGameCluster>(redis, "b", nullptr);
    }
    static ClusterSearch searchOf(std::string battle, bool hard, std::int64_t since) {
        ClusterSearch s;
        s.battleId = std::move(battle);
        s.hardMode = hard;
        s.sinceMs = since;
        return s;
    }
    std::shared_ptr<RedisClient> redis;
    std::unique_ptr<RedisGameCluster> a, b;
};

TEST_F(RedisGameClusters, TicketsPairOnceByModeAndNeverWithADeadNodeOrThemselves) {
    EXPECT_EQ(a->search(1, searchOf("b1", false, 100)).kind, QueueAnswer::Kind::queued);
    // Its own ticket: still waiting for the same battle.
    QueueAnswer again = a->search(1, searchOf("other", false, 150));
    EXPECT_EQ(again.kind, QueueAnswer::Kind::waiting);
    EXPECT_EQ(again.battleId, "b1");
    // The other mode waits apart.
    EXPECT_EQ(b->search(2, searchOf("b2", true, 200)).kind, QueueAnswer::Kind::queued);
    QueueAnswer paired = b->search(3, searchOf("b3", false, 300));
    ASSERT_EQ(paired.kind, QueueAnswer::Kind::paired);
    EXPECT_EQ(paired.waiter, 1);
    EXPECT_EQ(paired.node, "a");
    EXPECT_EQ(paired.url, "/ws/a");
    EXPECT_EQ(paired.battleId, "b1");
    // Taken: its node cannot withdraw it (a pairing is on its way); a ticket nobody knows of
    // any more (Redis lost it) is as good as withdrawn.
    EXPECT_FALSE(a->withdraw(1));
    EXPECT_TRUE(a->withdraw(99));
    EXPECT_TRUE(b->withdraw(2));
    EXPECT_EQ(a->search(4, searchOf("b4", true, 400)).kind, QueueAnswer::Kind::queued);

    // A ticket of a node that died is thrown away on the way to the next one.
    EXPECT_EQ(b->search(5, searchOf("b5", false, 500)).kind, QueueAnswer::Kind::queued);
    redis->command({"DEL", "quorvi:node:b"});
    EXPECT_EQ(a->search(6, searchOf("b6", false, 600)).kind, QueueAnswer::Kind::queued);
    EXPECT_EQ(redis->command({"EXISTS", "quorvi:ticket:5"}).integer, 0);
}

TEST_F(RedisGameClusters, APutBackWaitsForTheTakenMarkUnlessForcedAndMayPairAtOnce) {
    a->search(1, searchOf("b1", false, 100));
    ASSERT_EQ(b->search(2, searchOf("b2", false, 200)).kind, QueueAnswer::Kind::paired);
    // Taken: put back only by force (the second player never came).
    EXPECT_EQ(a->restore(1, searchOf("b1", false, 100), false).kind, QueueAnswer::Kind::skipped);
    EXPECT_EQ(a->restore(1, searchOf("b1", false, 100), true).kind, QueueAnswer::Kind::queued);
    EXPECT_EQ(a->restore(1, searchOf("b1", false, 100), false).kind, QueueAnswer::Kind::skipped);
    EXPECT_TRUE(a->withdraw(1));
    // Redis lost everything: the put-back queues, or pairs as a search would.
    redis->command({"DEL", "quorvi:taken:1"});
    EXPECT_EQ(b->restore(7, searchOf("b7", false, 50), false).kind, QueueAnswer::Kind::queued);
    QueueAnswer paired = a->restore(1, searchOf("b1", false, 100), false);
    ASSERT_EQ(paired.kind, QueueAnswer::Kind::paired);
    EXPECT_EQ(paired.waiter, 7);
    EXPECT_EQ(paired.node, "b");
}

TEST_F(RedisGameClusters, AHomeIsKeptByALiveNodeTakenFromADeadOneAndReleasedByItsHolder) {
    EXPECT_EQ(a->claimHome(1).kind, HomeClaim::Kind::here);
    EXPECT_EQ(a->claimHome(1).kind, HomeClaim::Kind::here);
    HomeClaim atB = b->claimHome(1);
    EXPECT_EQ(atB.kind, HomeClaim::Kind::elsewhere);
    EXPECT_EQ(atB.node, "a");
    EXPECT_EQ(atB.url, "/ws/a");
    // Only its holder lets it go.
    b->releaseHome(1);
    EXPECT_EQ(b->claimHome(1).kind, HomeClaim::Kind::elsewhere);
    a->releaseHome(1);
    EXPECT_EQ(b->claimHome(1).kind, HomeClaim::Kind::here);
    // Its holder died: the next claim takes it over, once.
    redis->command({"DEL", "quorvi:node:b"});
    HomeClaim taken = a->claimHome(1);
    EXPECT_EQ(taken.kind, HomeClaim::Kind::takenOver);
    EXPECT_EQ(taken.node, "b");
    EXPECT_EQ(a->claimHome(1).kind, HomeClaim::Kind::here);
    // Put back after a loss only where nobody took it meanwhile.
    redis->command({"SET", "quorvi:home:2", "b"});
    a->restoreHome(2);
    a->restoreHome(3);
    EXPECT_EQ(redis->command({"GET", "quorvi:home:2"}).text, "b");
    EXPECT_EQ(redis->command({"GET", "quorvi:home:3"}).text, "a");
}

TEST_F(RedisGameClusters, AReservationMovesTheSecondsHomeAndReachesTheWaitersInbox) {
    std::mutex m;
    std::condition_variable told;
    std::optional<Reservation> got;
    a->listen([&](Reservation r) {
        std::lock_guard lock(m);
        got = std::move(r);
        told.notify_all();
    });
    b->claimHome(2);
    Reservation r{"b1", 1, 2, searchOf("b2", true, 123)};
    r.secondSearch.bought = {0, 3};
    r.secondSearch.free = {2};
    b->reserve("a", r);
    EXPECT_EQ(b->claimHome(2).kind, HomeClaim::Kind::elsewhere);
    std::unique_lock lock(m);
    ASSERT_TRUE(told.wait_for(lock, 5s, [&] { return got.has_value(); }));
    EXPECT_EQ(got->battleId, "b1");
    EXPECT_EQ(got->waiter, 1);
    EXPECT_EQ(got->second, 2);
    EXPECT_EQ(got->secondSearch.battleId, "b2");
    EXPECT_TRUE(got->secondSearch.hardMode);
    EXPECT_EQ(got->secondSearch.bought, (std::vector<int>{0, 3}));
    EXPECT_EQ(got->secondSearch.free, (std::vector<int>{2}));
    EXPECT_EQ(got->secondSearch.sinceMs, 123);
}

}  // namespace
}  // namespace server
