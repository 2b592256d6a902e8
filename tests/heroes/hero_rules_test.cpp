// The hero screens' rules as tables: slot states, upgrade prices, strengths and the upgrade
// button's look.
#include <gtest/gtest.h>

#include "game/screens/heroes/hero_rules.h"

namespace game {
namespace {

Hero hero(const char* key, std::int32_t levelRequired = 1) {
    Hero h;
    h.id = std::string("hero-") + key;
    h.name = key;
    h.levelRequired = levelRequired;
    h.maxUpgrade = 10;
    h.playerLevel = 1;
    return h;
}

Player player(std::int32_t level, std::vector<std::string> owned = {"boy"},
              std::string selected = "boy") {
    Player p;
    p.level = level;
    p.unlockedHeros = std::move(owned);
    p.heroName = std::move(selected);
    return p;
}

TEST(HeroRules, SlotStatesWithTheLevelBoundaryForSale) {
    const Hero pirate = hero("pirate", 4);
    EXPECT_EQ(heroSlotState(pirate, player(3)), HeroSlotState::Locked);
    EXPECT_EQ(heroSlotState(pirate, player(4)), HeroSlotState::ForSale);
    EXPECT_EQ(heroSlotState(pirate, player(5)), HeroSlotState::ForSale);
    // Owning wins over any level; the selected one is the one named in the profile.
    EXPECT_EQ(heroSlotState(pirate, player(1, {"boy", "pirate"})), HeroSlotState::Owned);
    EXPECT_EQ(heroSlotState(pirate, player(1, {"boy", "pirate"}, "pirate")),
              HeroSlotState::Selected);
    EXPECT_EQ(heroSlotState(hero("boy"), player(1)), HeroSlotState::Selected);
}

TEST(HeroRules, StrengthsAreFloatTruncatedAndNeverShowBelowTwo) {
    struct Case {
        std::int32_t strength;
        float perUpgrade;
        std::int32_t level;
        HeroStrengths shown;
    };
    for (const Case& c : std::initializer_list<Case>{
             {10, 2.5f, 2, {12, 15, 3}},  // 12.5 -> 12, 15
             {12, 2.2f, 6, {23, 25, 2}},  // zombie at 6: 2.2 x 5 + 12 is 23 in 32-bit float
             {28, 6.0f, 3, {40, 46, 6}},
             {0, 0.0f, 1, {2, 0, -2}},  // nothing at all shows 2; the gain counts from it
             {1, 0.5f, 1, {1, 1, 0}},
             {-5, 1.0f, 2, {2, -3, -5}}}) {
        Hero h = hero("boy");
        h.strength = c.strength;
        h.upgradeStrength = c.perUpgrade;
        h.playerLevel = c.level;
        const HeroStrengths s = heroStrengths(h);
        EXPECT_EQ(s.current, c.shown.current) << c.strength << "+" << c.perUpgrade;
        EXPECT_EQ(s.next, c.shown.next) << c.strength << "+" << c.perUpgrade;
        EXPECT_EQ(s.gain, c.shown.gain) << c.strength << "+" << c.perUpgrade;
    }
}

TEST(HeroRules, TheUpgradeButtonsLookFollowsLevelMaximumOwnershipAndTutorial) {
    Hero boy = hero("boy");
    boy.playerLevel = 2;
    boy.type = 0;
    // Level 2 -> 3 opens at player level 5.
    UpgradeOffer low = upgradeOffer(boy, player(4), false);
    EXPECT_EQ(low.look, UpgradeLook::NotAvailable);
    EXPECT_EQ(low.unlockLevel, 5);
    UpgradeOffer open = upgradeOffer(boy, player(5), false);
    EXPECT_EQ(open.look, UpgradeLook::Available);
    EXPECT_FALSE(open.unlockLevel);
    EXPECT_EQ(open.price, 50);

    // Fully upgraded: the maximum look and no unlock level, however low the player is.
    boy.playerLevel = boy.maxUpgrade = 10;
    UpgradeOffer full = upgradeOffer(boy, player(3), false);
    EXPECT_EQ(full.look, UpgradeLook::FullyUpgraded);
    EXPECT_FALSE(full.unlockLevel);
    boy.maxUpgrade = 7;  // beyond the maximum counts as full too
    EXPECT_EQ(upgradeOffer(boy, player(30), false).look, UpgradeLook::FullyUpgraded);

    // The tutorial offers its free upgrade on an owned hero whatever the levels...
    Hero fresh = hero("boy");
    UpgradeOffer tutorial = upgradeOffer(fresh, player(1), true);
    EXPECT_EQ(tutorial.look, UpgradeLook::Available);
    EXPECT_FALSE(tutorial.unlockLevel);
    EXPECT_EQ(tutorial.price, 50);
    // ...and no hero the player does not own offers an upgrade at all.
    Hero zombie = hero("zombie", 2);
    for (bool pending : {false, true}) {
        UpgradeOffer notMine = upgradeOffer(zombie, player(30), pending);
        EXPECT_EQ(notMine.look, UpgradeLook::NotAvailable);
        EXPECT_FALSE(notMine.unlockLevel);
    }
}

}  // namespace
}  // namespace game
