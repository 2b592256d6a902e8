// Registers the training match ("GameTraining") and its components. Call it before the
// navigation's placeholders are registered.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerTraining(engine::Engine& engine);

}  // namespace game
