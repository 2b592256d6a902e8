#include "game/rules/heroes.h"

#include <algorithm>

namespace game::rules {

// Strengths stay at 40 or below at every level: above 40 the step falls to a quarter, so a
// stronger hero would pull weaker. Within that bound each hero is ahead of the one before at
// every equal upgrade level.
const std::array<HeroDef, 7>& heroes() {
    static const std::array<HeroDef, 7> list = {{
        {"boy", 0, 10, 2.0f, 0, 1, 10, 0, 40},
        {"zombie", 0, 12, 2.2f, 300, 2, 10, 30, 50},
        {"pirate", 1, 15, 2.5f, 600, 4, 7, 45, 60},
        {"robot", 1, 18, 2.8f, 1000, 6, 7, 60, 70},
        {"witch", 2, 21, 3.5f, 1600, 8, 5, 80, 80},
        {"ninja", 2, 24, 4.0f, 2400, 10, 5, 100, 90},
        {"rostam", 3, 28, 6.0f, 3500, 12, 3, 130, 100},
    }};
    return list;
}

const HeroDef* findHero(std::string_view key) {
    for (const HeroDef& hero : heroes()) {
        if (hero.key == key) return &hero;
    }
    return nullptr;
}

std::string heroId(const HeroDef& hero) {
    return "hero-" + std::string(hero.key);
}

const HeroDef* findHeroById(std::string_view id) {
    if (id.substr(0, 5) != "hero-") return nullptr;
    return findHero(id.substr(5));
}

float heroStrength(std::int32_t strength, float upgradeStrength, std::int32_t upgradeLevel) {
    return static_cast<float>(strength) + upgradeStrength * static_cast<float>(upgradeLevel - 1);
}

double pullStep(float strength) {
    return strength <= 40.0f ? strength / 1000.0 : strength / 4000.0;
}

std::int64_t upgradePrice(std::int32_t type, std::int32_t upgradeLevel) {
    static constexpr std::array<std::int64_t, 4> base = {50, 90, 170, 420};
    if (type < 0 || type >= static_cast<std::int32_t>(base.size())) return 0;
    const std::int64_t b = base[static_cast<std::size_t>(type)];
    if (upgradeLevel <= 1) return b;
    return b * (upgradeLevel - 1);
}

}  // namespace game::rules
