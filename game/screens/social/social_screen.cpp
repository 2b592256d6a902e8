/*
 * Holds the wiring the social screens have in common. Each function looks up its widget through
 * the screen and does nothing when the layout lacks it, so callers need no check of their own.
 */
#include "game/screens/social/social_screen.h"

#include "engine/button.h"
#include "engine/component.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/player.h"

namespace game {

void wireShopButton(engine::Component& screen) {
    auto* shop = screen.findComponent<engine::Button>("shopBtn");
    if (!shop) return;
    // The handler keeps a reference to the screen and the button's pointer, so both must live as
    // long as a click can arrive.
    shop->onClick().replace([&screen, shop] {
        // Disabled before the scene loads, so a second press cannot request the shop again.
        shop->setInteractable(false);
        furniture::playSound(screen.engine(), furniture::kClickSound);
        if (auto* navigation = SceneController::Instance()) navigation->loadShopScene();
    });
}

void showBalances(engine::Component& screen, const Player& player) {
    if (auto* pills = screen.findComponent<furniture::BalancePills>("balancePills"))
        pills->set(player);
}

void showRefusal(engine::Component& screen, const std::string& message) {
    auto* warning = screen.findComponent<furniture::WarningPopup>("warningPopup");
    if (!warning) return;
    furniture::playSound(screen.engine(), furniture::kWarningSound);
    warning->show("Ooops!", message);
}

}  // namespace game
