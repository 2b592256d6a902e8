// Two web API nodes on one database and one Redis: a player's state lives in neither node, so
// what one node did holds on the other at once (a logout within a second), and the limits on
// guessing count the tries made at both.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/rules/game_rules.h"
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

}  // namespace
}  // namespace server::testing
