// What the profile, ranking and friends screens share: the shop button, the balances from the
// stored profile, the refusal popup, and a token that tells a late reply whether its screen is
// still open. (Back is the furniture's BackButton: once, on the press, to the main menu.)
#pragma once

#include <memory>
#include <string>

namespace engine {
class Component;
}

namespace game {

struct Player;

// The shop button opens the shop with the click sound, once.
void wireShopButton(engine::Component& screen);
// "coinAmount" and "gemAmount" show the player's gold and gems.
void showBalances(engine::Component& screen, const Player& player);
// The server's message under "Ooops!", with the warning sound.
void showRefusal(engine::Component& screen, const std::string& message);

// Held by an open screen; replies hold a weak copy and touch nothing once it is gone.
using ScreenAlive = std::shared_ptr<bool>;
inline ScreenAlive makeScreenAlive() {
    return std::make_shared<bool>(true);
}

}  // namespace game
