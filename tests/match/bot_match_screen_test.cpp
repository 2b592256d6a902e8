/*
 * Plays the bot match screen in a headless game and checks its rules: the intro, pulling, the end
 * lines, the clock, the boosters of both sides and the result panel. Each match is built from a
 * Profile and a seed that settles the bot's choices; the tests then press buttons, place the rope
 * and run simulated time. The bot's boosters follow a schedule of clock values, so many tests
 * first run to a given second and act there. Booster id n belongs to the button "booster" n+1, and
 * the bot answers ids 0, 1, 2 and 3 with its own 1, 0, 3 and 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bot_match_fixture.h"
#include "engine/animator.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"

namespace game::testing {
namespace {

// A hero so weak that the bot cannot drag the rope over a line within 30 seconds.
Profile weakHero(std::optional<std::vector<std::int32_t>> boosters = std::nullopt) {
    // By the steps checked in PullStepFollowsTheHeroRecord, strength 2 gives about 0.002 a pull,
    // and the bot's step is at most one and a half times the player's outside hard mode. At 0.003
    // it would need over 700 pulls to reach 2.2.
    Profile p;
    p.strength = 2;
    p.boosters = std::move(boosters);
    return p;
}

bool runUntilClock(BotMatch& match, std::int32_t value, double maxSeconds = 35) {
    // Stops in the first frame that shows exactly `value`, so the caller acts right after a tick.
    // A value jumped over by a reverse time is never met, and the call then returns false at the
    // limit. The default of 35 s leaves room beyond the 30 s clock.
    return match.game().runUntil([&] { return match.controller().time() == value; }, maxSeconds);
}

engine::Color tintOf(engine::Harness& game, const char* hero) {
    // Reads the first sprite only, so the hero must have at least one sprite renderer among its
    // children.
    return game.object(hero)->getComponentsInChildren<engine::SpriteRenderer>().front()->color();
}

TEST(BotMatchScreen, IntroCheersThenStartsWithTheRopeShown) {
    DataDir dir;
    // The last argument false leaves the match in its intro, which this test has to watch from the
    // beginning.
    BotMatch match({}, 1, false);
    auto& game = match.game();
    EXPECT_FALSE(game.active("pullBtn"));
    EXPECT_FALSE(game.active("booster1"));
    EXPECT_TRUE(game.find<engine::Animator>("rival")->getBool("isHappy"));
    game.runSeconds(0.5);
    EXPECT_FALSE(game.active("Rope"));
    EXPECT_TRUE(game.find<engine::Animator>("player")->getBool("isHappy"));
    // Taps that cannot reach the hidden button do nothing, and neither does a pull before start.
    match.controller().pulling();
    EXPECT_EQ(match.rope(), 0.0f);
    ASSERT_TRUE(game.runUntil([&] { return match.controller().isGameStarted(); }, 4));
    EXPECT_TRUE(game.active("Rope"));
    EXPECT_TRUE(game.active("pullBtn"));
    EXPECT_TRUE(game.interactable("pullBtn"));
    EXPECT_FALSE(game.find<engine::Animator>("rival")->getBool("isHappy"));
    EXPECT_FALSE(game.find<engine::Animator>("player")->getBool("isHappy"));
    EXPECT_EQ(game.text("countDownText"), "00:30");
    // Just past one second, so that the first tick has surely come.
    game.runSeconds(1.01);
    EXPECT_EQ(game.text("countDownText"), "00:29");
}

TEST(BotMatchScreen, PullStepFollowsTheHeroRecord) {
    struct Case {
        std::int32_t strength;
        float upgrade;
        std::int32_t heroLevel;
        float step;
    };
    // The expected steps fit strength / 1000 up to 40 and strength / 4000 above: 40 gives 0.04,
    // but 41 gives 0.01025 and 80 gives 0.02. Upgrades count from the second hero level on: 36 + 2
    // * (3 - 1) = 40, hence 0.04 again.
    for (const Case& c : {Case{40, 0, 1, 0.04f}, Case{41, 0, 1, 0.01025f}, Case{80, 0, 1, 0.02f},
                          Case{36, 2, 3, 0.04f}}) {
        DataDir dir;
        Profile p;
        p.strength = c.strength;
        p.upgradeStrength = c.upgrade;
        p.heroLevel = c.heroLevel;
        BotMatch match(p, 1, false);
        EXPECT_NEAR(match.controller().playerStrength(), c.step, 1e-7) << c.strength;
    }
}

TEST(BotMatchScreen, TapsMoveTheRopeByTheStepAndExtraPowerDoublesIt) {
    DataDir dir;
    Profile p;
    p.boosters = std::vector<std::int32_t>{1, 0};
    BotMatch match(p);
    auto& game = match.game();
    // Asserted because the sums below hold only while nobody else moves the rope.
    ASSERT_TRUE(game.press("booster2"));  // the bot stops pulling: the rope is the player's alone
    const float start = match.rope();
    game.press("pullBtn");
    EXPECT_NEAR(match.rope() - start, 0.04f, 1e-5);
    game.press("booster1");
    game.press("pullBtn");
    // One plain step and one doubled step: 0.04 + 0.08 = 0.12 from the start.
    EXPECT_NEAR(match.rope() - start, 0.12f, 1e-5);
    EXPECT_FLOAT_EQ(match.rope(), game.x("Rope"));
}

TEST(BotMatchScreen, EndLinesAreCrossedOnlyBeyondTwoPointTwo) {
    // Positive is the player's side and a win, negative the rival's. Each sign needs a match of
    // its own, since the first crossing ends it.
    for (float sign : {1.0f, -1.0f}) {
        DataDir dir;
        BotMatch match(weakHero(std::vector<std::int32_t>{1}));
        auto& game = match.game();
        game.press("booster2");  // keeps the bot's hands off the rope for four seconds
        // The float nearest 2.2 lies just beyond it, so the closest a float rope can stand to
        // the line without crossing it is the float just below.
        match.setRope(sign * std::nextafter(2.2f, 0.0f));
        game.runFrames(3);
        EXPECT_FALSE(match.controller().isMatchFinished());
        match.setRope(sign * 2.2f);
        game.runFrames(1);
        EXPECT_TRUE(match.controller().isMatchFinished());
        EXPECT_TRUE(game.active("GameResultImage"));
        EXPECT_FALSE(game.active("Rope"));
        EXPECT_FALSE(game.active("pullBtn"));
        EXPECT_TRUE(game.active("blackImg"));
        EXPECT_EQ(game.active("victoryTitle"), sign > 0);
        EXPECT_EQ(game.active("defeatTitle"), sign < 0);
        EXPECT_EQ(game.active("playerWinnerFlag"), sign > 0);
        EXPECT_EQ(game.active("rivalWinnerFlag"), sign < 0);
    }
}

TEST(BotMatchScreen, ClockRunsOutAtZeroAndTheMatchEndsInTheNextFrame) {
    DataDir dir;
    BotMatch match(weakHero());
    auto& game = match.game();
    // The colour changes between 10 and 9, so both values are looked at.
    ASSERT_TRUE(runUntilClock(match, 10));
    EXPECT_EQ(game.text("countDownText"), "00:10");
    const engine::Color sceneColour = game.find<engine::Text>("countDownText")->color();
    EXPECT_GT(sceneColour.g, 0.1f);  // still the scene's own colour
    ASSERT_TRUE(runUntilClock(match, 9));
    EXPECT_EQ(game.text("countDownText"), "00:09");
    const engine::Color red = game.find<engine::Text>("countDownText")->color();
    EXPECT_NEAR(red.r, 215 / 255.0, 1e-6);
    EXPECT_NEAR(red.g, 40 / 255.0, 1e-6);
    ASSERT_TRUE(runUntilClock(match, 0, 10));
    EXPECT_EQ(game.text("countDownText"), "00:00");
    // The clock reaching 0 does not end the match by itself; the following frame does. Tests that
    // need an exact rope at time-out place it in this gap.
    EXPECT_FALSE(match.controller().isMatchFinished());
    game.runFrames(1);
    EXPECT_TRUE(match.controller().isMatchFinished());
    EXPECT_TRUE(game.active("GameResultImage"));
    EXPECT_EQ(game.text("countDownText"), "00:00");
}

TEST(BotMatchScreen, ARopeExactlyAtTheCentreAtTimeOutIsADraw) {
    DataDir dir;
    BotMatch match(weakHero());
    auto& game = match.game();
    ASSERT_TRUE(runUntilClock(match, 0));
    // Set only after the clock has run out: any earlier and the bot could still pull it off the
    // centre before it is judged.
    match.setRope(0);
    game.runFrames(1);
    ASSERT_TRUE(match.controller().isMatchFinished());
    // A draw shares the victory title with a win; the two absent winner flags tell them apart.
    EXPECT_TRUE(game.active("victoryTitle"));
    EXPECT_FALSE(game.active("defeatTitle"));
    EXPECT_FALSE(game.active("playerWinnerFlag"));
    EXPECT_FALSE(game.active("rivalWinnerFlag"));
}

TEST(BotMatchScreen, BackgroundWidensWithTheLevel) {
    struct Case {
        std::int32_t level;
        std::set<std::string> allowed;
    };
    // The whole range allowed at level 19. From level 20 on the expected background is the first
    // one alone again.
    const std::set<std::string> firstFive{"backgrounds/arena0", "backgrounds/arena1",
                                          "backgrounds/arena2", "backgrounds/arena3",
                                          "backgrounds/arena4"};
    for (const Case& c : {Case{3, {"backgrounds/arena0"}}, Case{19, firstFive},
                          Case{20, {"backgrounds/arena0"}}, Case{42, {"backgrounds/arena0"}}}) {
        std::set<std::string> seen;
        // The background is drawn by seed, so a single match could hide a wrong choice. Twelve are
        // gathered and each one seen must be allowed.
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            DataDir dir;
            Profile p;
            p.level = c.level;
            BotMatch match(p, seed, false);
            seen.insert(match.game().find<engine::SpriteRenderer>("mainBackground")->sprite());
        }
        for (const auto& s : seen)
            EXPECT_TRUE(c.allowed.count(s)) << c.level << " " << s;
        if (c.level == 19) {
            // More than two different backgrounds show that the choice really varies and does not
            // merely stay inside the range.
            EXPECT_GT(seen.size(), 2u);
        }
    }
}

TEST(BotMatchScreen, BotIsTwoLevelsUpNeverRostamAndHarderInHardMode) {
    std::set<std::string> heroes;
    // Twenty seeds in three modes make sixty matches. An unset hard mode must behave like false.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        for (std::optional<bool> hard :
             {std::optional<bool>{}, std::optional<bool>{false}, std::optional<bool>{true}}) {
            DataDir dir;
            Profile p;
            p.level = 7;
            p.heroName = "rostam";
            p.strength = 20;  // a step of 0.02
            p.hardMode = hard;
            BotMatch match(p, seed, false);
            auto& bot = match.controller();
            EXPECT_EQ(bot.botLevel(), 9);
            // The bot's step lies between 1 and 1.5 times the player's, doubled in hard mode: 0.02
            // to 0.03, or 0.04 to 0.06. The margin of 1e-6 absorbs float rounding at both ends.
            const float factor = hard.value_or(false) ? 2.0f : 1.0f;
            EXPECT_GE(bot.rivalStrength(), 0.02f * factor - 1e-6f);
            EXPECT_LE(bot.rivalStrength(), 0.03f * factor + 1e-6f);
            heroes.insert(bot.rivalHeroName());
        }
    }
    EXPECT_FALSE(heroes.count("rostam"));
    // Several names must turn up, or the absence of "rostam" would say little.
    EXPECT_GT(heroes.size(), 3u);
}

TEST(BotMatchScreen, HeroesStandWhereTheirTableSays) {
    DataDir dir;
    Profile p;
    p.heroName = "rostam";
    BotMatch match(p, 1, false);
    auto& game = match.game();
    EXPECT_FLOAT_EQ(game.x("player"), 10.5f);
    EXPECT_FLOAT_EQ(game.y("player"), 2.3f);
    EXPECT_FLOAT_EQ(game.object("player")->scale().x, 5.5f);
    const std::string bot = match.controller().rivalHeroName();
    // The bot's hero depends on the seed, so the exact place is checked for one hero only; the
    // side and the animation set are checked for whichever was drawn.
    if (bot == "boy") {
        EXPECT_FLOAT_EQ(game.x("rival"), -12.32f);
    }
    EXPECT_LT(game.x("rival"), 0);
    EXPECT_TRUE(game.find<engine::Animator>("rival")->hasAnimationSet());
}

TEST(BotMatchScreen, WithoutBoostersTheBotUsesNone) {
    DataDir dir;
    BotMatch match(weakHero());
    auto& game = match.game();
    bool anyMark = false, frozen = false;
    std::int32_t last = match.controller().time();
    bool jumped = false;
    // Each bot booster leaves its own trace, looked for in every frame: a mark on screen, a pull
    // button disabled in mid-match, a clock that drops by more than one between frames, or the
    // extra power flag.
    while (!match.controller().isMatchFinished()) {
        game.runFrames(1);
        anyMark |= game.active("reverseTimeImage") || game.active("freezeTimeImage");
        frozen |= !game.interactable("pullBtn") && match.controller().isGameStarted();
        jumped |= last - match.controller().time() > 1;
        last = match.controller().time();
        anyMark |= match.controller().aiIsExtraPowerActive();
        // Ends the loop if the match never finishes, so that the check below fails instead of the
        // test hanging.
        if (game.engine().time() > 40) break;
    }
    EXPECT_TRUE(match.controller().isMatchFinished());
    EXPECT_FALSE(anyMark);
    EXPECT_FALSE(frozen);
    EXPECT_FALSE(jumped);
    for (const char* b : {"booster1", "booster2", "booster3", "booster4"}) {
        EXPECT_FALSE(game.interactable(b)) << b;
    }
}

TEST(BotMatchScreen, BroughtBoostersWorkOnceOthersStayShownButDisabled) {
    DataDir dir;
    // The order of the ids does not matter, and 9, which has no button, must be passed over
    // without harm to the others.
    BotMatch match(weakHero(std::vector<std::int32_t>{1, 0, 9}));
    auto& game = match.game();
    for (const char* b : {"booster1", "booster2", "booster3", "booster4"})
        EXPECT_TRUE(game.active(b));
    EXPECT_TRUE(game.interactable("booster1"));
    EXPECT_TRUE(game.interactable("booster2"));
    EXPECT_FALSE(game.interactable("booster3"));
    EXPECT_FALSE(game.interactable("booster4"));
    game.press("booster1");
    game.press("booster2");
    EXPECT_FALSE(game.interactable("booster1"));
    EXPECT_FALSE(game.interactable("booster2"));
    // Longer than the six seconds of extra power and the four of freeze pulling, so the end of an
    // effect must not enable its button again.
    game.runSeconds(7);
    EXPECT_FALSE(game.interactable("booster1"));
    EXPECT_FALSE(game.interactable("booster2"));
}

TEST(BotMatchScreen, AnIdBroughtTwiceIsStillUsedOnce) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{2, 2}));
    auto& game = match.game();
    const std::int32_t before = match.controller().time();
    game.press("booster3");
    // One press takes 5 off the clock; the doubled id must not make it 10.
    EXPECT_EQ(match.controller().time(), before - 5);
}

TEST(BotMatchScreen, PlayerExtraPowerLastsSixSecondsAlsoWhileTheClockIsFrozen) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{3, 0}));
    auto& game = match.game();
    // The clock is frozen first, so the extra power starts while no ticks come and has to run on
    // time of its own.
    game.press("booster4");
    game.press("booster1");
    EXPECT_TRUE(match.controller().isExtraPowerActive());
    const engine::Color gold = tintOf(game, "player");
    EXPECT_FLOAT_EQ(gold.r, 1);
    EXPECT_NEAR(gold.g, 200 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(gold.b, 0);
    // 5.9 s is just inside the six seconds and 6.1 s just outside. The tint must go back to white
    // together with the effect.
    game.runSeconds(5.9);
    EXPECT_TRUE(match.controller().isExtraPowerActive());
    game.runSeconds(0.2);
    EXPECT_FALSE(match.controller().isExtraPowerActive());
    EXPECT_EQ(tintOf(game, "player"), (engine::Color{1, 1, 1, 1}));
}

TEST(BotMatchScreen, FreezeTimeHoldsTheClockFiveSecondsAfterATick) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{3}));
    auto& game = match.game();
    // Pressing right after the tick to 29 gives the longest hold: four seconds of freeze and then
    // a full second until the next tick, so 28 appears at 5 s and 27 at 6 s.
    ASSERT_TRUE(runUntilClock(match, 29));
    game.press("booster4");
    EXPECT_TRUE(game.active("freezeTimeImage"));
    game.runSeconds(4.9);
    EXPECT_EQ(game.text("countDownText"), "00:29");
    game.runSeconds(0.2);
    EXPECT_EQ(game.text("countDownText"), "00:28");
    EXPECT_TRUE(game.active("freezeTimeImage"));
    game.runSeconds(1.0);
    EXPECT_EQ(game.text("countDownText"), "00:27");
    EXPECT_FALSE(game.active("freezeTimeImage"));  // the mark shows six seconds
}

TEST(BotMatchScreen, ReverseTimeAtThreeSecondsEndsTheMatchInTheNextFrame) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{2}));
    auto& game = match.game();
    ASSERT_TRUE(runUntilClock(match, 3));
    // 3 - 5 falls below zero, which has to count as time run out even though the clock never
    // showed 0.
    game.press("booster3");
    EXPECT_EQ(game.text("countDownText"), "00:03");  // the text waits for the next tick
    game.runFrames(1);
    EXPECT_TRUE(match.controller().isMatchFinished());
}

TEST(BotMatchScreen, PlayerFreezePullingPausesTheBotForFourSeconds) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{1}));
    auto& game = match.game();
    // Lets the bot start pulling first, so that the standing rope below is the booster's doing.
    game.runSeconds(1);
    game.press("booster2");
    const float frozenAt = match.rope();
    game.runSeconds(3.95);
    EXPECT_EQ(match.rope(), frozenAt);
    // 4.65 s after the press: four of pause, up to 0.5 before the first new pull, and a little to
    // spare. The bot pulls towards negative x.
    game.runSeconds(0.7);  // the restarted bot waits one pause of at most 0.5 s
    EXPECT_LT(match.rope(), frozenAt);
}

TEST(BotMatchScreen, BotFreezePullingBlocksThePullButtonButNotTheBoosters) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{0}));  // answered by freeze pulling
    auto& game = match.game();
    // The schedule holds, for each bot booster, the clock value at which it fires: index 0 is
    // extra power, 1 freeze pulling, 2 reverse time and 3 freeze time.
    const std::int32_t at = match.controller().rivalSchedule().at[1];
    // From 7 up, the four blocked seconds are over before the clock runs out, so the button can be
    // seen coming back.
    ASSERT_GE(at, 7);
    ASSERT_TRUE(runUntilClock(match, at));
    EXPECT_FALSE(game.interactable("pullBtn"));
    EXPECT_EQ(game.find<engine::Image>("pullBtn")->sprite(), "match/pull_disabled");
    // The frozen face is a face of its own, drawn whole rather than dimmed see-through.
    EXPECT_EQ(game.find<engine::Button>("pullBtn")->tint().a, 1.0f);
    const float before = match.rope();
    game.press("pullBtn");
    // Not an equality, because the bot may go on pulling; the press must only fail to move the
    // rope the player's way.
    EXPECT_LE(match.rope(), before);
    game.press("booster1");
    EXPECT_TRUE(match.controller().isExtraPowerActive());
    game.runSeconds(4.0);
    EXPECT_TRUE(game.interactable("pullBtn"));
    EXPECT_EQ(game.find<engine::Image>("pullBtn")->sprite(), "match/pull_active");
}

// The player freezes the clock right as a bot booster fires; the clock restarts at the same
// value four seconds later. The bot must not use that booster again, and it ends on time.
TEST(BotMatchScreen, ABotBoosterFiresOnceAndEndsAfterItsTimeAcrossAFreeze) {
    struct Case {
        std::int32_t brought;  // answered by the bot booster under test
        std::int32_t botBooster;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}}) {
        DataDir dir;
        BotMatch match(weakHero(std::vector<std::int32_t>{c.brought, 3}));
        auto& game = match.game();
        auto& bot = match.controller();
        const std::int32_t at = bot.rivalSchedule().at[static_cast<std::size_t>(c.botBooster)];
        // Extra power has a flag to ask, while the bot's freeze pulling shows only in the player's
        // disabled pull button.
        auto botBoosterOn = [&] {
            return c.botBooster == 0 ? bot.aiIsExtraPowerActive() : !game.interactable("pullBtn");
        };
        ASSERT_TRUE(game.runUntil(botBoosterOn, 30)) << c.botBooster;
        // The clock must still stand at the planned value, or the freeze below would not bring the
        // same value round again.
        ASSERT_EQ(bot.time(), at);
        // Stops the clock at `at`, the value that has just fired the booster.
        game.press("booster4");
        game.runSeconds(4.5);  // the clock restarts at `at` and consults the schedule again
        EXPECT_FALSE(botBoosterOn()) << c.botBooster;
        game.runSeconds(4.5);
        EXPECT_FALSE(botBoosterOn()) << c.botBooster;
        // Firing replaces the planned value with kSpent, which matches no later clock value, so
        // the second visit to `at` finds nothing to fire.
        EXPECT_EQ(bot.rivalSchedule().at[static_cast<std::size_t>(c.botBooster)],
                  RivalBoosterSchedule::kSpent);
        if (c.botBooster == 1) {
            EXPECT_EQ(game.find<engine::Image>("pullBtn")->sprite(), "match/pull_active");
        }
    }
}

TEST(BotMatchScreen, BotAnswersFreezeTimeWithReverseTime) {
    DataDir dir;
    BotMatch match(weakHero(std::vector<std::int32_t>{3}));
    auto& game = match.game();
    const std::int32_t at = match.controller().rivalSchedule().at[2];
    ASSERT_GE(at, 25);
    ASSERT_LE(at, 28);
    ASSERT_TRUE(runUntilClock(match, at + 1));
    // The tick to `at` fires the booster at once, so `at` itself is never seen from outside:
    // planned for 27, the clock goes from 28 straight to 22. Waiting for `at` would miss it.
    game.runUntil([&] { return match.controller().time() != at + 1; }, 2);
    EXPECT_EQ(match.controller().time(), at - 5);
    EXPECT_TRUE(game.active("reverseTimeImage"));
    game.runSeconds(4.05);
    EXPECT_FALSE(game.active("reverseTimeImage"));
}

TEST(BotMatchScreen, ABotBoosterPlannedForASkippedClockValueNeverComes) {
    // Find a seed whose bot plans its freeze time for 19 or 20.
    for (std::uint64_t seed = 1;; ++seed) {
        // Bounds the search, so that a change in how the schedule is drawn fails the test instead
        // of looping forever.
        ASSERT_LT(seed, 200u);
        DataDir dir;
        BotMatch match(weakHero(std::vector<std::int32_t>{2}), seed);
        const std::int32_t at = match.controller().rivalSchedule().at[3];
        if (at != 19 && at != 20) continue;
        auto& game = match.game();
        ASSERT_TRUE(runUntilClock(match, 21));
        // 21 - 5 = 16 leaps over both 20 and 19, so the planned second never comes.
        game.press("booster3");
        EXPECT_EQ(match.controller().time(), 16);
        bool frozen = false;
        while (!match.controller().isMatchFinished() && game.engine().time() < 40) {
            game.runFrames(10);
            // A spent entry stays spent, so looking every tenth frame cannot miss a booster that
            // fired.
            frozen |= match.controller().rivalSchedule().at[3] == RivalBoosterSchedule::kSpent;
        }
        EXPECT_FALSE(frozen);
        return;
    }
}

TEST(BotMatchScreen, BothSidesFreezingTheClockLeaveOneClockRunning) {
    for (std::uint64_t seed = 1;; ++seed) {
        ASSERT_LT(seed, 200u);
        DataDir dir;
        // Id 2 makes the bot plan a freeze time, and id 3 gives the player one. Id 3 also earns
        // the bot's reverse time, which may skip the planned second.
        BotMatch match(weakHero(std::vector<std::int32_t>{2, 3}), seed);
        auto& game = match.game();
        // Wait for the bot's freeze time (planned for 19..23; the bot's own reverse time may
        // jump over it, and then another seed is tried).
        if (!game.runUntil(
                [&] {
                    return match.controller().rivalSchedule().at[3] == RivalBoosterSchedule::kSpent;
                },
                30))
            continue;
        game.runSeconds(1);
        game.press("booster4");  // the player freezes too while the bot's freeze still runs
        // The bot's freeze ends four seconds after it began and the player's one second later;
        // this runs to about seven.
        game.runSeconds(6);      // both timers have restarted the clock by now
        const std::int32_t before = match.controller().time();
        game.runSeconds(3);
        // Two clocks left running side by side would take 6 in these three seconds.
        EXPECT_EQ(before - match.controller().time(), 3);
        return;
    }
}

TEST(BotMatchScreen, LongUsernamesGetTheSmallerFont) {
    // Ten characters get the small font and nine do not. The third name has nine characters but
    // eighteen bytes in UTF-8, so the length must be counted in characters.
    for (const auto& [name, small] : std::vector<std::pair<std::string, bool>>{
             {"abcdefghij", true}, {"abcdefghi", false}, {"äöüßéèêëï", false}}) {
        DataDir dir;
        Profile p = weakHero();
        p.username = name;
        BotMatch match(p);
        // A rope far over the rival's line brings up the result panel, where the names are shown,
        // in one frame.
        match.setRope(-3);
        match.game().runFrames(1);
        ASSERT_TRUE(match.controller().isMatchFinished());
        EXPECT_EQ(match.game().text("playerUsername"), name);
        EXPECT_EQ(match.game().find<engine::Text>("playerUsername")->fontSize() == 25, small)
            << name;
        EXPECT_EQ(match.game().text("rivalUsername"), "Bot");
        // Two levels above the player's 5.
        EXPECT_EQ(match.game().text("rivalLevel"), "7");
        EXPECT_EQ(match.game().text("playerLevel"), "5");
    }
}

// Sixteen wide characters reach the VS badge at the smaller font in the real font: the name
// shrinks to fit. (The headless metrics are narrower than the real font, hence more of them.)
TEST(BotMatchScreen, ALongNameIsDrawnInsideItsBox) {
    DataDir dir;
    Profile p = weakHero();
    p.username = std::string(24, 'W');
    BotMatch match(p);
    auto& game = match.game();
    match.setRope(-3);
    game.runFrames(1);
    game.runSeconds(1.5);  // the panel has come in at its full size
    const engine::RectF box = game.rect("playerUsername");
    const auto& metrics = game.engine().backend().textMetrics();
    bool drawn = false;
    // The label still holds the full name at its set font size, so the size really used is read
    // from the draw commands.
    for (const auto& c : game.drawList().commands) {
        const auto* t = std::get_if<engine::DrawText>(&c);
        // Comparing the whole text also rules out a name cut short to make it fit.
        if (!t || t->text != p.username) continue;
        drawn = true;
        // Measured with the backend's own metrics at the drawn size; half a unit is allowed for
        // rounding.
        EXPECT_LE(metrics.lineWidth(t->text, t->fontSize, t->bold), box.w + 0.5f);
        EXPECT_LT(t->fontSize, 25);
    }
    // Without this the loop would pass if the name were never drawn.
    EXPECT_TRUE(drawn);
}

TEST(BotMatchScreen, ConnectionAlertStopsTheMatchAndLeavesForTheMainMenu) {
    DataDir dir;
    BotMatch match;
    auto& game = match.game();
    // Called directly, so the test needs no real connection to lose.
    match.controller().showConnectionAlert();
    EXPECT_FALSE(match.controller().isGameStarted());
    EXPECT_TRUE(game.active("warningPopup"));
    EXPECT_EQ(game.text("warningTitle"), "Connection Lost!");
    EXPECT_EQ(game.text("warningMessage"), "Please check your Internet connection and reconnect");
    game.press("warningOkBtn");
    // Confirming the alert gives up the battle: its id is gone before the main menu opens.
    EXPECT_FALSE(LocalTempBattleData::BattleId().has_value());
    ASSERT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 5));
}

}  // namespace
}  // namespace game::testing
