/*
 * Works out match rewards, shop offers and hero unlocks from fixed tables and plain arithmetic.
 * The offer lists are static, so callers share one copy and their references stay valid. No clock
 * is read here: levels, results and the time come in as arguments.
 */
#include "server/rules/game_rules.h"

#include <algorithm>

namespace server::rules {

std::vector<std::string> heroesUnlockedBetween(int oldLevel, int newLevel) {
    std::vector<std::string> keys;
    for (const HeroDef& hero : heroes()) {
        // Open below, closed above: going from level 3 to 5 gives heroes of levels 4 and 5, and an
        // unchanged level gives none.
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
    // Rounds are whole weeks counted from time 0. The result is 604800 at a round's start and 1 in
    // its last second, so it does not reach 0 for a `now` of 0 or more.
    long long left = week - (now % week);
    return static_cast<int>(left);
}

}  // namespace server::rules
