#include "server/game/server_bot.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "server/game/online_rules.h"

namespace server::game {
namespace {

TimePoint at(double seconds) {
    return TimePoint{} +
           std::chrono::duration_cast<GameClock::duration>(std::chrono::duration<double>(seconds));
}

Fighter human(std::vector<int> boosters = {}) {
    Fighter f;
    f.playerId = "p1";
    f.accountId = 7;
    f.level = 7;
    f.pullStep = 0.02;
    f.boosters = std::move(boosters);
    return f;
}

TEST(ServerBot, IsMadeUpLikeAPlausibleRival) {
    std::mt19937 rng(1);
    for (int i = 0; i < 200; ++i) {
        const bool hard = i % 2 == 1;
        Fighter bot = ServerBot::makeFighter(human({0, 3}), hard, "bot", rng);
        EXPECT_TRUE(bot.isBot);
        EXPECT_NE(bot.heroName, "rostam");
        EXPECT_GE(bot.level, 6);
        EXPECT_LE(bot.level, 9);
        const double scale = hard ? 2.0 : 1.0;
        EXPECT_GE(bot.pullStep, 0.02 * scale);
        EXPECT_LE(bot.pullStep, 0.03 * scale);
        std::sort(bot.boosters.begin(), bot.boosters.end());
        EXPECT_EQ(bot.boosters, (std::vector<int>{rules::freezePulling, rules::reverseTime}));
        EXPECT_FALSE(bot.username.empty());
    }
    EXPECT_TRUE(ServerBot::makeFighter(human(), false, "bot", rng).boosters.empty());
}

TEST(ServerBot, TapsAtAHumanRhythmAndAnswersBoostersOnce) {
    std::mt19937 rng(2);
    Fighter me = human({rules::extraPower, rules::freezeTime});
    Fighter botSide = ServerBot::makeFighter(me, false, "bot", rng);
    botSide.pullStep = 0.001;  // keeps the rope off the end lines for the whole battle
    Battle battle("b1", me, botSide, at(0));
    ServerBot bot(2, battle.side(2), rng, at(0));
    battle.ready(1, at(0));

    int taps = 0;
    std::vector<int> used;
    for (double t = 0; t < 12; t += 0.01) {
        bot.act(battle, at(t));
        for (const BattleEvent& e : battle.takeEvents()) {
            if (e.kind == BattleEvent::Kind::Rope) ++taps;
            if (e.kind == BattleEvent::Kind::Booster) {
                EXPECT_EQ(e.team, 2);
                used.push_back(e.booster);
            }
        }
    }
    // Pauses of 0.1 to 0.5 s: between 24 and 120 taps in twelve seconds, about 40 on average.
    EXPECT_GT(taps, 24);
    EXPECT_LT(taps, 70);
    // Freeze time is answered by reverse time at 25 to 28 left; extra power's answer comes
    // later, between 7 and 11 left, after this window.
    EXPECT_EQ(used, std::vector<int>{rules::reverseTime});
    EXPECT_TRUE(battle.hasUsed(2, rules::reverseTime));
}

}  // namespace
}  // namespace server::game
