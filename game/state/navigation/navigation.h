// Registers the scene navigation's components and, for every screen whose layout does not
// exist yet, a placeholder scene: a plain screen with its name on it (and the kept
// SceneController), so that every load operation opens something. Call it after the real
// screens are registered; a screen registered later replaces its placeholder.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerNavigation(engine::Engine& engine);

}  // namespace game
