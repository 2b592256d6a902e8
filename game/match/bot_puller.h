// The device's bot at the rope (the bot match and the training match): after each pause of
// 0.1 to 0.5 seconds it pulls the rope its step towards its own end, twice that while its
// extra power lasts, each pull raising a strength icon, until the clock has gone below 0.
#pragma once

#include "engine/task.h"

namespace engine {
class Component;
}

namespace game {

class MatchClock;
class MatchStage;

class BotPuller {
public:
    BotPuller(MatchStage& stage, const MatchClock& clock) : stage_(stage), clock_(clock) {}

    void setStep(float step) { step_ = step; }
    float step() const { return step_; }
    void setExtraPower(bool on) { extraPower_ = on; }
    bool extraPower() const { return extraPower_; }

    void start(engine::Component& owner);
    void stop() { task_.stop(); }

private:
    engine::Task pull(engine::Component& owner);

    MatchStage& stage_;
    const MatchClock& clock_;
    float step_ = 0.01f;
    bool extraPower_ = false;
    engine::TaskHandle task_;
};

}  // namespace game
