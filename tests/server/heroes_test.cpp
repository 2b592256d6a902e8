// The hero list, buying, selecting and upgrading heroes, and the hero rules behind them.

#include <gtest/gtest.h>

#include "server/rules/game_rules.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Each entry is matched by index with kHeroKeys, so the order counts as well as the content. A new
// account reads level 1 for all seven heroes, the ones it has not bought included. The size is
// asserted first because the loop indexes the list up to 6.
TEST(Heroes, ListHasEveryHeroInKeyOrderWithThePlayersLevels) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    auto reply = as<game::HeroResponse>(server.get("/api/hero", token));
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.heros.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(reply.heros[i].name, game::kHeroKeys[i]);
        EXPECT_EQ(reply.heros[i].playerLevel, 1);
        EXPECT_FALSE(reply.heros[i].id.empty());
    }
}

// One account is walked through the refusals, each edit lifting one obstacle: first the level,
// then the gold.
TEST(Heroes, BuyingNeedsTheLevelAndTheGoldAndSelectingNeedsOwnership) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    auto buy = [&](const std::string& id) {
        return server.post("/api/hero/buy", json(game::SelectHero{id}), token);
    };
    auto select = [&](const std::string& id) {
        return server.post("/api/hero/select", json(game::SelectHero{id}), token);
    };
    EXPECT_EQ(buy("hero-zombie").status(), 403);  // level 1, zombie needs 2
    EXPECT_EQ(select("hero-zombie").status(), 403);
    EXPECT_EQ(buy("hero-nobody").status(), 404);
    EXPECT_EQ(select("").status(), 404);
    // A new account already owns the boy, so buying him is a conflict (409) and not a lack of
    // level or gold.
    EXPECT_EQ(buy("hero-boy").status(), 409);

    server.editAccount("ann", [](AccountRow& a) { a.level = 2; });
    EXPECT_EQ(buy("hero-zombie").status(), 403);  // 250 gold, zombie costs 300
    // 310 gold less the zombie's 300 leaves the 10 checked below.
    server.editAccount("ann", [](AccountRow& a) { a.coin = 310; });
    Reply bought = buy("hero-zombie");
    ASSERT_EQ(bought.status(), 200) << bought.body;
    game::Player p = as<game::GeneralResponseWithPlayer>(bought).player;
    EXPECT_EQ(p.coin, 10);
    EXPECT_EQ(p.unlockedHeros, (std::vector<std::string>{"boy", "zombie"}));
    // Buying adds to the owned heroes but leaves the selected one alone; it takes the select call
    // further down to change heroName.
    EXPECT_EQ(p.heroName, "boy");
    EXPECT_EQ(buy("hero-zombie").status(), 409);

    Reply selected = select("hero-zombie");
    ASSERT_EQ(selected.status(), 200);
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(selected).player.heroName, "zombie");
    // Reading the profile again shows the choice was stored and not just echoed in the reply.
    EXPECT_EQ(server.profile(token).heroName, "zombie");
}

TEST(Heroes, TheTutorialUpgradeIsFreeOnceThenUpgradesNeedLevelAndGold) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    // testMode false asks for the tutorial's free upgrade, and true for an ordinary paid one.
    auto upgrade = [&](const std::string& id, bool testMode) {
        return server.post("/api/hero/upgrade", json(game::UpgradeHero{id, testMode}), token);
    };
    // The tutorial's upgrade: free, whatever the player's level.
    Reply gift = upgrade("hero-boy", false);
    ASSERT_EQ(gift.status(), 200) << gift.body;
    game::Player p = as<game::GeneralResponseWithPlayer>(gift).player;
    EXPECT_EQ(p.coin, 250);
    EXPECT_EQ(p.heroLevel, 2);

    // Once only. A replayed tutorial's upgrade is answered as done and gives nothing.
    const game::Player afterGift = server.profile(token);
    Reply replay = upgrade("hero-boy", false);
    ASSERT_EQ(replay.status(), 200) << replay.body;
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(replay).player, afterGift);
    EXPECT_EQ(server.profile(token), afterGift);
    EXPECT_EQ(upgrade("hero-zombie", false).status(), 403);  // not owned, replay or not

    // Afterwards the usual rules hold. Level 2 -> 3 needs player level 5.
    EXPECT_EQ(upgrade("hero-boy", true).status(), 403);
    EXPECT_EQ(upgrade("hero-zombie", true).status(), 403);  // not owned
    // Level 5 meets the requirement for 2 -> 3, so being one gold short of 50 is what the next
    // refusal rests on.
    server.editAccount("ann", [](AccountRow& a) {
        a.level = 5;
        a.coin = 49;
    });
    EXPECT_EQ(upgrade("hero-boy", true).status(), 403);  // costs 50
    // 60 gold less 50 leaves 10, and the hero moves from level 2 to 3.
    server.editAccount("ann", [](AccountRow& a) { a.coin = 60; });
    Reply paid = upgrade("hero-boy", true);
    ASSERT_EQ(paid.status(), 200) << paid.body;
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(paid).player.coin, 10);
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(paid).player.heroLevel, 3);
    auto heroes = as<game::HeroResponse>(server.get("/api/hero", token));
    // The boy is first in the list, so index 0 must show the same level as the player's heroLevel
    // above.
    EXPECT_EQ(heroes.heros[0].playerLevel, 3);
}

TEST(Heroes, AFullyUpgradedHeroCannotGoFurther) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    // Level and gold are set high enough for all nine upgrades, so the 409 at the end can come
    // from the hero's top level alone.
    server.editAccount("ann", [](AccountRow& a) {
        a.level = 30;
        a.coin = 100000;
    });
    // Nine paid upgrades take the boy from level 1 to 10. The assert stops at the first refusal
    // and prints the level it started from.
    for (int level = 1; level < 10; ++level) {
        ASSERT_EQ(server.post("/api/hero/upgrade", json(game::UpgradeHero{"hero-boy", true}), token)
                      .status(),
                  200)
            << level;
    }
    EXPECT_EQ(
        server.post("/api/hero/upgrade", json(game::UpgradeHero{"hero-boy", true}), token).status(),
        409);
    EXPECT_EQ(server.profile(token).heroLevel, 10);
}

}  // namespace
}  // namespace server::testing
