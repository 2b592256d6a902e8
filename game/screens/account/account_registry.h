// Registers the account screen ("Auth") and its components. Call it before the navigation's
// placeholders are registered.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerAccount(engine::Engine& engine);

}  // namespace game
