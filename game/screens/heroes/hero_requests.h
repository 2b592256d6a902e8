// The hero screens' requests to the web API: select, buy and upgrade (each answered with the
// new profile) and the hero list refresh. Both hero screens send them the same way, so the
// storing and the order of the steps live here once.
//
// A screen hands over a weak token of its own life. Whatever a reply belongs to (the profile,
// the hero list, what the caller's `always` stores) is stored whether the screen is still
// open or not; the screen's own continuations run only while it is open, so a reply after the
// screen closed touches no widget, plays no sound and loads no scene.
#pragma once

#include <functional>
#include <memory>
#include <string>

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
    // A refusal: the server's message (already logged); nothing was stored.
    std::function<void(const std::string& message)> refused;
    // The request failed (no connection, an error status, an unreadable reply); logged.
    std::function<void()> failed;
};

// A confirm button held off from its press until the reply, so that nothing is paid twice: turns
// `button` off now and fills `handlers`' refusal and failure, which turn it on again (a refusal
// then shows its message through `showRefusal`). Success leaves it off for what comes next.
ChangeHandlers holdingButton(engine::Button* button,
                             std::function<void(const std::string& message)> showRefusal,
                             ChangeHandlers handlers);

void selectHero(const std::string& heroId, ScreenAlive screen, ChangeHandlers handlers);
void buyHero(const std::string& heroId, ScreenAlive screen, ChangeHandlers handlers);
// `testMode` false asks for the tutorial's free upgrade.
void upgradeHero(const std::string& heroId, bool testMode, ScreenAlive screen,
                 ChangeHandlers handlers);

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
