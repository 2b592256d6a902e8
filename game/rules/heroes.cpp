/*
 * Finds heroes in the shared table by key or prefixed id, and turns strength and upgrade level
 * into rope step and gold price by plain arithmetic that keeps no state.
 */
#include "game/rules/heroes.h"

#include <algorithm>

namespace game::rules {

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
    // An id shorter than five characters fails here, so the substr(5) below cannot start past the
    // end and throw.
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
    // Tier 2 at level 3 asks 170 x 2 = 340.
    return b * (upgradeLevel - 1);
}

}  // namespace game::rules
