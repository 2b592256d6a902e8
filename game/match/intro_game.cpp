/*
 * Forwards the intro animation's operations to the components of one referenced object. awake()
 * registers the operation names, and the handlers pass theirs to relay(), which offers it to the
 * components in order. StartTheGame() differs: it calls the bot match controller directly when the
 * object has one.
 */
#include "game/match/intro_game.h"

#include "engine/properties.h"
#include "game/match/game_connection_with_bot.h"

namespace game {

void IntroGame::readProperties(const engine::Properties& p) {
    p.ref("gameConnectionWithBot", gameConnectionWithBot_);
}

void IntroGame::awake() {
    registerOperation("StartTheGame", [this] { StartTheGame(); });
    registerOperation("stopPlayerHappy", [this] { stopPlayerHappy(); });
    registerOperation("stopRivalHappy", [this] { stopRivalHappy(); });
    registerOperation("runPlayerHappy", [this] { runPlayerHappy(); });
    registerOperation("showRope", [this] { showRope(); });
    registerOperation("hideRope", [this] { hideRope(); });
}

void IntroGame::relay(const char* operation) {
    if (!gameConnectionWithBot_) return;
    for (std::size_t i = 0; i < gameConnectionWithBot_->componentCount(); ++i) {
        engine::Component* c = gameConnectionWithBot_->component(i);
        // The first component that accepts the operation ends the search; if none does, the call
        // has no effect.
        if (c && c->invokeOperation(operation)) return;
    }
}

void IntroGame::StartTheGame() {
    if (!gameConnectionWithBot_) return;
    if (auto* bot = gameConnectionWithBot_->getComponent<GameConnectionWithBot>())
        bot->startGame();
    else
        relay("waitForOthers");
    // Both ways of starting come through here, so the two happy poses are told to stop either way.
    relay("stopPlayerHappy");
    relay("stopRivalHappy");
}

void IntroGame::stopPlayerHappy() {
    relay("stopPlayerHappy");
}
void IntroGame::stopRivalHappy() {
    relay("stopRivalHappy");
}
void IntroGame::runPlayerHappy() {
    relay("runPlayerHappy");
}
void IntroGame::showRope() {
    relay("showRope");
}
void IntroGame::hideRope() {
    relay("hideRope");
}

}  // namespace game
