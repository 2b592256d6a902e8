// One hero of the game together with this player's upgrade progress on it, as the web API's
// hero list sends it and the save files keep it.
#pragma once

#include <cstdint>
#include <string>

namespace game {

struct Hero {
    std::string id;
    std::string name;  // hero key
    std::int32_t type = 0;
    std::string icon;
    std::int32_t strength = 0;
    std::int32_t costAmount = 0;
    std::int32_t costType = 0;
    std::int32_t levelRequired = 0;
    std::int32_t maxUpgrade = 0;
    float upgradeStrength = 0;
    std::int32_t playerLevel = 0;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("name", s.name);
        f("type", s.type);
        f("icon", s.icon);
        f("strength", s.strength);
        f("costAmount", s.costAmount);
        f("costType", s.costType);
        f("levelRequired", s.levelRequired);
        f("maxUpgrade", s.maxUpgrade);
        f("upgradeStrength", s.upgradeStrength);
        f("playerLevel", s.playerLevel);
    }

    friend bool operator==(const Hero&, const Hero&) = default;
};

}  // namespace game
