#include "server/game/online_rules.h"

namespace server::online::rules {

Reward rewardFor(int winnerTeam, int myTeam, bool hardMode) {
    if (winnerTeam == 0) return hardMode ? hardDrawReward : drawReward;
    if (winnerTeam == myTeam) return hardMode ? hardWinReward : winReward;
    return hardMode ? hardLossReward : lossReward;
}

}  // namespace server::online::rules
