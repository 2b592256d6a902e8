/*
 * Runs the bot's pulls as a task on the owner component, reading the step and the extra power
 * afresh for each pull.
 */
#include "game/match/bot_puller.h"

#include "engine/component.h"
#include "game/match/bot_opponent.h"
#include "game/match/match_clock.h"
#include "game/match/match_stage.h"
#include "game/match/scenery/strength_icon.h"
#include "game/rules/match_rules.h"

namespace game {

void BotPuller::start(engine::Component& owner) {
    // Ends the earlier loop first; two loops at once would pull the rope at twice the pace.
    task_.stop();
    task_ = owner.startTask(pull(owner));
}

engine::Task BotPuller::pull(engine::Component& owner) {
    while (clock_.seconds() >= 0) {
        // The wait comes before the rope check, so a missing rope costs a pause per round and
        // doesn't spin the loop within one frame.
        co_await engine::wait(drawBotPause(owner.random()));
        engine::GameObject* rope = stage_.rope();
        if (!rope) continue;
        const float step =
            extraPower_ ? static_cast<float>(rules::kExtraPowerFactor) * step_ : step_;
        rope->setPosition(rope->x() - step, rope->y());
        generateStrengthIcon(owner, "rivalStrengthIcons");
    }
}

}  // namespace game
