// Registers the shop's components and its scene ("Shop").
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerShop(engine::Engine& engine);

}  // namespace game
