/*
 * Checks the rules of a Battle on invented time: each call is given its own moment, so nothing
 * sleeps and edges can be tested to the nanosecond. The helpers build fighters and battles that
 * start at time 0, and the tests then tap, use boosters or advance the clock at later moments.
 * Results are read from the battle's state, or from the events it gathers until takeEvents()
 * collects them.
 */
#include "server/game/battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "server/game/online_rules.h"

namespace server::online {
namespace {

// Time 0 is the clock's epoch, so at(2.5) is two and a half seconds after it.
TimePoint at(double seconds) {
    return TimePoint{} +
           std::chrono::duration_cast<GameClock::duration>(std::chrono::duration<double>(seconds));
}

// The step is how far one accepted tap moves the rope. Both sides get the same accountId, so the
// tests tell them apart by playerId and team number.
Fighter fighter(std::string id, double step, std::vector<int> boosters = {}) {
    Fighter f;
    f.playerId = std::move(id);
    f.accountId = 1;
    f.pullStep = step;
    f.boosters = std::move(boosters);
    return f;
}

// A battle that both sides declared ready at time 0, so its clock runs from 0.
Battle running(double step1 = 0.04, double step2 = 0.04, std::vector<int> boosters1 = {},
               std::vector<int> boosters2 = {}) {
    // The second ready() starts the battle, so all later times can be read as seconds of play.
    Battle b("b1", fighter("p1", step1, boosters1), fighter("p2", step2, boosters2), at(0));
    b.ready(1, at(0));
    b.ready(2, at(0));
    return b;
}

// Taps a side n times, a tenth of a second apart, from the given time; returns the time after.
double tapMany(Battle& b, int team, int n, double from) {
    // The results of the taps are dropped, so a refused tap shows only in the rope or the phase.
    for (int i = 0; i < n; ++i)
        b.tap(team, at(from + 0.1 * i));
    return from + 0.1 * n;
}

// The early tap is not saved up: after the start, one tap leaves the rope at a single step, 0.04.
TEST(BattleStart, BothReadyStartsAtOnceAndTapsBeforeAreIgnored) {
    Battle b("b1", fighter("p1", 0.04), fighter("p2", 0.04), at(0));
    EXPECT_FALSE(b.tap(1, at(0.5)));
    b.ready(1, at(1));
    EXPECT_EQ(b.phase(), Battle::Phase::Waiting);
    b.ready(2, at(1.5));
    EXPECT_EQ(b.phase(), Battle::Phase::Running);
    EXPECT_TRUE(b.tap(1, at(1.6)));
    EXPECT_DOUBLE_EQ(b.ropeFor(1), 0.04);
}

// With one side ready at 2 the battle waits one more second for the other and starts at 3. With
// nobody ready it starts at 15.
TEST(BattleStart, ASlowRivalOrNobodyStillGetsABattle) {
    Battle one("b1", fighter("p1", 0.04), fighter("p2", 0.04), at(0));
    one.ready(2, at(2));
    one.advance(at(2 + 0.99));
    EXPECT_EQ(one.phase(), Battle::Phase::Waiting);
    one.advance(at(2 + 1));
    EXPECT_EQ(one.phase(), Battle::Phase::Running);

    Battle none("b2", fighter("p1", 0.04), fighter("p2", 0.04), at(0));
    none.advance(at(14.9));
    EXPECT_EQ(none.phase(), Battle::Phase::Waiting);
    none.advance(at(15));
    EXPECT_EQ(none.phase(), Battle::Phase::Running);
}

// The bot never declares itself ready, and its presence alone starts nothing in ten seconds. Once
// the human is ready the battle starts at once, without the one-second wait for a rival.
TEST(BattleStart, ABotSideWaitsForItsHuman) {
    Fighter bot = fighter("bot", 0.04);
    bot.isBot = true;
    Battle b("b1", fighter("p1", 0.04), bot, at(0));
    b.advance(at(10));
    EXPECT_EQ(b.phase(), Battle::Phase::Waiting);
    b.ready(1, at(10));
    EXPECT_EQ(b.phase(), Battle::Phase::Running);
}

// The game server's tick looks at a battle only from nextChange() on: before it advancing
// changes nothing, at it the battle starts or its clock ticks.
TEST(BattleNextChange, NothingHappensBeforeItAndTheStartOrTheClockAtIt) {
    using Kind = BattleEvent::Kind;
    // Taken from the rules, so the expected time of the frozen case follows the freeze's real
    // length.
    const double freeze = std::chrono::duration<double>(rules::freezeTimeLength).count();
    struct Case {
        const char* what;
        std::function<Battle()> make;
        double expected;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"nobody ready",
         [] { return Battle("b1", fighter("p1", 0.04), fighter("p2", 0.04), at(0)); }, 15,
         Kind::Started},
        {"one side ready",
         [] {
             Battle b("b1", fighter("p1", 0.04), fighter("p2", 0.04), at(0));
             b.ready(2, at(2));
             return b;
         },
         3, Kind::Started},
        {"running", [] { return running(); }, 1, Kind::Tick},
        {"running, looked at mid-second",
         [] {
             // Ticks fall on whole seconds since the start, not one second after the last look:
             // seen at 2.5, the next is at 3.
             Battle b = running();
             b.advance(at(2.5));
             return b;
         },
         3, Kind::Tick},
        {"clock frozen mid-second",
         [] {
             // The freeze begins half a second before the tick due at 3, and that half second is
             // still owed when the freeze ends.
             Battle b = running(0.04, 0.04, {rules::freezeTime});
             b.useBooster(1, rules::freezeTime, at(2.5));
             return b;
         },
         2.5 + freeze + 0.5, Kind::Tick},
        {"after a reverse time",
         [] {
             // Takes away whole seconds, so the rhythm of the ticks stays: from 10.25 the next is
             // still at 11.
             Battle b = running(0.04, 0.04, {rules::reverseTime});
             b.advance(at(10.25));
             b.useBooster(1, rules::reverseTime, at(10.25));
             return b;
         },
         11, Kind::Tick},
        {"last second",
         [] {
             Battle b = running();
             b.advance(at(29.5));
             return b;
         },
         30, Kind::Finished},
    };
    auto has = [](const std::vector<BattleEvent>& events, Kind kind) {
        return std::any_of(events.begin(), events.end(),
                           [kind](const BattleEvent& e) { return e.kind == kind; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Battle b = c.make();
        // Throws away the events of the set-up, so the checks below see only what advancing
        // causes.
        b.takeEvents();
        const TimePoint next = b.nextChange();
        EXPECT_EQ(next, at(c.expected));
        // One nanosecond early nothing may happen, which shows that nextChange() is not later than
        // the real change.
        b.advance(next - std::chrono::nanoseconds(1));
        EXPECT_TRUE(b.takeEvents().empty());
        b.advance(next);
        EXPECT_TRUE(has(b.takeEvents(), c.kind));
    }
    // A finished battle has nothing left to wait for, so its next change is the largest time there
    // is.
    Battle over = running();
    over.advance(at(31));
    EXPECT_EQ(over.nextChange(), TimePoint::max());
}

// Side 1 pulls the rope up by 0.08 and side 2 back by 0.01025, so side 1 sees 0.06975 and side 2
// the same with a minus sign.
TEST(BattleRope, EachSideSeesItsOwnHeroOnTheRight) {
    Battle b = running(0.04, 0.01025);
    b.tap(1, at(0.1));
    b.tap(1, at(0.2));
    b.tap(2, at(0.3));
    EXPECT_DOUBLE_EQ(b.ropeFor(1), 0.08 - 0.01025);
    EXPECT_DOUBLE_EQ(b.ropeFor(2), -(0.08 - 0.01025));
    // Negating 0.0 gives -0.0, which compares equal to 0.0, so only the sign bit can show the
    // difference.
    EXPECT_FALSE(std::signbit(running().ropeFor(2)));  // a centred rope is +0.0 for both
}

// Two taps of 1.1 put the rope exactly on the line at 2.2 and play goes on; the third, at 3.3,
// passes it and wins. The tap after that is refused and leaves the rope where it was.
TEST(BattleRope, TheEndLineItselfDoesNotEndTheBattle) {
    Battle b = running(1.1, 1.1);
    b.tap(2, at(0.1));
    b.tap(2, at(0.2));
    EXPECT_DOUBLE_EQ(b.ropeFor(1), -2.2);
    EXPECT_EQ(b.phase(), Battle::Phase::Running);
    b.tap(2, at(0.3));
    EXPECT_EQ(b.phase(), Battle::Phase::Finished);
    EXPECT_EQ(b.winnerTeam(), 2);
    EXPECT_FALSE(b.tap(1, at(0.4)));
    EXPECT_DOUBLE_EQ(b.ropeFor(1), -3.3);
}

// The seconds left are rounded up, so 29.99 still shows 1 and 0 appears only at the end. In the
// second battle one tap from each side centres the rope, and winner 0 means a draw.
TEST(BattleClock, EndsAtTheTimeOutWithTheSideOfTheRope) {
    Battle b = running();
    b.tap(1, at(1));
    b.advance(at(29.99));
    EXPECT_EQ(b.phase(), Battle::Phase::Running);
    EXPECT_EQ(b.secondsLeft(), 1);
    b.advance(at(30));
    EXPECT_EQ(b.phase(), Battle::Phase::Finished);
    EXPECT_EQ(b.secondsLeft(), 0);
    EXPECT_EQ(b.winnerTeam(), 1);

    Battle draw = running();
    draw.tap(1, at(1));
    draw.tap(2, at(2));
    draw.advance(at(31));
    EXPECT_EQ(draw.winnerTeam(), 0);
}

// A hundred taps at the same instant leave no time between them, so only the burst allowance gets
// through.
TEST(BattleTaps, FasterThanAHumanIsIgnored) {
    Battle b = running();
    int accepted = 0;
    for (int i = 0; i < 100; ++i)
        accepted += b.tap(1, at(1)) ? 1 : 0;
    EXPECT_EQ(accepted, static_cast<int>(rules::tapBurst));

    // The tiny step keeps the battle alive: 80 taps move the rope 0.08, while 80 of the usual 0.04
    // would make 3.2 and pass the end line at 2.2.
    Battle steady = running(0.001);
    accepted = 0;
    for (int i = 0; i < 80; ++i)
        accepted += steady.tap(1, at(1 + i / 8.0)) ? 1 : 0;
    EXPECT_EQ(accepted, 80);  // eight a second for ten seconds
}

TEST(BattleBoosters, OnlyBroughtAndOnlyOnce) {
    Battle b = running(0.04, 0.04, {rules::extraPower});
    EXPECT_FALSE(b.useBooster(1, rules::freezeTime, at(1)));
    EXPECT_FALSE(b.useBooster(2, rules::extraPower, at(1)));
    EXPECT_FALSE(b.useBooster(1, 7, at(1)));
    EXPECT_FALSE(b.useBooster(1, -1, at(1)));
    EXPECT_TRUE(b.useBooster(1, rules::extraPower, at(1)));
    EXPECT_FALSE(b.useBooster(1, rules::extraPower, at(2)));

    // Nobody is ready at 1, so this battle is still waiting, and a booster is refused.
    Battle waiting("b2", fighter("p1", 0.04, {0}), fighter("p2", 0.04), at(0));
    EXPECT_FALSE(waiting.useBooster(1, rules::extraPower, at(1)));
}

// Used at 1, it lasts up to but not including 7. The tap at 6.9 moves the rope 0.08 and the one at
// 7.0 only 0.04, which makes 0.12.
TEST(BattleBoosters, ExtraPowerDoublesTheStepForSixSeconds) {
    Battle b = running(0.04, 0.04, {rules::extraPower});
    b.useBooster(1, rules::extraPower, at(1));
    b.tap(1, at(6.9));
    EXPECT_DOUBLE_EQ(b.ropeFor(1), 0.08);
    b.tap(1, at(7.0));
    EXPECT_DOUBLE_EQ(b.ropeFor(1), 0.12);
}

// The side that used it can still pull at 2, while the rival's taps count again from exactly 7.0.
TEST(BattleBoosters, FreezePullingStopsOnlyTheRivalForSixSeconds) {
    Battle b = running(0.04, 0.04, {rules::freezePulling});
    b.useBooster(1, rules::freezePulling, at(1));
    EXPECT_FALSE(b.tap(2, at(1.1)));
    EXPECT_FALSE(b.tap(2, at(6.9)));
    EXPECT_TRUE(b.tap(1, at(2)));
    EXPECT_TRUE(b.tap(2, at(7.0)));
}

TEST(BattleBoosters, ReverseTimeTakesFiveSecondsAndCanEndTheBattle) {
    Battle b = running(0.04, 0.04, {rules::reverseTime}, {rules::reverseTime});
    b.advance(at(10.5));
    EXPECT_EQ(b.secondsLeft(), 20);
    b.useBooster(1, rules::reverseTime, at(10.5));
    EXPECT_EQ(b.secondsLeft(), 15);
    b.advance(at(21.5));
    EXPECT_EQ(b.secondsLeft(), 4);
    b.useBooster(2, rules::reverseTime, at(21.5));
    EXPECT_EQ(b.phase(), Battle::Phase::Finished);
    EXPECT_EQ(b.secondsLeft(), 0);
}

// The first freeze would end at 7.5 and the second moves that to 12.5. The half second still owed
// puts the tick to 27 at 13.0, and 27 more seconds end the battle at 40.
TEST(BattleBoosters, FreezeTimeHoldsTheClockAndStacks) {
    Battle b = running(0.04, 0.04, {rules::freezeTime}, {rules::freezeTime});
    b.useBooster(1, rules::freezeTime, at(2.5));  // 28 left, half a second to the next tick
    b.advance(at(7.4));
    EXPECT_EQ(b.secondsLeft(), 28);
    b.useBooster(2, rules::freezeTime, at(7.4));  // adds five seconds to the running freeze
    b.advance(at(12.9));
    EXPECT_EQ(b.secondsLeft(), 28);
    b.advance(at(13.0));
    EXPECT_EQ(b.secondsLeft(), 27);
    b.advance(at(40));
    EXPECT_EQ(b.phase(), Battle::Phase::Finished);
    // Advancing a battle that is already over must not report its end a second time.
    b.advance(at(40.1));
    int finishes = 0;
    for (const BattleEvent& e : b.takeEvents())
        finishes += e.kind == BattleEvent::Kind::Finished ? 1 : 0;
    EXPECT_EQ(finishes, 1);
}

TEST(BattleBoosters, TapsStillCountWhileTheClockIsFrozen) {
    Battle b = running(0.25, 0.04, {rules::freezeTime});
    b.useBooster(1, rules::freezeTime, at(29.5));
    // Half a second was left when the clock froze at 29.5. Nine taps of 0.25 make 2.25, past the
    // line at 2.2, and the last falls at 30.4, after the normal end. The rope therefore decides,
    // with one second still showing.
    tapMany(b, 1, 9, 29.6);
    EXPECT_EQ(b.phase(), Battle::Phase::Finished);
    EXPECT_EQ(b.winnerTeam(), 1);
    EXPECT_EQ(b.secondsLeft(), 1);
}

}  // namespace
}  // namespace server::online
