// Registers start-up: the loading screen's scene "FirstLoading" with its IntroController, and
// the FirstLoading checks that the main menu's scene holds.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerStartup(engine::Engine& engine);

}  // namespace game
