/*
 * Tests the match rules as plain functions, without a harness or scene: background and bot draws,
 * outcomes, the rival's booster schedule, clock text and hero placement. Random rules take a
 * generator with a fixed seed and are drawn many times, so that both the limits and the spread of
 * values can be checked. The schedule is used in two steps: planning fills its slots with clock
 * values, and consulting it with the current clock value returns a slot and marks it spent.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/random.h"
#include "game/match/background_choice.h"
#include "game/match/bot_opponent.h"
#include "game/match/clock_text.h"
#include "game/match/hero_placement.h"
#include "game/match/match_outcome.h"
#include "game/match/rival_booster_schedule.h"
#include "game/state/records/hero.h"

namespace game {
namespace {

TEST(BackgroundChoice, WidensWithLevelUntilTwenty) {
    engine::Random random(7);
    struct Case {
        std::int32_t level;
        int highest;
    };
    // The levels sit on the edges of the rule: 3 still gives background 0 alone, 4 adds background
    // 1, 19 reaches 0 to 4, and 20 falls back to 0 alone.
    for (const Case& c : {Case{3, 0}, Case{4, 1}, Case{19, 4}, Case{20, 0}, Case{57, 0}}) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i)
            seen.insert(backgroundIndex(c.level, random));
        EXPECT_EQ(*seen.begin(), 0) << c.level;
        EXPECT_EQ(*seen.rbegin(), c.highest) << c.level;
        // The set is sorted, so its ends are the lowest and highest index drawn. A size of highest
        // + 1 then shows there are no gaps: for level 19 that is five values, 0 to 4.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.highest + 1)) << c.level;
    }
}

TEST(BotOpponent, LevelStrengthAndHero) {
    engine::Random random(3);
    EXPECT_EQ(botLevelFor(7), 9);
    // The lows start at 1 and the highs at 0, outside the expected ranges, so the first draw
    // replaces them.
    float low = 1, high = 0, hardLow = 1, hardHigh = 0;
    std::set<std::string> heroes;
    for (int i = 0; i < 2000; ++i) {
        const float s = drawBotStrength(0.02f, false, random);
        const float h = drawBotStrength(0.02f, true, random);
        low = std::min(low, s);
        high = std::max(high, s);
        hardLow = std::min(hardLow, h);
        hardHigh = std::max(hardHigh, h);
        heroes.insert(drawBotHero(random));
        const double pause = drawBotPause(random);
        ASSERT_GE(pause, 0.1);
        ASSERT_LE(pause, 0.5);
    }
    EXPECT_GE(low, 0.02f);
    EXPECT_LE(high, 0.03f);
    EXPECT_GT(high - low, 0.009f);  // the whole range is used
    // For the same base of 0.02, hard mode moves both limits to double: 0.04 to 0.06 in place of
    // 0.02 to 0.03.
    EXPECT_GE(hardLow, 0.04f);
    EXPECT_LE(hardHigh, 0.06f);
    // Comparing whole sets shows both that each of the six heroes is drawn and that no other one,
    // such as rostam, ever appears in these draws.
    EXPECT_EQ(heroes,
              (std::set<std::string>{"boy", "zombie", "pirate", "robot", "witch", "ninja"}));
}

TEST(MatchOutcome, SideOfTheRopeDecides) {
    const MatchOutcome won = matchOutcome(0.3f);
    EXPECT_EQ(won.winStatus, 1);
    EXPECT_EQ(won.playerFlag, true);
    EXPECT_FALSE(won.rivalFlag);
    EXPECT_TRUE(won.victoryTitle);
    EXPECT_EQ(won.defeatTitle, false);
    EXPECT_TRUE(won.winSound);

    // A value this close to zero still counts as a loss, so there is no band around the middle
    // that is treated as a draw.
    const MatchOutcome lost = matchOutcome(-0.0001f);
    EXPECT_EQ(lost.winStatus, -1);
    EXPECT_EQ(lost.playerFlag, false);
    EXPECT_TRUE(lost.rivalFlag);
    EXPECT_FALSE(lost.victoryTitle);
    EXPECT_EQ(lost.defeatTitle, true);
    EXPECT_FALSE(lost.winSound);

    // A draw shows the victory title and leaves the player's flag and the defeat title alone.
    const MatchOutcome draw = matchOutcome(0.0f);
    EXPECT_EQ(draw.winStatus, 0);
    EXPECT_FALSE(draw.playerFlag.has_value());
    EXPECT_FALSE(draw.rivalFlag);
    EXPECT_TRUE(draw.victoryTitle);
    EXPECT_FALSE(draw.defeatTitle.has_value());
    EXPECT_TRUE(draw.winSound);
}

TEST(MatchOutcome, TheServersWinnerTeamDecidesOnline) {
    struct Case {
        int winner, mine;
        bool playerFlag, rivalFlag, victory, defeat, winSound;
    };
    // The player wins when the winner equals their own team, whichever number that is, and a
    // winner of 0 is a draw. Unlike the draw by rope position above, the online draw gives
    // definite false values for the player's flag and the defeat title.
    for (const Case& c :
         {Case{1, 1, true, false, true, false, true}, Case{2, 2, true, false, true, false, true},
          Case{2, 1, false, true, false, true, false}, Case{1, 2, false, true, false, true, false},
          Case{0, 2, false, false, true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.winner) + " for team " + std::to_string(c.mine));
        auto o =
            onlineOutcome(static_cast<std::uint8_t>(c.winner), static_cast<std::uint8_t>(c.mine));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->playerFlag, c.playerFlag);
        EXPECT_EQ(o->rivalFlag, c.rivalFlag);
        EXPECT_EQ(o->victoryTitle, c.victory);
        EXPECT_EQ(o->defeatTitle, c.defeat);
        EXPECT_EQ(o->winSound, c.winSound);
    }
    // A winner of 3 is neither a draw nor one of the teams, so there is no outcome at all and
    // callers must test the result before using it.
    EXPECT_FALSE(onlineOutcome(3, 1));
}

TEST(RivalSchedule, AnswersEachBroughtBoosterInItsWindow) {
    engine::Random random(11);
    for (int i = 0; i < 200; ++i) {
        RivalBoosterSchedule s;
        // Slots are indexed by the bot's answering booster, not by the one the player brought:
        // booster 0 is answered by 1, so its clock value lands in at[1]. The four windows do not
        // overlap, so answers to different boosters never fall on the same clock value.
        const auto planned = planRivalAnswers(s, {0, 1, 2, 3, 7, -1}, random);
        ASSERT_EQ(planned.size(), 4u);                           // 7 and -1 plan nothing
        EXPECT_TRUE(s.at[1] >= 7 && s.at[1] <= 11) << s.at[1];   // extra power -> freeze pulling
        EXPECT_TRUE(s.at[0] >= 13 && s.at[0] <= 17) << s.at[0];  // freeze pulling -> extra power
        EXPECT_TRUE(s.at[3] >= 19 && s.at[3] <= 23) << s.at[3];  // reverse time -> freeze time
        EXPECT_TRUE(s.at[2] >= 25 && s.at[2] <= 28) << s.at[2];  // freeze time -> reverse time
        // The planned list follows the order of the ids passed in, so its first entry is the
        // answer to booster 0.
        EXPECT_EQ(planned[0].botBooster, 1);
        EXPECT_EQ(planned[0].clockValue, s.at[1]);
    }
    RivalBoosterSchedule none;
    EXPECT_TRUE(planRivalAnswers(none, {}, random).empty());
    EXPECT_EQ(none.at, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
}

TEST(RivalSchedule, ARepeatedIdIsDrawnAgainAndTheLaterDrawWins) {
    engine::Random random(5);
    RivalBoosterSchedule s;
    // Both entries answer booster 3 with booster 2, but the schedule has a single slot for it. If
    // the draws were 26 and then 28, at[2] would end as 28.
    const auto planned = planRivalAnswers(s, {3, 3}, random);
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(s.at[2], planned[1].clockValue);
}

TEST(RivalSchedule, ConsultationTakesTheFirstMatchAndDisarmsIt) {
    RivalBoosterSchedule s;
    // Equal values in all slots make the search order visible: the lowest index is returned first,
    // and each hit is spent before the next call.
    s.at = {20, 20, 20, 20};
    // A clock restarted at the same value after a freeze gets the next entry, never the same.
    EXPECT_EQ(consultRivalSchedule(s, 20), 0);
    EXPECT_EQ(consultRivalSchedule(s, 20), 1);
    EXPECT_EQ(consultRivalSchedule(s, 20), 2);
    EXPECT_EQ(consultRivalSchedule(s, 20), 3);
    EXPECT_EQ(consultRivalSchedule(s, 20), std::nullopt);
    EXPECT_EQ(s.at[0], RivalBoosterSchedule::kSpent);

    RivalBoosterSchedule freeze;
    freeze.at[3] = 21;
    EXPECT_EQ(consultRivalSchedule(freeze, 21), 3);
    EXPECT_EQ(freeze.at[3], RivalBoosterSchedule::kSpent);
    EXPECT_EQ(consultRivalSchedule(freeze, 21), std::nullopt);  // the restarted clock goes on

    RivalBoosterSchedule unplanned;
    // Unplanned slots hold -1, so a plain comparison with a clock of -1 would match them; the
    // lookup has to rule that out.
    EXPECT_EQ(consultRivalSchedule(unplanned, -1), std::nullopt);  // -1 means "not planned"
}

TEST(ClockText, TwoDigitsAndRedInTheLastTenSeconds) {
    EXPECT_EQ(clockText(29), "00:29");
    EXPECT_EQ(clockText(10), "00:10");
    EXPECT_EQ(clockText(9), "00:09");
    EXPECT_EQ(clockText(0), "00:00");
    // Values below zero are shown as zero, so a clock that runs past the end never prints a minus
    // sign.
    EXPECT_EQ(clockText(-1), "00:00");
    EXPECT_EQ(clockText(-4), "00:00");
    // The warning starts below 10, not at it: 10 is still normal, and 9 down to 0 make up the ten
    // seconds.
    EXPECT_FALSE(clockIsWarning(10));
    EXPECT_TRUE(clockIsWarning(9));
}

TEST(HeroPlacement, FourHeroesHaveTheirOwnSpot) {
    EXPECT_EQ(heroPlacement("boy")->position.x, 12.32f);
    EXPECT_EQ(heroPlacement("boy")->scale, 4.16f);
    EXPECT_EQ(heroPlacement("rostam")->scale, 5.5f);
    // The zombie has a placement but no scale of its own, which differs from having no placement;
    // the two optionals must be tested separately.
    EXPECT_FALSE(heroPlacement("zombie")->scale.has_value());
    EXPECT_EQ(heroPlacement("witch")->position.y, 0.8f);
    // Heroes without an entry, the key "-1" and the empty key all give an empty result, not a
    // default spot.
    for (const char* key : {"pirate", "robot", "ninja", "-1", ""})
        EXPECT_FALSE(heroPlacement(key).has_value()) << key;
}

}  // namespace
}  // namespace game
