// The hero screens' requests to the web API: select, buy and upgrade (each answered with the
// new profile) and the hero list refresh. Both hero screens send them the same way, so the
// storing and the order of the steps live here once.
//
// Buy and upgrade are paying: they go through buyWithProfile (game/state/web_api), which asks
// again with the same key after a lost reply and, failing that, judges from the server's state
// whether the hero was bought or upgraded. Each carries what the page showed (the gold price,
// the level the upgrade starts from), so a stale page is refused rather than charged.
//
// A screen hands over a weak token of its own life. Whatever a reply belongs to (the profile,
// the hero list, what the caller's `always` stores) is stored whether the screen is still
// open or not; the screen's own continuations run only while it is open, so a reply after the
// screen closed touches no widget, plays no sound and loads no scene.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/state/records/hero.h"
#include "game/state/web_api/paying_request.h"

namespace engine {
class Button;
}

namespace game::hero_requests {

using ScreenAlive = std::weak_ptr<bool>;

struct ChangeHandlers {
    // Runs once the reply's profile is stored, open screen or not; `screenOpen` tells which.
    // Captures no screen.
    std::function<void(bool screenOpen)> always;
    // The screen's continuation after `always`.
    std::function<void()> stored;
    // Not done: the player's words (the server's, or the mechanism's after a lost reply), run
    // while the screen is open. The stored profile is the server's again when it could be had.
    std::function<void(const PurchaseRefusal& refusal)> refused;
};

// A confirm button held off from its press until the reply, so that nothing is paid twice:
// turns `button` to its working state now and fills `handlers`' refusal, which gives it back
// and shows the refusal through `showRefusal`. Success leaves it off for what comes next.
ChangeHandlers holdingButton(engine::Button* button,
                             std::function<void(const PurchaseRefusal& refusal)> showRefusal,
                             ChangeHandlers handlers);

void selectHero(const std::string& heroId, ScreenAlive screen, ChangeHandlers handlers);
// The hero as the page shows it: its id and gold price.
void buyHero(const Hero& hero, ScreenAlive screen, ChangeHandlers handlers);
// The hero as the page shows it: its id and level. `testMode` false asks for the tutorial's
// free upgrade.
void upgradeHero(const Hero& hero, bool testMode, ScreenAlive screen, ChangeHandlers handlers);

struct RefreshHandlers {
    // The new hero list is stored.
    std::function<void()> stored;
    // Refused, failed, or a list with no heroes (which is not stored): the message to show.
    std::function<void(const std::string& message)> failed;
};

// GET "/hero"; a reply with heroes replaces the stored hero list.
void refreshHeroes(ScreenAlive screen, RefreshHandlers handlers);

// The tutorial's hero steps done: main menu, hero list and hero page, not yet the first play.
void storeHeroTutorialDone();

}  // namespace game::hero_requests
