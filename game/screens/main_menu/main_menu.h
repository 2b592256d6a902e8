// Registers the main menu: its controller, the booster buttons' BoosterInfo and the scene
// "MainMenu".
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerMainMenu(engine::Engine& engine);

}  // namespace game
