// Bot matches: opening a battle with boosters, reporting its result, and the rewards.

#include <gtest/gtest.h>

#include <thread>

#include "server/rules/game_rules.h"
#include "server/service/player_service.h"
#include "server/store/store.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Each TEST_F gets a fixture of its own, so the clock, gold and battles of one test do not reach
// another. The server must stay declared before the token: members are initialised in that order,
// and the token comes from registering on that server.
struct Matches : ::testing::Test {
    TestServer server;
    std::string token = server.registerPlayer("ann");

    // Returns the raw reply, so callers can check a refusal's status as well as parse a success.
    Reply start(std::vector<int32_t> boosters, std::vector<int32_t> free = {}, bool hard = false) {
        return server.post("/api/player/game/started",
                           json(game::GameStartedData{boosters, free, hard}), token);
    }
    // Opens a battle without boosters, which costs no gold, and returns its id. The check is an
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::string open(bool hard = false) {
        auto r = as<game::GameStartedResponse>(start({}, {}, hard));
        EXPECT_EQ(r.status, 200);
        return r.battleId;
    }
    // winStatus is 1 for a win, 0 for a draw and -1 for a defeat.
    Reply end(const std::string& battleId, int winStatus) {
        return server.post("/api/player/game/ended",
                           json(game::GameResultData{battleId, winStatus}), token);
    }
};

TEST_F(Matches, StartingChargesEachBoughtBoosterAndHandsOverBoughtAndFreeOnes) {
    Reply reply = start({0, 3}, {1});
    ASSERT_EQ(reply.status(), 200) << reply.body;
    auto started = as<game::GameStartedResponse>(reply);
    // The bought boosters come first, then the free ones: {0, 3} and {1} give {0, 3, 1}.
    EXPECT_EQ(started.boosters, (std::vector<int32_t>{0, 3, 1}));
    EXPECT_FALSE(started.haveMaintenance);
    EXPECT_EQ(started.battleId.size(), 24u);
    // Two bought boosters at 34 each take 250 down to 182; the free one adds nothing to the price.
    EXPECT_EQ(server.profile(token).coin, 250 - 2 * rules::kBoosterPrice);

    // The same start repeated at once (a retry whose reply was lost) is not charged again.
    EXPECT_EQ(as<game::GameStartedResponse>(start({0, 3}, {1})), started);
    EXPECT_EQ(server.profile(token).coin, 250 - 2 * rules::kBoosterPrice);
    // Other boosters make it another request, so a new battle opens although no time has passed.
    EXPECT_NE(as<game::GameStartedResponse>(start({})).battleId, started.battleId);
    server.advance(30000);
    EXPECT_NE(as<game::GameStartedResponse>(start({})).battleId, started.battleId);
}

// A retry whose first reply was held back past the client's time-out can arrive long after the
// repeat window: its Idempotency-Key still gets the first answer, paid once.
TEST_F(Matches, ARepeatedIdempotencyKeyGetsTheFirstAnswerPaidOnceWheneverItComes) {
    // The body goes out as ready text along with the key, so a repeat sends exactly the same
    // bytes.
    auto post = [&](const char* path, const json& body, const std::string& key) {
        return server.post(path, body.dump(), token, {"Idempotency-Key: " + key});
    };
    const json body = game::GameStartedData{{0, 3}, {}, false};
    Reply first = post("/api/player/game/started", body, "start-1");
    ASSERT_EQ(first.status(), 200) << first.body;
    // A minute is past the repeat window, so from here the key alone can tie the second request to
    // the first.
    server.advance(60000);
    Reply again = post("/api/player/game/started", body, "start-1");
    // The whole body is compared, battle id included, so a second battle opened by the repeat
    // would show up here.
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(server.profile(token).coin, 250 - 2 * rules::kBoosterPrice);

    // The report too: a repeat is answered as the first, rewards paid once.
    const std::string battleId = as<game::GameStartedResponse>(first).battleId;
    const json result = game::GameResultData{battleId, 1};
    Reply paid = post("/api/player/game/ended", result, "end-1");
    ASSERT_EQ(paid.status(), 200) << paid.body;
    // Taken after the reward was paid, this is the figure that the repeat and the refused requests
    // below must leave unchanged.
    const auto coinAfter = server.profile(token).coin;
    server.advance(3600 * 1000);
    EXPECT_EQ(post("/api/player/game/ended", result, "end-1").body, paid.body);
    EXPECT_EQ(server.profile(token).coin, coinAfter);

    // Another key is another request.
    Reply other = post("/api/player/game/started", json(game::GameStartedData{}), "start-2");
    EXPECT_NE(as<game::GameStartedResponse>(other).battleId, battleId);

    // A key is one request: used for another body or route, or malformed, it is refused.
    EXPECT_EQ(
        post("/api/player/game/started", json(game::GameStartedData{{1}}), "start-1").status(),
        400);
    // The same key on another route is refused before anything is bought.
    EXPECT_EQ(post("/api/hero/buy", json(game::SelectHero{"hero-zombie"}), "start-1").status(),
              400);
    EXPECT_EQ(post("/api/player/game/started", body, std::string(65, 'k')).status(), 400);
    EXPECT_EQ(post("/api/player/game/started", body, "a b").status(), 400);
    EXPECT_EQ(server.profile(token).coin, coinAfter);
}

