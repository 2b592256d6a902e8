// Registers the furniture's components (WarningPopup, ConfirmPopup, DimPanel, SpeechBubble,
// BalancePills, BackButton) by those names. The game's registry calls it; a screen test that
// builds its own set-up calls it too.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void registerFurniture(engine::Engine& engine);

}  // namespace game
