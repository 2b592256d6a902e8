// What the start-up checks and the main menu ask of each other. Both live in the main menu's
// scene; each finds the other there through these interfaces, so neither includes the other.
#pragma once

#include "game/state/local_state/save_records.h"

namespace game {

// Implemented by the main menu's controller (scene object "MainMenuController").
class MainMenuFill {
public:
    virtual ~MainMenuFill() = default;
    // Fills the menu from the save files (the argument is what start-up just stored).
    virtual void loadMainUi(const LocalPlayerData& localPlayerData) = 0;
    // Hides the hero figure behind a popup of start-up.
    virtual void hideCharacter() = 0;
    // Undoes hideCharacter once start-up got through after all.
    virtual void showCharacterAgain() {}
};

// Implemented by the start-up checks (scene object "FirstLoading").
class StartupChecks {
public:
    virtual ~StartupChecks() = default;
    // The whole chain: internet, version, login, profile, heroes, shop, settings, then the
    // menu's loadMainUi.
    virtual void getPlayerData() = 0;
};

}  // namespace game
