// Whether this run's start-up checks (internet, version) are still to pass. True at every
// launch, so the first main menu of a run always runs them, and again after each login.
#pragma once

namespace game {

class PlayerGameData {
public:
    static bool& IsFirstTime();
};

}  // namespace game
