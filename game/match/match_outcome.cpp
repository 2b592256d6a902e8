/*
 * Maps a finished match to what the result panel shows, either from the rope's side or from the
 * server's winning team.
 */
#include "game/match/match_outcome.h"

namespace game {

MatchOutcome matchOutcome(float ropeX) {
    if (ropeX > 0) return {true, false, true, false, true, 1};
    if (ropeX < 0) return {false, true, false, true, false, -1};
    return {std::nullopt, false, true, std::nullopt, true, 0};
}

std::optional<MatchOutcome> onlineOutcome(std::uint8_t winnerTeam, std::uint8_t myTeam) {
    // Unlike a rope draw, this one explicitly hides the player's flag and the defeat title.
    if (winnerTeam == 0) return MatchOutcome{false, false, true, false, true, 0};
    if (winnerTeam != 1 && winnerTeam != 2) return std::nullopt;
    if (winnerTeam == myTeam) return MatchOutcome{true, false, true, false, true, 1};
    return MatchOutcome{false, true, false, true, false, -1};
}

}  // namespace game
