// Who won, read from the rope's side when the match ends, and how the result panel shows it.
#pragma once

#include <cstdint>
#include <optional>

namespace game {

// What the result panel shows. An empty optional leaves that widget as the scene has it: a
// draw shows the victory title with no winner flag at all.
struct MatchOutcome {
    std::optional<bool> playerFlag;
    bool rivalFlag = false;
    bool victoryTitle = false;
    std::optional<bool> defeatTitle;
    bool winSound = false;       // otherwise the losing sound
    std::int32_t winStatus = 0;  // as reported: 1 won, -1 lost, 0 draw
};

// The player pulls towards positive x.
MatchOutcome matchOutcome(float ropeX);

// An online match, decided by the game server: `winnerTeam` 0 is a draw, 1 or 2 that team
// won. None for a team outside 0..2 (nothing is shown, no sound plays).
std::optional<MatchOutcome> onlineOutcome(std::uint8_t winnerTeam, std::uint8_t myTeam);

}  // namespace game
