// The game's rules as tables: the client shows and the server charges and simulates with these
// same functions, so a case here holds on both ends.
#include <gtest/gtest.h>

#include <limits>

#include "game/rules/heroes.h"
#include "game/rules/levels.h"
#include "game/rules/match_rules.h"
#include "game/rules/prices.h"

namespace game::rules {
namespace {

// An expected strength is the base plus perUpgrade for each level past the first. An expected step
// is that strength over 1000 up to 40 and over 4000 above it. So 38 + 1 x 2 = 40 gives 0.04, while
// one level more gives 41 / 4000 = 0.01025, a much weaker pull from a stronger hero.
TEST(Rules, StrengthAndPullStepWithTheDivisorSwitchJustAboveForty) {
    struct Case {
        std::int32_t strength;
        float perUpgrade;
        std::int32_t level;
        float strengthAt;
        double step;
    };
    for (const Case& c : std::initializer_list<Case>{
             {40, 0, 1, 40, 0.04},
             {41, 0, 1, 41, 0.01025},  // the steeper divisor starts above 40, not at it
             {80, 0, 1, 80, 0.02},
             {10, 1.5f, 1, 10, 0.01},
             {10, 1.5f, 4, 14.5f, 0.0145},
             {38, 1, 3, 40, 0.04},
             {38, 1, 4, 41, 0.01025},
             {30, 5.5f, 3, 41, 0.01025},
             {12, 2.2f, 6, 23, 0.023}}) {  // 2.2 x 5 + 12 is just below 23 in 32-bit float
        const float s = heroStrength(c.strength, c.perUpgrade, c.level);
        EXPECT_NEAR(s, c.strengthAt, 1e-5)
            << c.strength << "+" << c.perUpgrade << " at " << c.level;
        // The step is taken from the strength just computed, not from the table, so the pair is
        // tested as callers chain it.
        EXPECT_NEAR(pullStep(s), c.step, 1e-6) << c.strength << "+" << c.perUpgrade;
    }
}

TEST(Rules, SevenHeroesInKeyOrderEachPullingHarderThanTheOneBeforeAtEveryLevel) {
    const auto& list = heroes();
    const char* keys[] = {"boy", "zombie", "pirate", "robot", "witch", "ninja", "rostam"};
    const std::int32_t maxLevels[] = {10, 10, 7, 7, 5, 5, 3};
    // keys and maxLevels are read by the list's index, so a hero added to the list needs an entry
    // in both, at the same place.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const HeroDef& hero = list[i];
        EXPECT_EQ(hero.key, keys[i]);
        // Addresses are compared, not values: both lookups must return the entry inside heroes()
        // itself, never a copy.
        EXPECT_EQ(findHero(keys[i]), &hero);
        EXPECT_EQ(findHeroById(heroId(hero)), &hero);
        EXPECT_EQ(hero.maxUpgrade, maxLevels[i]) << hero.key;
        // A type outside the priced tiers gives 0, so this also catches a hero with an unknown
        // type.
        EXPECT_GT(upgradePrice(hero.type, 1), 0) << hero.key;
        // A stronger hero must never fall into the weaker step band above 40.
        EXPECT_LE(heroStrength(hero, hero.maxUpgrade), 40.0f) << hero.key;
        // Stops one short of the maximum, because each pass compares a level with the next one.
        for (std::int32_t level = 1; level < hero.maxUpgrade; ++level)
            EXPECT_LT(pullStep(heroStrength(hero, level)), pullStep(heroStrength(hero, level + 1)));
        // The first hero has nobody before it to be compared with.
        if (i == 0) continue;
        EXPECT_GT(hero.levelRequired, list[i - 1].levelRequired);
        EXPECT_GT(hero.costAmount, list[i - 1].costAmount);
        // The maximum levels never rise along the list, so each level tried here is one the weaker
        // hero can reach too.
        for (std::int32_t level = 1; level <= hero.maxUpgrade; ++level)
            EXPECT_GT(pullStep(heroStrength(hero, level)),
                      pullStep(heroStrength(list[i - 1], level)))
                << hero.key << " at " << level;
    }
    // Keys are matched with their case, and a bare key is not an id: ids come from heroId.
    EXPECT_EQ(findHero("Boy"), nullptr);
    EXPECT_EQ(findHeroById("boy"), nullptr);
}

// Each tier has a base price, multiplied by the level less one but never by less than one. Tier 1
// at level 4 costs 90 x 3 = 270, while levels 0, 1 and 2 all cost 90. A tier outside 0 to 3 costs
// 0.
TEST(Rules, UpgradePricesByTierAndLevel) {
    struct Case {
        std::int32_t type, level;
        std::int64_t price;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 1, 50},
                                                     {0, 2, 50},
                                                     {0, 3, 100},
                                                     {0, 0, 50},
                                                     {1, 0, 90},  // a hero not bought: the base
                                                     {1, 1, 90},
                                                     {1, 2, 90},
                                                     {1, 4, 270},
                                                     {2, 1, 170},
                                                     {2, 2, 170},
                                                     {2, 3, 340},
                                                     {3, 0, 420},
                                                     {3, 1, 420},
                                                     {3, 2, 420},
                                                     {3, 3, 840},
                                                     {4, 1, 0},
                                                     {-1, 5, 0}}) {
        EXPECT_EQ(upgradePrice(c.type, c.level), c.price) << c.type << " at " << c.level;
    }
    EXPECT_EQ(upgradeLevelNeeded(1), 3);
    EXPECT_EQ(upgradeLevelNeeded(2), 5);
}

