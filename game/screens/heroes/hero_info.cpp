/*
 * Loads the tagged hero id from the object's layout properties.
 */
#include "game/screens/heroes/hero_info.h"

#include "engine/properties.h"

namespace game {

void HeroInfo::readProperties(const engine::Properties& p) {
    p.read("heroId", heroId_);
}

}  // namespace game
