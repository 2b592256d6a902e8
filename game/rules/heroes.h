// The seven heroes and what a hero's level is worth: its strength, the rope step one tap of it
// gives, and the gold and player level its next upgrade asks. The web API sends this table to
// the game as the hero list; the hero screens and the bot match compute from the list with the
// same functions the server charges and simulates with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace game::rules {

struct HeroDef {
    std::string_view key;
    std::int32_t type;           // upgrade price tier 0..3
    std::int32_t strength;       // at upgrade level 1
    float upgradeStrength;       // gained per upgrade level
    std::int64_t costAmount;     // gold
    std::int32_t levelRequired;  // player level to buy it
    std::int32_t maxUpgrade;
    std::int64_t gemPrice;  // the shop's hero item
    std::int64_t maxUpgradeGemPrice;
};

// In hero key order (the portrait order). Strengths stay at 40 or below at every level: above
// 40 the step falls to a quarter, so a stronger hero would pull weaker. Within that bound each
// hero is ahead of the one before at every equal upgrade level.
inline constexpr std::array<HeroDef, 7> kHeroes = {{
    {"boy", 0, 10, 2.0f, 0, 1, 10, 0, 40},
    {"zombie", 0, 12, 2.2f, 300, 2, 10, 30, 50},
    {"pirate", 1, 15, 2.5f, 600, 4, 7, 45, 60},
    {"robot", 1, 18, 2.8f, 1000, 6, 7, 60, 70},
    {"witch", 2, 21, 3.5f, 1600, 8, 5, 80, 80},
    {"ninja", 2, 24, 4.0f, 2400, 10, 5, 100, 90},
    {"rostam", 3, 28, 6.0f, 3500, 12, 3, 130, 100},
}};
inline const std::array<HeroDef, 7>& heroes() {
    return kHeroes;
}
const HeroDef* findHero(std::string_view key);
// The web API's id of a hero; the same for every player.
std::string heroId(const HeroDef& hero);
const HeroDef* findHeroById(std::string_view id);

// Strength at upgrade level `upgradeLevel` (1 is the bought hero), in 32-bit float as both
// sides have always computed it.
float heroStrength(std::int32_t strength, float upgradeStrength, std::int32_t upgradeLevel);
inline float heroStrength(const HeroDef& hero, std::int32_t upgradeLevel) {
    return heroStrength(hero.strength, hero.upgradeStrength, upgradeLevel);
}

// How far one tap of a hero of `strength` moves the rope, in scene units. Above 40 the divisor
// is four times steeper; the switch starts just above 40 (40 pulls 0.04, 41 pulls 0.01025), so
// the table keeps every hero at 40 or below at its top level.
double pullStep(float strength);

// Gold asked for the upgrade from `upgradeLevel` to the next: the tier's base up to level 1 (a
// hero not yet bought shows level 0 and the base), the base times (level - 1) from level 2 on,
// so levels 1 and 2 cost the same; 0 for an unknown tier.
std::int64_t upgradePrice(std::int32_t type, std::int32_t upgradeLevel);

// Player level that the upgrade from `upgradeLevel` asks for.
constexpr std::int32_t upgradeLevelNeeded(std::int32_t upgradeLevel) {
    return 2 * upgradeLevel + 1;
}

}  // namespace game::rules
