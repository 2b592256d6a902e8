/*
 * Fills the given registry with the engine's physics components and then seven scenery classes,
 * each under a string equal to its class name, so the strings must stay in step with whatever
 * looks them up.
 */
#include "game/match/scenery/scenery_registry.h"

#include "engine/component_registry.h"
#include "engine/physics/physics.h"
#include "game/match/scenery/generate_rope.h"
#include "game/match/scenery/scenery.h"
#include "game/match/scenery/strength_icon.h"

namespace game {

void registerScenery(engine::ComponentRegistry& registry) {
    engine::registerPhysics(registry);
    registry.add<GenerateRope>("GenerateRope");
    registry.add<GenerateStrengthIcon>("GenerateStrengthIcon");
    registry.add<StrengthIcon>("StrengthIcon");
    registry.add<AnimLeft>("AnimLeft");
    registry.add<AnimRight>("AnimRight");
    registry.add<Gameplay>("Gameplay");
    registry.add<LeftCharacter>("LeftCharacter");
}

}  // namespace game
