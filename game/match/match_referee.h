// What ends a match, and that it ends once. For the matches played on the device (the bot
// match and the training match) it watches every frame: the heroes' poses follow the rope
// against where it stood at the clock's last tick, and a rope beyond an end line or a clock
// that has run out ends the match. The online match, which the game server ends, uses only
// its once-only guard.
#pragma once

namespace game {

class MatchClock;
class MatchStage;

class MatchReferee {
public:
    MatchReferee(MatchStage& stage, const MatchClock& clock) : stage_(stage), clock_(clock) {}

    // The rope's place at a tick of the clock.
    void markTick();
    // One frame's watch, the end lines only while the match runs (and while both heroes have
    // their animation sets); true in the one frame in which the match is to finish.
    bool watch(bool running);
    // True the first time only: a match is finished once, however many ends meet.
    bool finishOnce();
    bool finished() const { return finished_; }

private:
    MatchStage& stage_;
    const MatchClock& clock_;
    double lastRopePosition_ = 0;
    bool finished_ = false;
};

}  // namespace game
