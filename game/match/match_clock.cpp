/*
 * Counts whole seconds down in a task that reports to two callbacks, while a generation number
 * tells a superseded run to end.
 */
#include "game/match/match_clock.h"

#include <algorithm>

#include "engine/component.h"
#include "game/match/match_stage.h"

namespace game {

void MatchClock::start(engine::Component& owner) {
    stop();
    task_ = owner.startTask(run(generation_));
}

void MatchClock::stop() {
    ++generation_;
    task_.stop();
}

void MatchClock::show() const {
    stage_.writeClock(std::max(seconds_, 0));
}

engine::Task MatchClock::run(unsigned generation) {
    if (seconds_ < 0) co_return;
    if (onSecond_) onSecond_(seconds_);
    if (generation != generation_) co_return;
    for (;;) {
        co_await engine::wait(1.0);
        --seconds_;
        show();
        if (onTick_) onTick_();
        // A tick from 1 to 0 still reaches onSecond_; the next, to -1, ends here after onTick_.
        if (seconds_ < 0) co_return;
        if (onSecond_) onSecond_(seconds_);
        if (generation != generation_) co_return;
    }
}

}  // namespace game
