// The player's four boosters in a match against the device's bot (the bot match and the
// training match): what each does when it is used and when it wears off. Extra power makes
// every pull stronger (twice in the bot match, one and a half times in training), freeze
// pulling stops the bot, reverse time takes five seconds off the clock and freeze time stops
// it. Each booster's counter runs down from 5 once a second; the bot and the clock come back
// at 1, and `cleanUp` (every frame) ends what has run out. When the match stops, so do they.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/task.h"

namespace engine {
class Component;
}

namespace game {

class MatchStage;

class PlayerBoosters {
public:
    // What the boosters act on besides the stage.
    struct Match {
        std::function<void()> stopBot, startBot, stopClock, startClock;
        // Five seconds off the clock.
        std::function<void()> reverseTime;
    };

    PlayerBoosters(MatchStage& stage, float extraPowerFactor)
        : stage_(stage), extraPowerFactor_(extraPowerFactor) {}
    void setMatch(Match match) { match_ = std::move(match); }

    // The booster button's press: its sound, the button spent, the effect and its timer (on
    // `owner`'s time).
    void use(engine::Component& owner, std::int32_t id);
    // Ends the boosters whose time is over; call it every frame.
    void cleanUp();
    // The match stopped: the timers stop where they are, so that none starts the bot or the
    // clock again behind the result panel.
    void stop();

    bool isExtraPowerActive() const { return isExtraPowerActive_; }
    // One pull of the player's hero of `strength`, with extra power counted in.
    float pullStep(float strength) const {
        return isExtraPowerActive_ ? extraPowerFactor_ * strength : strength;
    }

private:
    engine::Task timer(std::int32_t id);
    static void call(const std::function<void()>& f) {
        if (f) f();
    }

    MatchStage& stage_;
    float extraPowerFactor_;
    Match match_;
    bool isExtraPowerActive_ = false;
    std::int32_t counter_[4] = {5, 5, 5, 5};
    engine::TaskHandle task_[4];
};

}  // namespace game
