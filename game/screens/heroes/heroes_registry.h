// Registers the hero screens: the hero list ("SelectChar") and the hero page ("Character")
// with their components. Call it before the navigation registers its placeholders.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerHeroScreens(engine::Engine& engine);

}  // namespace game