// Copies of one request arriving together still run once.
TEST_F(Matches, CopiesOfOneKeyArrivingTogetherArePaidOnce) {
    // The text is built once, before the threads start, and they all just read it.
    const std::string body = json(game::GameStartedData{{0}, {}, false}).dump();
    std::vector<std::thread> copies;
    // Sized up front so that each thread writes to its own element; growing the vector while they
    // run would move the replies under them.
    std::vector<Reply> replies(6);
    for (std::size_t i = 0; i < replies.size(); ++i)
        copies.emplace_back([&, i] {
            // The index is captured by value because the loop goes on changing its own while the
            // threads run.
            replies[i] =
                server.post("/api/player/game/started", body, token, {"Idempotency-Key: together"});
        });
    // All the threads must be joined before the replies are read, or the comparison would race
    // with the writes.
    for (auto& t : copies)
        t.join();
    for (const Reply& r : replies)
        EXPECT_EQ(r.body, replies[0].body);
    // Six copies of a one-booster start cost one booster: 250 - 34 = 216.
    EXPECT_EQ(server.profile(token).coin, 250 - rules::kBoosterPrice);
}

// The game server's entry charge asked again for the same battle (a retry after a lost
// answer) answers what it charged, free boosters included, and charges nothing more.
TEST_F(Matches, AnOnlineEntryChargedAgainForTheSameBattleIsPaidOnce) {
    // The charge is called on the service directly and not over HTTP, so the test has to look up
    // the account id in the store itself.
    PlayerService& players = server.app().players();
    int64_t id = 0;
    server.app().store().read([&](StoreTx& tx) { id = tx.accountByName("ann")->id; });
    const auto first = players.chargeOnlineEntry(id, "online-1", {0}, {2}, false);
    ASSERT_EQ(first.status, 200) << first.message;
    const auto again = players.chargeOnlineEntry(id, "online-1", {0}, {2}, false);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.boosters, first.boosters);
    EXPECT_EQ(again.player.coin, first.player.coin);
    // The entry costs 20 and the bought booster 34, which leaves 196; free booster 2 costs
    // nothing.
    EXPECT_EQ(server.profile(token).coin, 250 - 20 - 34);
    // Another battle is another charge.
    EXPECT_EQ(players.chargeOnlineEntry(id, "online-2", {}, {}, false).player.coin, 250 - 54 - 20);
}

