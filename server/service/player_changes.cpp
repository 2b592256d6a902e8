/*
 * The arithmetic on a player's row behind boosters, match pay and the free gold timer. Functions
 * given an AccountRow change only the caller's copy, so the caller has to store it in the same
 * transaction; takeBoosters also writes its grants to the store itself, and those grants are what
 * the hourly limit is later counted from.
 */
#include "server/service/player_changes.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace server::player_changes {

std::map<std::string, int> ownedLevels(StoreTx& tx, int64_t playerId) {
    std::map<std::string, int> owned;
    for (auto& row : tx.heroLevels(playerId))
        owned[row.hero] = row.level;
    return owned;
}

game::Hero toHero(const rules::HeroDef& def, int playerLevel) {
    game::Hero h;
    h.id = rules::heroId(def);
    h.name = std::string(def.key);
    h.type = def.type;
    h.icon = std::string(def.key);
    h.strength = def.strength;
    h.costAmount = def.costAmount;
    h.costType = 0;  // gold
    h.levelRequired = def.levelRequired;
    h.maxUpgrade = def.maxUpgrade;
    h.upgradeStrength = def.upgradeStrength;
    h.playerLevel = playerLevel;
    return h;
}

float hoursPlayed(double seconds) {
    // 36 seconds are a hundredth of an hour: 5,000 seconds give 138.9, rounded to 139, so 1.39
    // hours.
    return static_cast<float>(std::round(seconds / 36.0) / 100.0);  // hours, two decimals
}

std::optional<std::string> boosterProblem(const std::vector<int>& bought,
                                          const std::vector<int>& free) {
    bool seen[rules::kBoosterKinds] = {};
    for (const auto* list : {&bought, &free}) {
        for (int id : *list) {
            // Has to come before seen[id], which would otherwise be read outside the array. Both
            // lists share the array, so bought {1} with free {1} is refused.
            if (id < 0 || id >= rules::kBoosterKinds) return "Unknown booster";
            if (seen[id]) return "Each booster can be used once per match";
            seen[id] = true;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<int>> takeBoosters(StoreTx& tx, AccountRow& a,
                                             const std::vector<int>& bought,
                                             const std::vector<int>& free, int entryFee,
                                             int64_t nowMs) {
    std::int64_t price = entryFee + rules::kBoosterPrice * static_cast<std::int64_t>(bought.size());
    if (a.coin < price) return std::nullopt;
    a.coin -= price;
    std::vector<int> granted = bought;
    // Counted once, then lowered with each grant. With one left, free {0, 3} grants 0 and drops 3,
    // and the match still goes ahead.
    int freeLeft =
        rules::kFreeBoostersPerHour - grantsWithin(tx, a.id, kFreeBoosterGrant, nowMs, kHourMs);
    for (int id : free) {
        if (freeLeft <= 0) {
            spdlog::info("free booster {} of player {} over the hourly limit", id, a.id);
            continue;
        }
        tx.addGrant(a.id, kFreeBoosterGrant, nowMs);
        granted.push_back(id);
        --freeLeft;
    }
    return granted;
}

Payout pay(AccountRow& a, int winStatus, int coin, int xp, int gem, double seconds) {
    if (winStatus > 0) {
        ++a.totalVictory;
    } else if (winStatus < 0) {
        ++a.totalDefeat;
    } else {
        ++a.totalDraw;
    }
    int oldLevel = a.level;
    rules::LevelUp up = rules::addExperience(a.level, a.xp, xp);
    a.level = up.level;
    a.xp = up.xp;
    // The sum stops at the ends of the 64-bit range, and a loss cannot take the balance below
    // zero: 30 gold and -50 leave 0.
    a.coin = std::max<int64_t>(0, addAmounts(a.coin, coin));
    a.gem = std::max<int64_t>(0, addAmounts(a.gem, gem));
    a.secondsPlayed += std::clamp(seconds, 0.0, double(rules::kMaxCountedMatchSeconds));
    Payout p;
    if (a.level > oldLevel) {
        p.newLevel = a.level;
        p.newHeros = rules::heroesUnlockedBetween(oldLevel, a.level);
    }
    return p;
}

bool freeGoldTakenAhead(const AccountRow& a, int64_t nowMs) {
    // The row holds whole seconds, the clock gives milliseconds: at 5,900 ms a stored 5 is not
    // ahead, a stored 6 is.
    return a.freeGoldTakenAt > nowMs / 1000;
}

void clampFreeGold(AccountRow& a, int64_t nowMs) {
    if (freeGoldTakenAhead(a, nowMs)) a.freeGoldTakenAt = nowMs / 1000;
}

int grantsWithin(StoreTx& tx, int64_t playerId, std::string_view kind, int64_t nowMs,
                 int64_t windowMs) {
    // The second count removes the gifts stamped after now; the + 1 keeps one stamped in this very
    // millisecond.
    return tx.countGrants(playerId, kind, nowMs - windowMs) -
           tx.countGrants(playerId, kind, nowMs + 1);
}

bool freeGoldReady(const AccountRow& a, int64_t nowMs) {
    // 0 stands for never taken and is ready at once. With the rule's four hours, gold taken at
    // second 1,000 is ready from second 15,400.
    return a.freeGoldTakenAt == 0 ||
           nowMs / 1000 >= a.freeGoldTakenAt + rules::kFreeGoldHours * 3600LL;
}

}  // namespace server::player_changes
