// The match clock the three matches share: whole seconds from 30 down, one tick a second of
// game time, each tick written into the stage's clock text (never below 00:00). Freeze time
// stops it and starts it again; reverse time takes seconds off.
//
// What differs between the matches is a parameter, not another copy: when the clock has run
// out (the bot match and the online match at 0; the training match one tick later, so that it
// shows 00:00 for a whole second), and what each second brings (the bot's booster schedule,
// the mark the heroes' poses compare the rope against). The online match also sets the seconds
// from the game server, whose clock it follows.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/task.h"
#include "game/rules/match_rules.h"

namespace engine {
class Component;
}

namespace game {

class MatchStage;

class MatchClock {
public:
    enum class RunsOut { AtZero, BelowZero };

    MatchClock(MatchStage& stage, RunsOut runsOut) : stage_(stage), runsOut_(runsOut) {}

    // Called with the seconds shown when the clock starts (or starts again) and after each
    // tick while time is left; it may stop the clock (a freeze) from inside.
    void onSecond(std::function<void(std::int32_t)> f) { onSecond_ = std::move(f); }
    // Called after each tick.
    void onTick(std::function<void()> f) { onTick_ = std::move(f); }

    // Starts ticking on `owner`'s time; a clock already running is replaced, so that one
    // clock ticks at any time and a match never runs at double speed.
    void start(engine::Component& owner);
    void stop();
    bool running() const { return task_.running(); }

    std::int32_t seconds() const { return seconds_; }
    void setSeconds(std::int32_t seconds) { seconds_ = seconds; }
    // Reverse time: off at once; the text follows at the next tick.
    void takeOff(std::int32_t seconds) { seconds_ -= seconds; }
    // Writes the seconds into the clock text now.
    void show() const;
    bool ranOut() const { return runsOut_ == RunsOut::AtZero ? seconds_ <= 0 : seconds_ < 0; }

private:
    engine::Task run(unsigned generation);

    MatchStage& stage_;
    RunsOut runsOut_;
    std::int32_t seconds_ = rules::kMatchSeconds;
    std::function<void(std::int32_t)> onSecond_;
    std::function<void()> onTick_;
    engine::TaskHandle task_;
    // Bumped whenever the clock is stopped or started, so that a run that was stopped from
    // inside its own second (a freeze the schedule brought) knows not to go on.
    unsigned generation_ = 0;
};

}  // namespace game
