// The hero list, buying, selecting and upgrading heroes, and the hero rules behind them.

#include <gtest/gtest.h>

#include "server/rules/game_rules.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Checks the balance of the hero table: within a hero each level pulls harder than the last, and
// at equal level each hero pulls harder than the one before it in the list, while also needing a
// higher player level and costing more.
TEST(HeroRules, SevenHeroesEachPullingHarderThanTheOneBeforeAtEveryLevel) {
    const auto& list = rules::heroes();
    // Expected top levels in list order. They never rise along the list, so every level a hero can
    // reach also exists for the hero before it, which the last loop relies on.
    const int maxLevels[] = {10, 10, 7, 7, 5, 5, 3};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].maxUpgrade, maxLevels[i]) << list[i].key;
        EXPECT_GE(list[i].type, 0);
        EXPECT_LE(list[i].type, 3);
        // A stronger hero must never fall into the weaker step band above 40.
        EXPECT_LE(rules::heroStrength(list[i], list[i].maxUpgrade), 40.0f) << list[i].key;
        for (int level = 1; level < list[i].maxUpgrade; ++level) {
            EXPECT_LT(rules::pullStep(rules::heroStrength(list[i], level)),
                      rules::pullStep(rules::heroStrength(list[i], level + 1)));
        }
        // The first hero has no predecessor to compare with.
        if (i == 0) continue;
        EXPECT_GT(list[i].levelRequired, list[i - 1].levelRequired);
        EXPECT_GT(list[i].costAmount, list[i - 1].costAmount);
        for (int level = 1; level <= list[i].maxUpgrade; ++level) {
            EXPECT_GT(rules::pullStep(rules::heroStrength(list[i], level)),
                      rules::pullStep(rules::heroStrength(list[i - 1], level)))
                << list[i].key << " at " << level;
        }
    }
}

// The price depends on the hero's type and its current level, before the upgrade. Type 2 costs 170
// at levels 1 and 2 and 340 at level 3, while type 5, outside the range 0 to 3 that the heroes
// use, gives 0.
TEST(HeroRules, UpgradePricesByTier) {
    struct Case {
        int type, level, price;
    };
    const Case cases[] = {{0, 1, 50},  {0, 2, 50},  {0, 3, 100}, {1, 1, 90},
                          {1, 4, 270}, {2, 1, 170}, {2, 2, 170}, {2, 3, 340},
                          {3, 1, 420}, {3, 2, 420}, {5, 3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(rules::upgradePrice(c.type, c.level), c.price) << c.type << "/" << c.level;
    }
    // The argument is the hero's current level: going from 2 to 3 takes a player of level 5, as
    // the upgrade test below also finds through the API.
    EXPECT_EQ(rules::upgradeLevelNeeded(2), 5);
}

TEST(Heroes, ListHasEveryHeroInKeyOrderWithThePlayersLevels) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    auto reply = as<game::HeroResponse>(server.get("/api/hero", token));
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.heros.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(reply.heros[i].name, game::kHeroKeys[i]);
        // Heroes the player has not bought are listed too, and they also report level 1.
        EXPECT_EQ(reply.heros[i].playerLevel, 1);
        EXPECT_FALSE(reply.heros[i].id.empty());
    }
}

// Each step lifts one obstacle at a time, so that a refusal can have only one cause. Unknown ids
// give 404, a missing level, too little gold or a hero not owned gives 403, and a hero already
// owned gives 409.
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
    // A new account already owns this hero, so buying it is a conflict rather than a purchase.
    EXPECT_EQ(buy("hero-boy").status(), 409);

    server.editAccount("ann", [](AccountRow& a) { a.level = 2; });
    EXPECT_EQ(buy("hero-zombie").status(), 403);  // 250 gold, zombie costs 300
    server.editAccount("ann", [](AccountRow& a) { a.coin = 310; });
    Reply bought = buy("hero-zombie");
    ASSERT_EQ(bought.status(), 200) << bought.body;
    game::Player p = as<game::GeneralResponseWithPlayer>(bought).player;
    EXPECT_EQ(p.coin, 10);
    EXPECT_EQ(p.unlockedHeros, (std::vector<std::string>{"boy", "zombie"}));
    // Buying only unlocks the hero. The selected one stays until a select request changes it.
    EXPECT_EQ(p.heroName, "boy");
    // Only 10 gold is left, yet the answer is 409 and not 403: ownership is checked before the
    // price.
    EXPECT_EQ(buy("hero-zombie").status(), 409);

    Reply selected = select("hero-zombie");
    ASSERT_EQ(selected.status(), 200);
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(selected).player.heroName, "zombie");
    // Read back through a separate request, to show that the selection was stored and not just
    // echoed in the reply.
    EXPECT_EQ(server.profile(token).heroName, "zombie");
}

TEST(Heroes, TheTutorialUpgradeIsFreeOnceThenUpgradesNeedLevelAndGold) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    // With testMode false the request is the tutorial's free upgrade; with true it goes through
    // the normal level and gold checks.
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
    // Comparing the whole player shows that the replay changed nothing at all, neither gold nor
    // hero level nor any other field.
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(replay).player, afterGift);
    EXPECT_EQ(server.profile(token), afterGift);
    EXPECT_EQ(upgrade("hero-zombie", false).status(), 403);  // not owned, replay or not

    // Afterwards the usual rules hold. Level 2 -> 3 needs player level 5.
    EXPECT_EQ(upgrade("hero-boy", true).status(), 403);
    EXPECT_EQ(upgrade("hero-zombie", true).status(), 403);  // not owned
    // The level requirement is now met and the gold is one short of 50, so only the price can
    // cause the next refusal.
    server.editAccount("ann", [](AccountRow& a) {
        a.level = 5;
        a.coin = 49;
    });
    EXPECT_EQ(upgrade("hero-boy", true).status(), 403);  // costs 50
    server.editAccount("ann", [](AccountRow& a) { a.coin = 60; });
    Reply paid = upgrade("hero-boy", true);
    ASSERT_EQ(paid.status(), 200) << paid.body;
    // 60 gold minus the price of 50 leaves 10.
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(paid).player.coin, 10);
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(paid).player.heroLevel, 3);
    auto heroes = as<game::HeroResponse>(server.get("/api/hero", token));
    EXPECT_EQ(heroes.heros[0].playerLevel, 3);
}

TEST(Heroes, AFullyUpgradedHeroCannotGoFurther) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    // Level and gold are set high enough that neither stops an upgrade, which leaves the hero's
    // own top level as the only limit.
    server.editAccount("ann", [](AccountRow& a) {
        a.level = 30;
        a.coin = 100000;
    });
    // Nine upgrades take the hero from level 1 to level 10. Each must succeed, or the refusal
    // checked afterwards would be tested at the wrong level.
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
