// The Sandbox, the style demo, for the tools that show scenes (scene viewer, screenshot) and
// its test; the shipped game does not register it.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerSandbox(engine::Engine& engine);

}  // namespace game
