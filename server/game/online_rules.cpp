/*
 * Computes a hero's pull step and a battle's reward; strength 20, upgrade 2 and level 3 give 24,
 * thus 0.024.
 */
#include "online_rules.h"

namespace server::game::rules {

double pullStep(int strength, double upgradeStrength, int heroLevel) {
    const double s = strength + upgradeStrength * (heroLevel - 1);
    return s <= 40 ? s / 1000.0 : s / 4000.0;
}

Reward rewardFor(int winnerTeam, int myTeam) {
    if (winnerTeam == 0) return drawReward;
    return winnerTeam == myTeam ? winReward : lossReward;
}

}  // namespace server::game::rules
