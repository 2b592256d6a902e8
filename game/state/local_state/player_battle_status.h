// Three routing flags around matches, handed from screen to screen for the whole run.
#pragma once

namespace game {

class PlayerBattleStatus {
public:
    // The online match screen opens on a battle that is already running.
    static bool& IsResumeGame();
    // The play-again button of a result panel was pressed.
    static bool& IsPlayAgain();
    // The matchmaking screen opens on a search the game server still holds for this player.
    static bool& IsMatchMakingAgain();

    static void ClearData();
};

}  // namespace game
