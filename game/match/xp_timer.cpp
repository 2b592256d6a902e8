/*
 * Finds out which kind of match is present by looking up three objects by name, then forwards the
 * reward call to the right one by operation name, without needing the online or training class.
 */
#include "game/match/xp_timer.h"

#include "game/match/game_connection_with_bot.h"

namespace game {

namespace {

bool invokeOn(engine::GameObject* object, const char* operation) {
    if (!object) return false;
    for (std::size_t i = 0; i < object->componentCount(); ++i) {
        engine::Component* c = object->component(i);
        // Stops at the first component that accepts the operation, so it runs at most once per
        // object.
        if (c && c->invokeOperation(operation)) return true;
    }
    return false;
}

}  // namespace

void XPTimer::awake() {
    gameConnectionWithBot_ = find("GameConnectionWithBot");
    gameConnection_ = find("GameConnection");
    gameTrainingController_ = find("GameTrainingController");
    registerOperation("counter", [this] { counter(); });
}

void XPTimer::counter() {
    // The object alone is not enough: without the bot component the call goes on to the online
    // match, and to the training match if there is no online object.
    if (gameConnectionWithBot_ && gameConnectionWithBot_->getComponent<GameConnectionWithBot>())
        return;
    if (gameConnection_) {
        invokeOn(gameConnection_, "timer");
        return;
    }
    invokeOn(gameTrainingController_, "timer");
}

}  // namespace game
