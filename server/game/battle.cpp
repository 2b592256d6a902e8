/*
 * Runs one tug of war between two sides, from waiting through running to finished. It reads no
 * clock: callers pass the time in, and ready, tap and useBooster first call advance(now), so an
 * overdue start or end takes effect before the action is judged. Changes are queued as events
 * until takeEvents collects them. nextChange tells when advance next has something to do if nobody
 * acts.
 */
#include "server/game/battle.h"

#include <algorithm>
#include <cmath>

#include "server/game/online_rules.h"

namespace server::online {

namespace {
// Anything but 2 maps to 0, so public methods check validTeam first.
int index(int team) {
    return team == 2 ? 1 : 0;
}
bool validTeam(int team) {
    return team == 1 || team == 2;
}
}  // namespace

Battle::Battle(std::string id, Fighter team1, Fighter team2, TimePoint created, int seconds)
    : id_(std::move(id)),
      sides_{std::move(team1), std::move(team2)},
      created_(created),
      seconds_(seconds),
      lastSecondsLeft_(seconds) {
    for (int i = 0; i < 2; ++i) {
        // A bot is at its post from the start, but only a human's readiness starts the grace
        // period: the human's screen may still be showing the found-match presentation.
        state_[i].ready = sides_[i].isBot;
        state_[i].tapTokens = rules::tapBurst;
    }
}

// Returns true only for a side's first readiness while waiting. If advance finds the deadline
// already passed, the battle starts there and this returns false. Against a bot, the human's
// readiness starts the battle at once.
bool Battle::ready(int team, TimePoint now) {
    if (!validTeam(team)) return false;
    advance(now);
    SideState& s = state_[index(team)];
    if (phase_ != Phase::Waiting || s.ready) return false;
    s.ready = true;
    if (!anyReady_) {
        anyReady_ = true;
        firstReady_ = now;
    }
    if (state_[0].ready && state_[1].ready) start(now);
    return true;
}

void Battle::advance(TimePoint now) {
    if (phase_ == Phase::Waiting) {
        const bool graceOver = anyReady_ && now - firstReady_ >= rules::readyGrace;
        // The battle starts at the time of this call, not at the deadline, so a late call costs
        // the players no seconds.
        if (graceOver || now - created_ >= rules::startDeadline) start(now);
    }
    if (phase_ == Phase::Running) runClock(now);
}

TimePoint Battle::nextChange() const {
    switch (phase_) {
        case Phase::Waiting: {
            const TimePoint deadline = created_ + rules::startDeadline;
            return anyReady_ ? std::min(deadline, firstReady_ + rules::readyGrace) : deadline;
        }
        case Phase::Running: {
            // The clock runs from the later of the last look and the freeze's end; the seconds
            // left change when its run reaches the next whole second.
            const auto whole = std::chrono::duration_cast<std::chrono::seconds>(clockRun_);
            // After 3.4 s of run this gives 0.6 s; at exactly 3 s it gives a full second.
            const GameClock::duration toNext = whole + std::chrono::seconds(1) - clockRun_;
            return std::max(clockSeen_, clockFrozenUntil_) + toNext;
        }
        case Phase::Finished:
            break;
    }
    return TimePoint::max();
}

void Battle::start(TimePoint now) {
    phase_ = Phase::Running;
    clockSeen_ = now;
    // Token refill counts from the start, like the clock, so waiting time adds to neither.
    for (SideState& s : state_)
        s.tapRefilled = now;
    events_.push_back({BattleEvent::Kind::Started});
}

void Battle::runClock(TimePoint now) {
    if (now > clockSeen_) {
        // Only the part of the interval after any freeze moves the clock.
        const TimePoint from = std::max(clockSeen_, clockFrozenUntil_);
        // Last look at 8 s, freeze until 10 s, now 11 s: only 1 s is added. If now is still inside
        // the freeze, nothing is.
        if (now > from) clockRun_ += now - from;
        clockSeen_ = now;
    }
    const int left = computeSecondsLeft();
    // One Tick covers any jump, whether from a late call or a reversal, and it is queued before
    // Finished.
    if (left != lastSecondsLeft_) {
        lastSecondsLeft_ = left;
        events_.push_back({BattleEvent::Kind::Tick});
    }
    if (left <= 0) finish();
}

int Battle::computeSecondsLeft() const {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(clockRun_).count();
    // A 60-second battle whose clock has run 12.7 s has 48 left, as the run is cut to whole
    // seconds. The result can fall below zero; secondsLeft() hides that from callers.
    return seconds_ - rules::reverseTimeSeconds * reversed_ - static_cast<int>(whole);
}

int Battle::secondsLeft() const {
    return std::max(0, lastSecondsLeft_);
}

// A token bucket: tokens grow with time up to tapBurst and a tap costs one. A refusal keeps the
// fraction: 0.4 left plus 0.3 refilled is refused but stays as 0.7 for the next try.
bool Battle::takeTapToken(SideState& s, TimePoint now) {
    const double elapsed = std::chrono::duration<double>(now - s.tapRefilled).count();
    s.tapRefilled = now;
    s.tapTokens = std::min(rules::tapBurst, s.tapTokens + elapsed * rules::tapsPerSecond);
    if (s.tapTokens < 1.0) return false;
    s.tapTokens -= 1.0;
    return true;
}

bool Battle::tap(int team, TimePoint now) {
    if (!validTeam(team)) return false;
    advance(now);
    if (phase_ != Phase::Running) return false;
    SideState& s = state_[index(team)];
    // Checked before the token is taken, so a tap while frozen costs none.
    if (now < s.pullFrozenUntil) return false;
    if (!takeTapToken(s, now)) return false;
    double step = sides_[index(team)].pullStep;
    if (now < s.extraPowerUntil) step *= 2;
    // Team 1 pulls towards positive, team 2 towards negative; winnerTeam reads this sign.
    rope_ += team == 1 ? step : -step;
    events_.push_back({BattleEvent::Kind::Rope, team});
    if (game::rules::beyondEndLine(rope_)) finish();
    return true;
}

bool Battle::hasUsed(int team, int boosterId) const {
    // The range check also protects the index into used.
    if (!validTeam(team) || boosterId < 0 || boosterId >= rules::boosterKinds) return false;
    return state_[index(team)].used[boosterId];
}

bool Battle::useBooster(int team, int boosterId, TimePoint now) {
    if (!validTeam(team) || boosterId < 0 || boosterId >= rules::boosterKinds) return false;
    advance(now);
    if (phase_ != Phase::Running) return false;
    const Fighter& f = sides_[index(team)];
    SideState& s = state_[index(team)];
    const bool brought =
        std::find(f.boosters.begin(), f.boosters.end(), boosterId) != f.boosters.end();
    if (!brought || s.used[boosterId]) return false;
    // The mark is per kind, so a booster listed twice in the fighter's set still works once.
    s.used[boosterId] = true;
    events_.push_back({BattleEvent::Kind::Booster, team, boosterId});
    switch (boosterId) {
        case rules::extraPower:
            s.extraPowerUntil = now + rules::extraPowerLength;
            break;
        case rules::freezePulling: {
            SideState& rival = state_[index(team == 1 ? 2 : 1)];
            rival.pullFrozenUntil =
                std::max(rival.pullFrozenUntil, now + rules::freezePullingLength);
            break;
        }
        case rules::reverseTime:
            ++reversed_;
            // advance has already brought the clock up to now, so this only applies the lost
            // seconds: it reports them at once and ends the battle if none remain.
            runClock(now);
            break;
        case rules::freezeTime:
            // Stacks: a second freeze while one runs adds its length to the first.
            clockFrozenUntil_ = std::max(clockFrozenUntil_, now) + rules::freezeTimeLength;
            break;
    }
    return true;
}

void Battle::finish() {
    // Keeps Finished to a single event, whichever of rope and clock ends the battle first.
    if (phase_ == Phase::Finished) return;
    phase_ = Phase::Finished;
    events_.push_back({BattleEvent::Kind::Finished});
}

// Each side sees its own lead as positive: a rope at 1.5 is 1.5 for team 1 and -1.5 for team 2.
double Battle::ropeFor(int team) const {
    if (team == 1 || rope_ == 0) return rope_ + 0.0;  // never a negative zero on the wire
    return -rope_;
}

// When time runs out short of an end line, the side with any lead wins; only a rope at exactly
// zero gives 0.
int Battle::winnerTeam() const {
    if (rope_ > 0) return 1;
    if (rope_ < 0) return 2;
    return 0;
}

std::vector<BattleEvent> Battle::takeEvents() {
    std::vector<BattleEvent> out;
    out.swap(events_);
    return out;
}

// Swapping hands the caller's emptied buffer to events_, so a caller that reuses one vector saves
// allocations.
void Battle::takeEvents(std::vector<BattleEvent>& into) {
    into.clear();
    into.swap(events_);
}

}  // namespace server::online
