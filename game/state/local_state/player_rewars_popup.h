// The level-up to show when the main menu next opens: the level reached and the heroes it
// unlocked. Rewards of several matches add up until the main menu shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class PlayerRewarsPopup {
public:
    static bool& IsShown();
    static std::int32_t& NewLevel();
    // Hero keys (the text form of whatever the server sent), appended match after match.
    static std::vector<std::string>& NewHeros();

    // Nothing due: IsShown false, NewLevel -1, no heroes.
    static void ClearData();
};

}  // namespace game
