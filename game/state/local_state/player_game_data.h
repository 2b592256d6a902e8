// Whether this run's start-up checks (internet, version) are still to pass. True at every
// launch, so the first main menu of a run always runs them, and again after each login.
#pragma once

namespace game {

class PlayerGameData {
public:
    static bool& IsFirstTime();
    // Set once the version check passed and cleared when start-up reached the filled menu: a
    // run that left the menu in between (the connection routed a relaunch into a battle or a
    // search) completes the rest of start-up at the next menu.
    static bool& IsStartupUnfinished();
};

}  // namespace game