TEST_F(Matches, StartingRefusesBadBoostersAndTooLittleGold) {
    // The boosters are numbered 0 to 3, so 4 and -1 fall just outside. A booster may also appear
    // once at most, counting the bought and free lists together.
    EXPECT_EQ(start({4}).status(), 400);
    EXPECT_EQ(start({-1}).status(), 400);
    EXPECT_EQ(start({1, 1}).status(), 400);
    EXPECT_EQ(start({1}, {1}).status(), 400);
    // One gold short of two boosters at 34 each. The refusal must charge nothing, not even the one
    // booster that could be paid for.
    server.editAccount("ann", [](AccountRow& a) { a.coin = 67; });
    EXPECT_EQ(start({0, 1}).status(), 403);  // 68 needed
    EXPECT_EQ(server.profile(token).coin, 67);
    EXPECT_EQ(start({}).status(), 200);  // a match without boosters is free
}

// Three starts ask for two free boosters each, six in all. The reply lists what was really
// granted, so the lists are added up and compared with the hourly limit.
TEST_F(Matches, FreeBoostersAreGrantedOnlyAFewTimesAnHour) {
    std::vector<int32_t> granted;
    for (int i = 0; i < 3; ++i) {
        auto r = as<game::GameStartedResponse>(start({}, {0, 1}));
        granted.insert(granted.end(), r.boosters.begin(), r.boosters.end());
        server.advance(60 * 1000);  // a new match, not a repeated start
    }
    EXPECT_EQ(granted.size(), static_cast<size_t>(rules::kFreeBoostersPerHour));
    // Three minutes have already gone by, so this puts the clock at 3,600,001 ms after the first
    // start, one past the hour, when a free booster is granted again.
    server.advance(3600LL * 1000 - 3 * 60 * 1000 + 1);
    EXPECT_EQ(as<game::GameStartedResponse>(start({}, {2})).boosters, std::vector<int32_t>{2});
}

TEST_F(Matches, EndingPaysOnceAndOnlyAfterTheBattleHadTimeToBePlayed) {
    std::string id = open();
    EXPECT_EQ(end(id, 1).status(), 400);  // at once: not played
    // Well past the shortest battle time, so the refusals that follow come from the unknown id and
    // the bad result. They leave the battle open, and the proper report below is still paid.
    server.advance(rules::kMinBattleSeconds * 1000 + 30000);
    EXPECT_EQ(end("not-a-battle", 1).status(), 404);
    EXPECT_EQ(end(id, 2).status(), 400);

    Reply reply = end(id, 1);
    ASSERT_EQ(reply.status(), 200) << reply.body;
    auto won = as<game::MatchFinishedResponse>(reply);
    // The expected reward is taken from the rules themselves, so new reward figures do not break
    // this test.
    auto reward = rules::botMatchReward(1, false);
    EXPECT_EQ(won.earnedCoin, reward.coin);
    EXPECT_EQ(won.earnedXp, reward.xp);
    // -1 stands for no level gained.
    EXPECT_EQ(won.newLevel, -1);
    EXPECT_TRUE(won.newHeros.empty());
    EXPECT_EQ(won.player.coin, 250 + reward.coin);
    // A new account starts with 20 XP, and the reward is added to that.
    EXPECT_EQ(won.player.xp, 20 + reward.xp);
    EXPECT_EQ(won.player.totalVictory, 1);
    EXPECT_GT(won.player.timePlayed, 0.0f);
    // A repeated report (its reply lost on the way) is answered again but paid once; another
    // result for the same battle is refused.
    auto again = as<game::MatchFinishedResponse>(end(id, 1));
    EXPECT_EQ(again.status, 200);
    // Comparing the whole player catches a second payment in gold, XP or the victory count.
    EXPECT_EQ(again.player, won.player);
    EXPECT_EQ(again.earnedCoin, reward.coin);
    EXPECT_EQ(end(id, -1).status(), 409);
    EXPECT_EQ(server.profile(token).coin, 250 + reward.coin);
    EXPECT_EQ(server.profile(token).totalVictory, 1);
}

