// Registers the settings screen ("Setting") and its components. Call it before the
// navigation's placeholders are registered.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerSettings(engine::Engine& engine);

}  // namespace game
