// Many clients at once: no update may be lost or counted twice, on either store (the
// PostgreSQL cases start a server of their own and are labelled `cluster`).

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "server/rules/game_rules.h"
#include "test_server.h"
#include "tests/fixtures/cluster_services/cluster_services.h"

namespace server::testing {
namespace {

using nlohmann::json;

constexpr int kClients = 100;

enum class Kind { sqlite, postgres };
// GoogleTest finds this by its name and argument type, and prints the store's name for a case
// instead of raw bytes.
void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::sqlite ? "sqlite" : "postgres");
}

struct Concurrency : ::testing::TestWithParam<Kind> {
    void SetUp() override {
        if (GetParam() == Kind::postgres) {
            QUORVI_NEED_POSTGRES();
            // A database of its own for each test, so fixed names such as "busy" can be registered
            // again and no balances carry over.
            setup.store = fixtures::LocalPostgres::shared().freshDatabase();
        }
    }
    TestServer::Setup setup;
};

TEST_P(Concurrency, AHundredPlayersBuyingAndPlayingAddUp) {
    TestServer server(setup);
    std::vector<std::string> tokens(kClients);
    std::vector<std::thread> threads;
    // One place more than there are clients: the main thread takes part in both barriers, to move
    // the clock between them.
    std::barrier started(kClients + 1);
    std::barrier ended(kClients + 1);
    std::atomic<int> failures{0};
    // Worker threads only count failures, in an atomic, and hand the reply on; the main thread
    // judges the total after the join.
    auto check = [&](const Reply& reply) {
        if (reply.status() != 200) ++failures;
        return reply;
    };
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            std::string name = "c" + std::to_string(1000 + i);
            game::registeredUser body{"d", name, "secret1", "", ""};
            auto login =
                as<game::LoginResponse>(check(server.post("/api/auth/register", json(body))));
            std::string token = login.token;
            // The vector already has its full size and each thread writes only its own slot, so no
            // lock is needed.
            tokens[i] = token;
            check(server.post("/api/player/shop/buy", json(game::BuyShopItem{"gold-free", false}),
                              token));
            auto battle = as<game::GameStartedResponse>(check(server.post(
                "/api/player/game/started", json(game::GameStartedData{{0}, {}, false}), token)));
            started.arrive_and_wait();
            ended.arrive_and_wait();  // the main thread moves the clock past the minimum
            check(server.post("/api/player/game/ended",
                              json(game::GameResultData{battle.battleId, i % 2 ? 1 : -1}), token));
        });
    }
    // Returns once every client has its battle. The clock then moves while they all wait at the
    // second barrier, so no battle starts after the move or ends before it.
    started.arrive_and_wait();
    server.advance(10000);
    ended.arrive_and_wait();
    for (auto& t : threads)
        t.join();
    // Stops here if any request failed, as the sums below assume that each one went through.
    ASSERT_EQ(failures.load(), 0);

    auto win = rules::botMatchReward(1, false);
    auto loss = rules::botMatchReward(-1, false);
    for (int i = 0; i < kClients; ++i) {
        game::Player p = server.profile(tokens[i]);
        int reward = i % 2 ? win.coin : loss.coin;
        // The 250 coins of a new account, plus the free gold, less the one booster taken into
        // battle, plus the reward. Odd clients win and even ones lose.
        EXPECT_EQ(p.coin, 250 + rules::kFreeGoldAmount - rules::kBoosterPrice + reward) << i;
        EXPECT_EQ(p.totalVictory + p.totalDefeat, 1) << i;
    }
}

TEST_P(Concurrency, OneAccountHammeredFromAHundredClientsLosesNothing) {
    TestServer server(setup);
    std::string token = server.registerPlayer("busy");
    // Must cover one purchase for each client, since all of them are expected to succeed.
    server.editAccount("busy", [](AccountRow& a) { a.gem = 2000; });
    const auto& gold = rules::goldOffers()[1];
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&] {
            Reply r = server.post("/api/player/shop/buy",
                                  json(game::BuyShopItem{std::string(gold.id), false}), token);
            if (r.status() == 200) ++ok;
            // Reads run alongside the writes.
            server.get("/api/player/profile", token);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), kClients);
    game::Player p = server.profile(token);
    // Each purchase changes both balances. If two read the same old value and both wrote, gems
    // would be left over and coins would be missing.
    EXPECT_EQ(p.gem, 2000 - kClients * gold.gemPrice);
    EXPECT_EQ(p.coin, 250 + kClients * gold.amount);
}

// Copies of one purchase sent together and again later, as a client retrying a lost reply.
TEST_P(Concurrency, OnePurchaseCopiedAndRetriedIsPaidOnce) {
    TestServer server(setup);
    std::string token = server.registerPlayer("copies");
    server.editAccount("copies", [](AccountRow& a) { a.gem = 2000; });
    const auto& gold = rules::goldOffers()[1];
    // Built once, so every copy sends the same bytes.
    const std::string body = json(game::BuyShopItem{std::string(gold.id), false}).dump();
    std::vector<std::thread> threads;
    std::vector<std::string> replies(20);
    for (size_t i = 0; i < replies.size(); ++i) {
        threads.emplace_back([&, i] {
            // The shared key marks the requests as one purchase, whichever of them arrives first.
            replies[i] =
                server.post("/api/player/shop/buy", body, token, {"Idempotency-Key: buy-1"}).body;
        });
    }
    for (auto& t : threads)
        t.join();
    // Sent after all the others are done, so it meets a purchase already completed instead of one
    // in progress.
    replies.push_back(
        server.post("/api/player/shop/buy", body, token, {"Idempotency-Key: buy-1"}).body);
    // The whole body must match: a repeat gets the first answer again.
    for (const auto& reply : replies)
        EXPECT_EQ(reply, replies[0]);
    game::Player p = server.profile(token);
    EXPECT_EQ(p.gem, 2000 - gold.gemPrice);
    EXPECT_EQ(p.coin, 250 + gold.amount);
}

// Two separate suites, so that either store's cases can be picked by the name in front.
INSTANTIATE_TEST_SUITE_P(OnSqlite, Concurrency, ::testing::Values(Kind::sqlite));
INSTANTIATE_TEST_SUITE_P(OnPostgres, Concurrency, ::testing::Values(Kind::postgres));

}  // namespace
}  // namespace server::testing
