// Two web API nodes on one database and one Redis: a player's state lives in neither node, so
// what one node did holds on the other at once (a logout within a second), and the limits on
// guessing count the tries made at both.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/cluster/redis_client.h"
#include "server/rules/game_rules.h"
#include "server/service/account_service.h"
#include "server/service/player_service.h"
#include "server/store/store.h"
#include "tests/fixtures/cluster_services/cluster_services.h"
#include "tests/server/test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

struct TwoNodes : ::testing::Test {
    void SetUp() override {
        QUORVI_NEED_POSTGRES();
        QUORVI_NEED_REDIS();
        TestServer::Setup setup;
        setup.store = fixtures::LocalPostgres::shared().freshDatabase();
        setup.redis = fixtures::LocalRedis::shared().address();
        setup.redisPassword = fixtures::LocalRedis::shared().password();
        fixtures::LocalRedis::shared().flush();
        a = std::make_unique<TestServer>(setup);
        b = std::make_unique<TestServer>(setup);
    }
    std::unique_ptr<TestServer> a, b;
};

TEST_F(TwoNodes, ALogoutOnOneNodeIsRefusedOnTheOtherWithinASecond) {
    std::string token = a->registerPlayer("ann");
    // Both nodes have the token in their caches.
    ASSERT_EQ(a->get("/api/player/profile", token).status(), 200);
    ASSERT_EQ(b->get("/api/player/profile", token).status(), 200);

    ASSERT_EQ(a->post("/api/auth/logout", std::string("{}"), token).status(), 200);
    EXPECT_EQ(a->get("/api/player/profile", token).status(), 401);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int onB = 200;
    while (onB != 401 && std::chrono::steady_clock::now() < deadline) {
        onB = b->get("/api/player/profile", token).status();
        if (onB != 401) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(onB, 401);
    // A token that is gone cannot log out again; another login still works on either node.
    EXPECT_EQ(b->post("/api/auth/logout", std::string("{}"), token).status(), 401);
    auto login = b->post("/api/auth/login", json(game::loggedUser{"ann", "secret1", "device-ann"}));
    ASSERT_EQ(login.status(), 200) << login.body;
    EXPECT_EQ(a->get("/api/player/profile", as<game::LoginResponse>(login).token).status(), 200);
}

TEST_F(TwoNodes, FailedLoginsAtBothNodesCountTogether) {
    a->registerPlayer("bob");
    auto wrong = [](TestServer& node) {
        return node.post("/api/auth/login", json(game::loggedUser{"bob", "wrong-1", "d"})).status();
    };
    // Alternating nodes, the limit is reached after as many tries as on one node.
    for (int i = 0; i < rules::kFailedLoginLimit; ++i)
        EXPECT_EQ(wrong(i % 2 ? *a : *b), 401) << i;
    EXPECT_EQ(wrong(*a), 429);
    EXPECT_EQ(wrong(*b), 429);
    // The right password is refused too while the window is full, on both nodes.
    auto right = b->post("/api/auth/login", json(game::loggedUser{"bob", "secret1", "d"}));
    EXPECT_EQ(right.status(), 429);
}

// Two copies of one paying request, the same Idempotency-Key sent to both nodes at once: the
// kept reply is written with the change, so the copy that commits second finds the first's
// reply in its way, is rolled back whole and answers the first's reply. Paid once per key.
TEST_F(TwoNodes, OneKeyAtBothNodesAtOnceIsPaidOnce) {
    const std::string token = a->registerPlayer("dan");
    const std::string body = json(game::BuyShopItem{"gold-free", true}).dump();
    for (int round = 0; round < rules::kAdGoldPerDay; ++round) {
        const std::vector<std::string> key = {"Idempotency-Key: video-" + std::to_string(round)};
        Reply atA, atB;
        std::thread other([&] { atB = b->post("/api/player/shop/buy", body, token, key); });
        atA = a->post("/api/player/shop/buy", body, token, key);
        other.join();
        EXPECT_EQ(atA.status(), 200) << atA.body;
        EXPECT_EQ(atA.body, atB.body) << round;
    }
    EXPECT_EQ(a->profile(token).coin, 250 + rules::kAdGoldPerDay * 100);
}

// The database restarting: requests are refused cleanly (503, the node's health says so)
// and served again once it is back, with no restart of the nodes.
TEST_F(TwoNodes, ADatabaseRestartIsRefusedCleanlyAndOutlived) {
    std::string token = a->registerPlayer("eve");
    ASSERT_EQ(b->get("/api/player/profile", token).status(), 200);
    auto& postgres = fixtures::LocalPostgres::shared();
    postgres.kill();
    Reply refused = b->get("/api/player/profile", token);
    EXPECT_EQ(refused.httpStatus, 503);
    EXPECT_EQ(b->get("/health").httpStatus, 503);
    postgres.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (status != 200 && std::chrono::steady_clock::now() < deadline) {
        status = b->get("/api/player/profile", token).status();
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(a->get("/health").httpStatus, 200);
    // A logout after the restart still reaches the other node: its notices came back too.
    ASSERT_EQ(a->post("/api/auth/logout", std::string("{}"), token).status(), 200);
    const auto second = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (b->get("/api/player/profile", token).status() != 401 &&
           std::chrono::steady_clock::now() < second)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(b->get("/api/player/profile", token).status(), 401);
}

// Redis away: logins go on, each node counting the limits alone, and once it is back the
// nodes count together there again.
TEST_F(TwoNodes, ARedisRestartLeavesLoginsWorkingAndLimited) {
    a->registerPlayer("fay");
    auto login = [](TestServer& node, const char* password) {
        return node.post("/api/auth/login", json(game::loggedUser{"fay", password, "d"})).status();
    };
    auto& redis = fixtures::LocalRedis::shared();
    redis.kill();
    EXPECT_EQ(login(*a, "secret1"), 200);
    for (int i = 0; i < rules::kFailedLoginLimit; ++i)
        EXPECT_EQ(login(*a, "wrong-1"), 401) << i;
    EXPECT_EQ(login(*a, "wrong-1"), 429);
    EXPECT_EQ(b->get("/health").json()["redis"], "down");
    redis.start();
    for (int i = 0; i < rules::kFailedLoginLimit; ++i)
        EXPECT_EQ(login(i % 2 ? *a : *b, "wrong-2"), 401) << i;
    EXPECT_EQ(login(*b, "wrong-2"), 429);
    EXPECT_EQ(b->get("/health").json()["redis"], "up");
}

// A node that dies with battles open: a live node finds it quiet in the registry and settles
// its battles once by the rule for battles that could not finish (the entry given back, the
// player told at the next join); the survivors' own battles stay open.
TEST(NodeLost, ItsOpenBattlesAreSettledOnceByALiveNode) {
    QUORVI_NEED_POSTGRES();
    QUORVI_NEED_REDIS();
    fixtures::LocalRedis::shared().flush();
    TestServer::Setup setup;
    setup.store = fixtures::LocalPostgres::shared().freshDatabase();
    setup.redis = fixtures::LocalRedis::shared().address();
    setup.redisPassword = fixtures::LocalRedis::shared().password();
    setup.nodeName = "node-a";
    auto a = std::make_unique<TestServer>(setup);
    setup.nodeName = "node-b";
    TestServer b(setup);

    std::string gus = a->registerPlayer("gus");
    std::string hal = b.registerPlayer("hal");
    const int64_t gusId = *a->app().accounts().authenticateToken(gus);
    const int64_t halId = *b.app().accounts().authenticateToken(hal);
    const int64_t before = a->profile(gus).coin;
    ASSERT_EQ(a->app().players().chargeOnlineEntry(gusId, "battle-on-a", {}, {}, false).status,
              200);
    ASSERT_EQ(b.app().players().chargeOnlineEntry(halId, "battle-on-b", {}, {}, false).status, 200);
    ASSERT_LT(a->profile(gus).coin, before);

    // Node a dies. Stopping it in order leaves the registry, so its listing is put back
    // without its heartbeat: what a crash leaves behind.
    a.reset();
    RedisClient redis(setup.redis, setup.redisPassword);
    redis.command({"SADD", "quorvi:nodes", "node-a"});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < deadline) {
        b.app().store().read([&](StoreTx& tx) {
            auto row = tx.battle("battle-on-a", gusId);
            settled = row && row->endedAtMs.has_value();
        });
        if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(settled);
    EXPECT_EQ(b.profile(gus).coin, before);
    b.app().store().read([&](StoreTx& tx) {
        EXPECT_EQ(tx.battle("battle-on-a", gusId)->winStatus, kBattleAbandoned);
        EXPECT_FALSE(tx.battle("battle-on-b", halId)->endedAtMs);
    });
    // Settled once: the claim is not made again.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(b.profile(gus).coin, before);
}

}  // namespace
}  // namespace server::testing
