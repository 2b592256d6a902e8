#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

// The engine's physics components and GenerateRope, GenerateStrengthIcon, StrengthIcon, AnimLeft,
// AnimRight, Gameplay and LeftCharacter, by those names.
void registerScenery(engine::ComponentRegistry& registry);

}  // namespace game
