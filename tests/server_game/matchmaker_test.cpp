#include "server/game/matchmaker.h"

#include <gtest/gtest.h>

#include "server/game/online_rules.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;

TimePoint at(double seconds) {
    return TimePoint{} +
           std::chrono::duration_cast<GameClock::duration>(std::chrono::duration<double>(seconds));
}

Matchmaker withBots() {
    return Matchmaker({rules::botRivalAfter, rules::searchExpiry});
}

TEST(Matchmaker, PairsByHardModeOldestFirst) {
    Matchmaker m = withBots();
    EXPECT_EQ(m.search(1, false, "b1", at(0)).battleId, "b1");
    EXPECT_EQ(m.search(2, true, "b2", at(1)).battleId, "b2");
    EXPECT_FALSE(m.search(3, true, "b3", at(1)).refusal);
    EXPECT_EQ(m.waitingCount(), 1u);  // 3 met 2 at once

    auto r = m.search(4, false, "b4", at(2));
    ASSERT_TRUE(r.pairing);
    EXPECT_EQ(r.battleId, "b1");  // the newcomer joins the battle the first one waited for
    EXPECT_EQ(r.pairing->first, 1);
    EXPECT_EQ(r.pairing->second, 4);
    EXPECT_FALSE(r.pairing->hardMode);
    EXPECT_EQ(m.waitingCount(), 0u);
}

TEST(Matchmaker, ASearchingPlayerIsNeverQueuedTwiceNorPairedWithThemself) {
    Matchmaker m = withBots();
    m.search(1, false, "b1", at(0));
    auto again = m.search(1, false, "other", at(1));
    EXPECT_FALSE(again.pairing);
    EXPECT_EQ(again.battleId, "b1");
    EXPECT_EQ(m.waitingBattle(1), "b1");
    EXPECT_EQ(m.waitingCount(), 1u);
}

// On a node of a cluster the shared queue pairs: here the searches only keep their time, and
// one put back keeps its place for the bot.
TEST(Matchmaker, ANodesMatchmakerTimesSearchesWithoutPairingThem) {
    Matchmaker m({rules::botRivalAfter, rules::searchExpiry, false});
    m.search(1, false, "b1", at(0));
    EXPECT_FALSE(m.search(2, false, "b2", at(1)).pairing);
    m.search(3, false, "b3", at(4));
    EXPECT_EQ(m.waitingCount(), 3u);
    m.drop(1);
    m.requeue(1, false, "b1", at(0));
    m.requeue(3, false, "ignored", at(9));  // already waiting: unchanged
    EXPECT_EQ(m.waitingBattle(3), "b3");
    Matchmaker::Tick t = m.advance(at(0) + rules::botRivalAfter + 1s);
    ASSERT_EQ(t.pairings.size(), 2u);
    EXPECT_EQ(t.pairings[0].first, 1);  // the one put back, in its old place
    EXPECT_EQ(t.pairings[1].first, 2);
    EXPECT_EQ(m.waitingBattle(3), "b3");
}

TEST(Matchmaker, ALonelyPlayerMeetsABotAfterTenSeconds) {
    Matchmaker m = withBots();
    m.search(1, true, "b1", at(0));
    m.search(2, false, "b2", at(5));
    // The two differ in hard mode and so do not meet. Each waits ten seconds from its own search:
    // player 1 until 10, player 2 until 5 + 10 = 15. A second player of 0 stands for the bot.
    EXPECT_TRUE(m.advance(at(9.9)).pairings.empty());
    auto tick = m.advance(at(10));
    ASSERT_EQ(tick.pairings.size(), 1u);
    EXPECT_EQ(tick.pairings[0].first, 1);
    EXPECT_EQ(tick.pairings[0].second, 0);
    EXPECT_TRUE(tick.pairings[0].hardMode);
    EXPECT_EQ(m.advance(at(15)).pairings.size(), 1u);
    EXPECT_FALSE(m.waitingBattle(1));
}

TEST(Matchmaker, WithoutBotsASearchExpires) {
    Matchmaker m({GameClock::duration::zero(), 60s});
    m.search(1, false, "b1", at(0));
    EXPECT_TRUE(m.advance(at(59)).expired.empty());
    auto tick = m.advance(at(60));
    EXPECT_EQ(tick.expired, std::vector<std::int64_t>{1});
    EXPECT_FALSE(m.waitingBattle(1));
}

TEST(Matchmaker, TooManyCancelsInAMinuteCoolDown) {
    Matchmaker m = withBots();
    for (int i = 0; i < rules::cancelsPerMinute; ++i) {
        EXPECT_EQ(m.search(1, false, "b", at(i)).refusal, 0);
        EXPECT_TRUE(m.cancel(1, at(i + 0.5)));
    }
    EXPECT_EQ(m.search(1, false, "b", at(10)).refusal, rules::refusedCooldown);
    EXPECT_FALSE(m.waitingBattle(1));
    // The first cancel was at 0.5, so at 60.5 it is exactly a minute old and no longer counts,
    // which brings the player back under the limit.
    EXPECT_EQ(m.search(1, false, "b", at(60.5)).refusal, 0);  // the first cancel aged out

    // A cancel without a search, and a dropped search, do not count.
    EXPECT_FALSE(m.cancel(2, at(0)));
    for (int i = 0; i < 5; ++i) {
        m.search(3, false, "c", at(i));
        m.drop(3);
    }
    EXPECT_EQ(m.search(3, false, "c", at(6)).refusal, 0);
}

}  // namespace
}  // namespace server::online
