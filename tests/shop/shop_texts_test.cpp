/*
 * Checks the functions that turn shop values into the words on the screen: costs, the two
 * countdowns, the level caps and the reason a hero box is closed. Plain values go in and the
 * returned text is compared, so no engine, server or save file takes part. The expected strings
 * are exact, down to the spaces around the colons.
 */
#include <gtest/gtest.h>

#include "game/screens/shop/shop_texts.h"

namespace game::shop {
namespace {

TEST(ShopTexts, CostsAreTheShortestFormOfTheFloat) {
    EXPECT_EQ(costText(4.99f), "4.99");
    EXPECT_EQ(costText(0.99f), "0.99");
    EXPECT_EQ(costText(10), "10");
    EXPECT_EQ(costText(2.5f), "2.5");
    EXPECT_EQ(costText(0), "0");
    EXPECT_EQ(costText(130), "130");
}

// Whole units are cut off, not rounded: 59 minutes 59 seconds reads 59m, and the last 59 seconds
// already read as zero.
TEST(ShopTexts, OfferCountdownFollowsTheFloatStepsAndStopsAtZero) {
    const std::pair<int, const char*> cases[] = {
        {86400 + 3 * 3600, "1d : 3h : 0m"},
        {3 * 86400 + 5 * 3600 + 720, "3d : 5h : 12m"},
        {59 * 60 + 59, "0d : 0h : 59m"},
        {59, "0d : 0h : 0m"},
        {0, "0d : 0h : 0m"},
        {-5, "0d : 0h : 0m"},  // never "-1d : 23h : 59m"
    };
    for (auto [seconds, text] : cases)
        EXPECT_EQ(offerCountdownText(seconds), text) << seconds;
}

TEST(ShopTexts, CoinTimerShowsTwoDigitsEach) {
    EXPECT_EQ(coinTimerText(3600 + 2 * 60 + 5), "01 : 02 : 05");
    // 7147 is 3600 + 59 x 60 + 7, so each part needs its own padding.
    EXPECT_EQ(coinTimerText(7147), "01 : 59 : 07");
    EXPECT_EQ(coinTimerText(1), "00 : 00 : 01");
    EXPECT_EQ(coinTimerText(0), "00 : 00 : 00");
    EXPECT_EQ(coinTimerText(4 * 3600), "04 : 00 : 00");
}

TEST(ShopTexts, MaximumLevelsByHero) {
    EXPECT_EQ(maxLevelText("boy"), "10");
    EXPECT_EQ(maxLevelText("robot"), "7");
    EXPECT_EQ(maxLevelText("ninja"), "5");
    EXPECT_EQ(maxLevelText("rostam"), "3");
    EXPECT_EQ(maxLevelText("dragon"), "");
}

// A closed hero box says why it is closed, so that owning a hero never looks like waiting for it.
TEST(ShopTexts, AClosedHeroBoxTellsOwnedMaxedAndNotForSaleApart) {
    // Level 5 lies between the pirate's requirement of 4 and the witch's of 8, which separates a
    // box closed by level from one closed for another reason.
    Player player;
    player.level = 5;
    player.unlockedHeros = {"boy", "rostam"};
    auto hero = [](const char* key, int levelRequired, int maxUpgrade, int playerLevel) {
        Hero h;
        h.name = key;
        h.levelRequired = levelRequired;
        h.maxUpgrade = maxUpgrade;
        h.playerLevel = playerLevel;
        return h;
    };
    const std::vector<Hero> heros = {hero("boy", 1, 10, 4), hero("rostam", 3, 3, 3),
                                     hero("witch", 8, 5, 1), hero("pirate", 4, 7, 1)};
    // The level is named before ownership: the witch is not owned either, yet her maximum box
    // reads LEVEL 8.
    struct Case {
        bool maxBox;
        const char* key;
        HeroLock reason;
        const char* label;
    } cases[] = {
        {false, "boy", HeroLock::Owned, "OWNED"},
        {false, "witch", HeroLock::NotForSale, "LEVEL 8"},
        {false, "pirate", HeroLock::NotForSale, ""},
        {true, "rostam", HeroLock::Maxed, "MAXED"},
        {true, "boy", HeroLock::NotForSale, ""},  // owned, still upgradable
        {true, "pirate", HeroLock::NotForSale, "NOT OWNED"},
        {true, "witch", HeroLock::NotForSale, "LEVEL 8"},
        {false, "dragon", HeroLock::NotForSale, ""},
    };
    for (const Case& c : cases) {
        const HeroLockLook look = heroLockLook(c.maxBox, c.key, player, heros);
        EXPECT_EQ(look.reason, c.reason) << c.key << (c.maxBox ? " max" : "");
        EXPECT_EQ(look.label, c.label) << c.key << (c.maxBox ? " max" : "");
    }
}

}  // namespace
}  // namespace game::shop
