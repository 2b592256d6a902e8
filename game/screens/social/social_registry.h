#pragma once

namespace engine {
class Engine;
}

namespace game {

// The scenes "Profile", "Ranking" and "Friends" with their controllers, and the list fillers.
void registerSocialScreens(engine::Engine& engine);

}  // namespace game
