// Registers the match area's components and its scene ("GameWithBot"), and the bot loading
// screen ("GameLoading"). Call it before the navigation's placeholders are registered.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerMatch(engine::Engine& engine);

}  // namespace game