TEST_F(Matches, EveryOutcomePaysAndHardModePaysMore) {
    struct Case {
        int winStatus;
        bool hard;
    };
    game::Player before = server.profile(token);
    int draws = 0, losses = 0;
    // The normal win is left out here because the test above covers it. That makes one win, two
    // draws and two defeats.
    for (const Case c :
         {Case{1, true}, Case{0, false}, Case{0, true}, Case{-1, false}, Case{-1, true}}) {
        std::string id = open(c.hard);
        // Ten seconds is long enough for the result to be accepted.
        server.advance(10000);
        auto r = as<game::MatchFinishedResponse>(end(id, c.winStatus));
        ASSERT_EQ(r.status, 200);
        // The normal reward for the same outcome is the baseline a hard battle has to beat in both
        // gold and XP.
        auto normal = rules::botMatchReward(c.winStatus, false);
        EXPECT_GT(r.earnedXp, 0);
        if (c.hard) {
            EXPECT_GT(r.earnedCoin, normal.coin);
            EXPECT_GT(r.earnedXp, normal.xp);
        }
        draws += c.winStatus == 0;
        losses += c.winStatus < 0;
    }
    game::Player after = server.profile(token);
    EXPECT_EQ(after.totalDraw, draws);
    EXPECT_EQ(after.totalDefeat, losses);
    EXPECT_EQ(after.totalVictory, 1);
    EXPECT_GT(after.coin, before.coin);
}

TEST_F(Matches, ALevelUpReportsTheNewLevelAndTheHeroesItOpens) {
    // Level 2 takes 40 XP, so at 39 a single point is enough to level up.
    server.editAccount("ann", [](AccountRow& a) { a.xp = 39; });
    std::string id = open();
    server.advance(10000);
    auto r = as<game::MatchFinishedResponse>(end(id, 1));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.newLevel, 2);
    EXPECT_EQ(r.player.level, 2);
    // The XP beyond the 40 is carried over: a reward of 10, say, would leave 39 + 10 - 40 = 9.
    EXPECT_EQ(r.player.xp, 39 + r.earnedXp - 40);
    EXPECT_EQ(r.newHeros, std::vector<std::string>{"zombie"});
}

TEST_F(Matches, AnAbandonedOrExpiredBattleNeverPays) {
    std::string first = open();
    server.advance(30000);
    // Opening a second battle abandons the first, even though the first has been open long enough
    // to be reported.
    std::string second = open();
    server.advance(10000);
    // All three results are tried, since a defeat or a draw pays too and must not slip through.
    for (int result : {-1, 0, 1})
        EXPECT_EQ(end(first, result).status(), 409) << result;
    EXPECT_EQ(end(second, 1).status(), 200);

    std::string late = open();
    // After 61 minutes the battle has expired and is refused in the same way as an abandoned one.
    server.advance(61LL * 60 * 1000);
    for (int result : {-1, 0, 1})
        EXPECT_EQ(end(late, result).status(), 409) << result;
    // The one victory is that of the second battle, reported in time.
    EXPECT_EQ(server.profile(token).totalVictory, 1);
}

// The starting level's own heroes are not listed: the boy, open from level 1, is missing from the
// result.
TEST(LevelRules, ALevelOpensTheHeroesItPasses) {
    EXPECT_EQ(rules::heroesUnlockedBetween(1, 4), (std::vector<std::string>{"zombie", "pirate"}));
}

// Maintenance is told by a flag in an ordinary 200 reply, not by an error. The start asks for a
// booster on purpose: the battle id stays empty and the full 250 gold shows that nothing was
// charged.
TEST(Maintenance, NoBattleOpensAndTheVersionCheckSaysSo) {
    TestServer server(TestServer::Setup{.maintenance = true});
    std::string token = server.registerPlayer("ann");
    Reply reply =
        server.post("/api/player/game/started", json(game::GameStartedData{{0}, {}, false}), token);
    auto r = as<game::GameStartedResponse>(reply);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.haveMaintenance);
    EXPECT_TRUE(r.battleId.empty());
    EXPECT_EQ(server.profile(token).coin, 250);
    auto v = as<game::VersionCheckResponse>(
        server.post("/api/app/version/check", json(game::VersionCheckBody{"9.9.9", "dev-1"})));
    EXPECT_TRUE(v.haveMaintenance);
    EXPECT_FALSE(v.isFirstTime);
}

}  // namespace
}  // namespace server::testing
