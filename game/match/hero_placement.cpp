/*
 * Looks up a hero's spot by key; an unlisted key gives none, while a listed one may lack only the
 * scale, as "zombie" does.
 */
#include "game/match/hero_placement.h"

namespace game {

std::optional<HeroPlacement> heroPlacement(std::string_view heroKey) {
    if (heroKey == "boy") return HeroPlacement{{12.32f, -0.44f}, 4.16f};
    if (heroKey == "zombie") return HeroPlacement{{12.0f, 0.7f}, std::nullopt};
    if (heroKey == "witch") return HeroPlacement{{12.3f, 0.8f}, std::nullopt};
    if (heroKey == "rostam") return HeroPlacement{{10.5f, 2.3f}, 5.5f};
    return std::nullopt;
}

}  // namespace game
