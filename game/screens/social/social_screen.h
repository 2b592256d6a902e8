// What the profile, ranking and friends screens share: the shop button, the balances from the
// stored profile, the refusal popup, and a token that tells a late reply whether its screen is
// still open. (Back is the furniture's BackButton: once, on the press, to the main menu.)
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/log.h"
#include "game/state/web_api/web_api.h"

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

// GET `path` for `screen`: a refusal is logged and, while the screen is open, shown under
// "Ooops!"; a failed request is logged and, when the screen has a `failure` text, shows it the
// same way; a 200 reply reaches `show` while the screen is open.
template <class Reply>
void fetchForScreen(engine::Component& screen, const ScreenAlive& alive, const std::string& path,
                    std::function<void(const Reply&)> show, std::string failure = "") {
    std::weak_ptr<bool> open = alive;
    WebApi::get<Reply>(
        path,
        [&screen, open, show = std::move(show)](Reply reply) {
            if (!reply.ok()) engine::logWarning(reply.message);
            if (open.expired()) return;
            if (!reply.ok()) return showRefusal(screen, reply.message);
            show(reply);
        },
        [&screen, open, failure = std::move(failure)](WebApiError error) {
            engine::logError(error.message);
            if (!open.expired() && !failure.empty()) showRefusal(screen, failure);
        });
}

}  // namespace game
