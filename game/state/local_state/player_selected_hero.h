// Whether the main menu must load the selected hero's animation set afresh rather than reuse
// the one it loaded last. Starts true, and ClearData sets it true again (after a login).
#pragma once

namespace game {

class PlayerSelectedHero {
public:
    static bool& IsSelected();
    static void ClearData();
};

}  // namespace game
