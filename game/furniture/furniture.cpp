/*
 * Ties each component name to the class that is created for it, all in the engine's own registry.
 * A new furniture component needs its line here before it can be created by name.
 */
#include "game/furniture/furniture.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "game/furniture/back_key.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/popup.h"
#include "game/furniture/speech_bubble.h"

namespace game {

void registerFurniture(engine::Engine& engine) {
    auto& r = engine.registry();
    r.add<furniture::WarningPopup>("WarningPopup");
    r.add<furniture::ConfirmPopup>("ConfirmPopup");
    r.add<furniture::DimPanel>("DimPanel");
    r.add<furniture::SpeechBubble>("SpeechBubble");
    r.add<furniture::BalancePills>("BalancePills");
    r.add<furniture::BackButton>("BackButton");
}

}  // namespace game
