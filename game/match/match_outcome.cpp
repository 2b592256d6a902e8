#include "game/match/match_outcome.h"

namespace game {

MatchOutcome matchOutcome(float ropeX) {
    if (ropeX > 0) return {true, false, true, false, true, 1};
    if (ropeX < 0) return {false, true, false, true, false, -1};
    return {std::nullopt, false, true, std::nullopt, true, 0};
}

}  // namespace game
