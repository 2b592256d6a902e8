#include "server/rules/game_rules.h"

#include <algorithm>

namespace server::rules {

LevelUp addExperience(int level, int xp, int gained) {
    LevelUp result{std::max(1, level), std::max(0, xp + gained)};
    while (result.xp >= xpToFill(result.level)) {
        result.xp -= xpToFill(result.level);
        ++result.level;
    }
    return result;
}

// Strengths stay at 40 or below at every level: above 40 the client's step falls to a quarter
// (s / 4000), so a stronger hero would pull weaker. Within that bound each hero is ahead of
// the one before at every equal upgrade level.
const std::array<HeroDef, 7>& heroes() {
    static const std::array<HeroDef, 7> list = {{
        {"boy", 0, 10, 2.0f, 0, 1, 10, 0, 40},
        {"zombie", 0, 12, 2.2f, 300, 2, 10, 30, 50},
        {"pirate", 1, 15, 2.5f, 600, 4, 7, 45, 60},
        {"robot", 1, 18, 2.8f, 1000, 6, 7, 60, 70},
        {"witch", 2, 21, 3.5f, 1600, 8, 5, 80, 80},
        {"ninja", 2, 24, 4.0f, 2400, 10, 5, 100, 90},
        {"rostam", 3, 28, 6.0f, 3500, 12, 3, 130, 100},
    }};
    return list;
}

const HeroDef* findHero(std::string_view key) {
    for (const HeroDef& hero : heroes()) {
        if (hero.key == key) return &hero;
    }
    return nullptr;
}

std::string heroId(const HeroDef& hero) {
    return "hero-" + std::string(hero.key);
}

const HeroDef* findHeroById(std::string_view id) {
    if (id.substr(0, 5) != "hero-") return nullptr;
    return findHero(id.substr(5));
}

float heroStrength(const HeroDef& hero, int upgradeLevel) {
    return static_cast<float>(hero.strength) +
           hero.upgradeStrength * static_cast<float>(upgradeLevel - 1);
}

double pullStep(float strength) {
    return strength <= 40.0f ? strength / 1000.0 : strength / 4000.0;
}

int upgradePrice(int type, int upgradeLevel) {
    static constexpr std::array<int, 4> base = {50, 90, 170, 420};
    if (type < 0 || type > 3) return 0;
    int b = base[static_cast<size_t>(type)];
    if (upgradeLevel <= 1) return b;
    return std::max(b, b * upgradeLevel - b);
}

std::vector<std::string> heroesUnlockedBetween(int oldLevel, int newLevel) {
    std::vector<std::string> keys;
    for (const HeroDef& hero : heroes()) {
        if (hero.levelRequired > oldLevel && hero.levelRequired <= newLevel) {
            keys.emplace_back(hero.key);
        }
    }
    return keys;
}

MatchReward botMatchReward(int winStatus, bool hardMode) {
    if (winStatus > 0) return hardMode ? MatchReward{18, 80} : MatchReward{12, 50};
    if (winStatus == 0) return hardMode ? MatchReward{9, 30} : MatchReward{6, 20};
    return hardMode ? MatchReward{4, 15} : MatchReward{3, 10};
}

const std::array<GoldOffer, 4>& goldOffers() {
    static const std::array<GoldOffer, 4> list = {{
        {kFreeGoldId, kFreeGoldAmount, 0},
        {"gold-500", 500, 10},
        {"gold-1200", 1200, 20},
        {"gold-3000", 3000, 45},
    }};
    return list;
}

const std::array<StoreOffer, 3>& gemOffers() {
    static const std::array<StoreOffer, 3> list = {{
        {"gem-100", "100 Gems", 100, 0.99f, {0, 100, {}}},
        {"gem-550", "550 Gems", 550, 4.99f, {0, 550, {}}},
        {"gem-1200", "1200 Gems", 1200, 9.99f, {0, 1200, {}}},
    }};
    return list;
}

const std::array<StoreOffer, 2>& packOffers() {
    static const std::array<StoreOffer, 2> list = {{
        // A new player's head start: a second hero and the gold and gems to upgrade it.
        {"pack-starter", "Starter Pack", 0, 2.99f, {1500, 100, "pirate"}},
        // A hundred boosters' worth of gold (34 each) and gems for gold when it runs out.
        {"pack-booster", "Booster Pack", 0, 4.99f, {3400, 50, {}}},
    }};
    return list;
}

int specialOfferSecondsLeft(long long now) {
    constexpr long long week = 7LL * 24 * 3600;
    long long left = week - (now % week);
    return static_cast<int>(left);
}

}  // namespace server::rules
