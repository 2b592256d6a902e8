/*
 * Runs each booster as an immediate effect plus a coroutine that counts down in `counter_`;
 * `cleanUp` polls that counter and takes the effect down. Nothing here refills a counter, so a
 * booster gets one full run per object.
 */
#include "game/match/player_boosters.h"

#include "engine/component.h"
#include "game/match/match_stage.h"
#include "game/rules/match_rules.h"

namespace game {

using rules::kExtraPower, rules::kFreezePulling, rules::kReverseTime, rules::kFreezeTime;

void PlayerBoosters::use(engine::Component& owner, std::int32_t id) {
    // Keeps `id` within the four-entry arrays indexed below.
    if (!rules::isBoosterId(id)) return;
    stage_.useBoosterButton(id);
    switch (id) {
        case kExtraPower:
            task_[id] = owner.startTask(timer(id));
            isExtraPowerActive_ = true;
            stage_.tintHero(MatchSide::Player, true);
            break;
        case kFreezePulling:
            call(match_.stopBot);
            task_[id] = owner.startTask(timer(id));
            break;
        case kReverseTime:
            stage_.setReverseMark(true);
            task_[id] = owner.startTask(timer(id));
            call(match_.reverseTime);
            break;
        case kFreezeTime:
            stage_.setFreezeMark(true);
            call(match_.stopClock);
            task_[id] = owner.startTask(timer(id));
            break;
    }
}

engine::Task PlayerBoosters::timer(std::int32_t id) {
    std::int32_t& counter = counter_[id];
    // From 5, the counter reaches 1 after four waits, when the bot or the clock resumes, and -1
    // after six, which ends the loop and is what `cleanUp` looks for.
    while (counter >= 0) {
        co_await engine::wait(1.0);
        --counter;
        if (counter != 1) continue;
        if (id == kFreezePulling) call(match_.startBot);
        if (id == kFreezeTime) call(match_.startClock);
    }
}

void PlayerBoosters::stop() {
    for (engine::TaskHandle& task : task_)
        task.stop();
}

void PlayerBoosters::cleanUp() {
    // An unused booster stays at 5 and is passed over; a finished one stays at -1, so its steps
    // run again on every call and must bear repeating.
    if (counter_[kFreezePulling] == -1) task_[kFreezePulling].stop();
    if (counter_[kReverseTime] < 0) {
        task_[kReverseTime].stop();
        stage_.setReverseMark(false);
    }
    if (counter_[kFreezeTime] == -1) stage_.setFreezeMark(false);
    if (counter_[kExtraPower] == -1) {
        isExtraPowerActive_ = false;
        task_[kExtraPower].stop();
        stage_.tintHero(MatchSide::Player, false);
    }
}

}  // namespace game
