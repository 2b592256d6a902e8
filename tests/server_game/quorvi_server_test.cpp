// The game server inside a real quorvi-server with its SQLite database: what a battle costs and
// pays is read back from the store and through the web API.
#include <gtest/gtest.h>

#include "../server/test_server.h"
#include "protocol_client.h"
#include "server/app/game_server_host.h"
#include "server/service/player_service.h"
#include "server/store/store.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;
using platform::ValueList;
using platform::ValueMap;
using testing::dataOf;
using testing::messageOf;
using testing::ProtocolClient;

// The two ids stay empty until the pairing reply brings them, and the later messages of the battle
// must carry them.
struct Side {
    std::unique_ptr<ProtocolClient> client;
    std::string battleId, playerId;
};

ValueList ints(std::initializer_list<int> ids) {
    ValueList list;
    for (int id : ids)
        list.emplace_back(static_cast<std::int32_t>(id));
    return list;
}

// Alice, with one bought and one free booster, is the only one who taps, so she must win. Her
// charge is checked once the pairing is announced, and the rewards of both players after the end,
// each time against what the web API reads back.
TEST(GameServerInQuorviServer, ABattleIsPaidForAndRewardedInTheDatabase) {
    std::unique_ptr<GameServerHost> host;
    server::testing::TestServer::Setup setup;
    // The host needs the ServerApp, which it gets through this hook. It is declared before the web
    // server, so it is destroyed after it.
    setup.beforeStart = [&](ServerApp& app) { host = std::make_unique<GameServerHost>(app); };
    server::testing::TestServer web(setup);
    const std::string alice = web.registerPlayer("alice");
    const std::string bob = web.registerPlayer("bob");
    // Bob is left with his starting 250, which his sum at the end relies on.
    web.editAccount("alice", [](AccountRow& a) { a.coin = 500; });
    // The boy at his highest upgrade pulls 0.028 a tap, 0.056 with extra power.
    web.app().store().write(
        [](StoreTx& tx) { tx.setHeroLevel(tx.accountByName("alice")->id, "boy", 10); });

    Side a, b;
    for (auto [side, token] : {std::pair{&a, alice}, std::pair{&b, bob}}) {
        side->client = std::make_unique<ProtocolClient>(web.app().port());
        side->client->joinAndWait(token);
    }
    a.client->message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                               {"boosters", ints({0})},
                                               {"freeBoosters", ints({2})},
                                               {"hardMode", false}});
    // Bob searches only after Alice has her reply, so she is already waiting when his search
    // arrives.
    a.client->waitForMessage("match_making");
    b.client->message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                               {"boosters", ints({})},
                                               {"freeBoosters", ints({})},
                                               {"hardMode", false}});
    for (Side* s : {&a, &b}) {
        // Skips replies with another code, such as the one for a search still waiting. The null
        // check is needed because dataOf gives null for frames that are not messages.
        ValueMap found = s->client->waitFor([](const ValueMap& f) {
            const ValueMap* d = dataOf(f);
            return d && d->byteAt("founded") == std::uint8_t{1};
        });
        s->battleId = *dataOf(found)->stringAt("battleId");
        s->playerId = *dataOf(found)->mapAt("player")->stringAt("id");
    }
    // Charged when the battle was made: the fee and the one bought booster.
    EXPECT_EQ(web.profile(alice).coin, 500 - 20 - 34);
    for (Side* s : {&a, &b})
        s->client->message("game_ready", ValueMap{{"battleId", s->battleId}});
    a.client->waitForMessage("game_ready");
    // Switches on the booster she bought as 0, which buying alone does not do here.
    a.client->message("active_booster", ValueMap{{"battleId", a.battleId},
                                                 {"boosterId", static_cast<std::int32_t>(0)}});

    ValueMap result;
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    // Each round sends one tap, then takes in frames until none has come for 70 ms, which also
    // paces the taps. The 40 seconds are checked only between rounds.
    while (result.empty() && std::chrono::steady_clock::now() < deadline) {
        a.client->message("in_match", ValueMap{{"battleId", a.battleId}, {"playerId", a.playerId}});
        while (auto f = a.client->next(70ms)) {
            const ValueMap* m = messageOf(*f);
            if (m && *m->stringAt("type") == "match_finished") result = *m->mapAt("data");
        }
    }
    // Without a result the map is empty, and the lookups below would dereference null, so the test
    // stops here.
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result.byteAt("winnerTeam"), std::uint8_t{1});
    // 20 experience on top of the starting 20 fill level 1, which unlocks the zombie.
    EXPECT_EQ(*result.stringAt("newLevel"), "2");
    ASSERT_EQ(result.listAt("newHeros")->size(), 1u);
    EXPECT_EQ(*(*result.listAt("newHeros"))[0].asString(), "zombie");
    // The message tells the net gain, 60 - 54 = 6, while the store adds the full 60 to the 446
    // left after the charge and ends at 506.
    EXPECT_EQ(result.numberStringAt("earnedCoin"), 60 - 20 - 34);

    const ::game::Player stored = web.profile(alice);
    EXPECT_EQ(result.mapAt("player")->numberStringAt("coin"), stored.coin);
    EXPECT_EQ(stored.coin, 500 - 20 - 34 + 60);
    EXPECT_EQ(stored.level, 2);
    EXPECT_EQ(stored.totalVictory, 1);
    // Bob's client has its own socket thread, so his result was kept for him while only Alice's
    // frames were being read. He ends with 250 - 20 + 10 = 240.
    ValueMap lost = b.client->waitForMessage("match_finished");
    const ::game::Player loser = web.profile(bob);
    EXPECT_EQ(dataOf(lost)->mapAt("player")->numberStringAt("coin"), loser.coin);
    EXPECT_EQ(loser.coin, 250 - 20 + 10);
    EXPECT_EQ(loser.totalDefeat, 1);
}

}  // namespace
}  // namespace server::online