TEST(Rules, LevelsFillAtFortyTimesTheLevelAndCarryOver) {
    EXPECT_EQ(levelFullXp(1), 40);
    EXPECT_EQ(levelFullXp(3), 120);
    struct Case {
        std::int32_t level;
        std::int64_t xp, gained;
        LevelUp after;
    };
    // Reaching the full amount exactly moves up: 20 + 20 = 40 gives level 2 with 0 left. A loss
    // stops at 0 XP and takes no level away. Level 0 counts as level 1, so 45 fills 40 and leaves
    // 5 at level 2.
    for (const Case& c : std::initializer_list<Case>{{1, 20, 19, {1, 39}},
                                                     {1, 20, 20, {2, 0}},
                                                     {1, 30, 95, {3, 5}},  // fills 40, then 80
                                                     {2, 3, -10, {2, 0}},
                                                     {0, 0, 45, {2, 5}}}) {
        const LevelUp up = addExperience(c.level, c.xp, c.gained);
        EXPECT_EQ(up.level, c.after.level) << c.level << " " << c.xp << "+" << c.gained;
        EXPECT_EQ(up.xp, c.after.xp) << c.level << " " << c.xp << "+" << c.gained;
    }
    // Amounts are 64-bit: a large reward neither wraps nor stalls.
    EXPECT_GT(addExperience(1, 0, 5'000'000'000LL).level, 400);
    // At the very end of the range the sum holds there: a high level with its remainder, at
    // once, and never a negative or wrapped amount.
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    // All three sums pass the 64-bit maximum. Filling levels up to n takes about 20 x n x n XP,
    // which puts the top near level 679 million, too many to step through one at a time.
    for (const LevelUp up : {addExperience(1, kTop - 5, 12), addExperience(1, kTop, kTop),
                             addExperience(1000, kTop, 1)}) {
        EXPECT_GT(up.level, 600'000'000);
        EXPECT_GE(up.xp, 0);
        // A remainder below the level's full amount shows that no further level was left unfilled.
        EXPECT_LT(up.xp, levelFullXp(up.level));
    }
    // The lowest 64-bit value has no positive counterpart, so negating it would overflow. It must
    // act like any other loss: 0 XP, same level.
    EXPECT_EQ(addExperience(5, 0, std::numeric_limits<std::int64_t>::min()).xp, 0);
    EXPECT_EQ(addExperience(5, 0, std::numeric_limits<std::int64_t>::min()).level, 5);
}

// All three values must match together, so the middle cases change one at a time. An all-zero
// profile is not a starting one either.
TEST(Rules, StartingProfileIsExactlyLevelOneXpTwentyCoin250) {
    EXPECT_TRUE(isStartingProfile(1, 20, 250));
    EXPECT_FALSE(isStartingProfile(2, 20, 250));
    EXPECT_FALSE(isStartingProfile(1, 21, 250));
    EXPECT_FALSE(isStartingProfile(1, 20, 251));
    EXPECT_FALSE(isStartingProfile(0, 0, 0));
}

TEST(Rules, MatchPricesEndLinesAndBoosters) {
    // The price rises by 34 a step from 20: 20 + 34 x 4 = 156.
    EXPECT_EQ(onlineMatchPrice(0), 20);
    EXPECT_EQ(onlineMatchPrice(1), 54);
    EXPECT_EQ(onlineMatchPrice(4), 156);
    // The line itself still counts as inside, on both sides; only a position past it has crossed.
    EXPECT_FALSE(beyondEndLine(2.2));
    EXPECT_FALSE(beyondEndLine(-2.2));
    EXPECT_TRUE(beyondEndLine(2.2000001));
    EXPECT_TRUE(beyondEndLine(-2.2000001));
    // The float nearest 2.2 lies just beyond it: a float rope there has crossed.
    EXPECT_TRUE(beyondEndLine(static_cast<float>(2.2)));
    EXPECT_TRUE(isBoosterId(0));
    EXPECT_TRUE(isBoosterId(3));
    EXPECT_FALSE(isBoosterId(4));
    EXPECT_FALSE(isBoosterId(-1));
}

}  // namespace
}  // namespace game::rules
