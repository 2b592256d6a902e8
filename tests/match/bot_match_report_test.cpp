/*
 * Ends bot matches at once and checks what the match screen reports to a scripted server and what
 * it does with the answer. FinishedMatch scripts the reply, places the rope so that one more frame
 * finishes the match, and leaves the test to wait for the outcome. An accepted answer clears the
 * battle id, leads to a stored profile and starts the reward counters; a refusal or a lost
 * connection leaves the stored gold and the counters as they were. The battle id, the popup's
 * values and the stored profile live outside the screen, so the tests read them directly.
 */
#include <gtest/gtest.h>

#include "bot_match_fixture.h"
#include "engine/audio_source.h"
#include "report_fixture.h"

namespace game::testing {
namespace {

const char* kEnded = "/api/player/game/ended";

// `newHeros` is pasted in as raw JSON, so it must be a complete array, and it may mix strings and
// numbers. The 999 gold differs from the 100 stored before the match, which is how the tests tell
// a stored answer from an ignored one.
std::string answer(std::int32_t newLevel, const std::string& newHeros, int xp = 12, int coin = 50) {
    return R"({"status":200,"message":"ok","player":{"username":"tester","level":6,"coin":999},)"
           R"("newLevel":)" +
           std::to_string(newLevel) + R"(,"earnedCoin":)" + std::to_string(coin) +
           R"(,"earnedXp":)" + std::to_string(xp) + R"(,"newHeros":)" + newHeros + "}";
}

// A match over at once: the rope pulled over the player's line, or left at the centre.
struct FinishedMatch {
    // The reply is scripted before the rope is set, because the frame run afterwards ends the
    // match and its report may leave at once. EXPECT is used since a failing ASSERT returns from
    // the function, which a constructor does not allow.
    explicit FinishedMatch(fixtures::ScriptedReply reply, float rope = 3)
        : match(Profile{.strength = 2}), api(match.game()) {
        api.server.reply(kEnded, std::move(reply));
        if (rope == 0) {
            // A centred rope crosses no line, so only the clock can end the match. At 0 the match
            // is still open, and the next frame judges the rope set below.
            match.game().runUntil([&] { return match.controller().time() == 0; }, 35);
        }
        match.setRope(rope);
        match.game().runFrames(1);
        EXPECT_TRUE(match.controller().isMatchFinished());
    }
    // A cleared battle id is the sign that an accepted answer was processed. It cannot be used to
    // wait for a refusal, which keeps the id.
    bool handled() {
        return pumpUntil(match.game(), [] { return !LocalTempBattleData::BattleId(); });
    }
    std::int32_t storedCoin() { return LocalStorage::readPlayerData()->player.coin; }

    // Members are built in this order and destroyed in reverse: the data directory outlasts the
    // match, and the fixture for the web calls needs the match's game.
    DataDir dir;
    BotMatch match;
    WebApiFixture api;
};

TEST(BotMatchReport, LevelUpHandsOverNewHeroesStoresTheProfileAndCountsUp) {
    FinishedMatch m({.body = answer(6, R"(["pirate", 3])")});
    auto& game = m.match.game();
    ASSERT_TRUE(m.handled());
    const auto requests = m.api.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer match-token");
    EXPECT_EQ(requests[0].body, R"({"battleId":"battle-1","winStatus":1})");
    EXPECT_TRUE(PlayerRewarsPopup::IsShown());
    EXPECT_EQ(PlayerRewarsPopup::NewLevel(), 6);
    // The number in the reply's array is kept as the text "3".
    EXPECT_EQ(PlayerRewarsPopup::NewHeros(), (std::vector<std::string>{"pirate", "3"}));
    EXPECT_EQ(m.storedCoin(), 999);

    // One step every 0.1 s for experience and every 0.04 s for gold, counted by the time gone
    // by (a 0.04 s step is shorter than a frame at 60 Hz), each with the counter sound.
    EXPECT_EQ(game.text("earnedXp"), "0");
    // 0.55 s holds five whole steps of 0.1 s, hence 5. After 1.25 s experience has reached its 12,
    // while gold has had time for only 31 of its 50 steps (1.25 / 0.04).
    game.runSeconds(0.55);
    EXPECT_EQ(game.text("earnedXp"), "5");
    EXPECT_TRUE(game.find<engine::AudioSource>("timerSound")->isPlaying());
    game.runSeconds(0.7);
    EXPECT_EQ(game.text("earnedXp"), "12");
    EXPECT_NE(game.text("earnedCoin"), "50");
    game.runSeconds(0.8);  // 50 gold take 2 s
    EXPECT_EQ(game.text("earnedCoin"), "50");
    // Time beyond the last step must not carry either counter past its target.
    game.runSeconds(1.5);
    EXPECT_EQ(game.text("earnedXp"), "12");
    EXPECT_EQ(game.text("earnedCoin"), "50");
}

// With -1 as the new level the popup stays down and the hero named in the answer is dropped, yet
// the profile is still stored.
TEST(BotMatchReport, NoLevelUpMeansNoNewHeroesAndNegativeRewardsCountDown) {
    FinishedMatch m({.body = answer(-1, R"(["ninja"])", -3, 0)});
    auto& game = m.match.game();
    ASSERT_TRUE(m.handled());
    EXPECT_FALSE(PlayerRewarsPopup::IsShown());
    EXPECT_TRUE(PlayerRewarsPopup::NewHeros().empty());
    EXPECT_EQ(m.storedCoin(), 999);
    // A text is noted only when it changes, so a skipped step would show in the list. Forty frames
    // at 60 Hz last about 0.67 s, more than the three steps of 0.1 s need.
    std::vector<std::string> shown;
    for (int i = 0; i < 40; ++i) {
        game.runFrames(1);
        if (shown.empty() || shown.back() != game.text("earnedXp"))
            shown.push_back(game.text("earnedXp"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "-1", "-2", "-3"}));
    EXPECT_EQ(game.text("earnedCoin"), "0");  // a target of 0 leaves the scene's text
}

TEST(BotMatchReport, RefusalsAndEmptyAnswersStoreNothing) {
    struct Case {
        const char* name;
        fixtures::ScriptedReply reply;
        const char* logged;
    };
    // The first case carries its 403 only in the body, so the body's status has to be read as well
    // as the HTTP one.
    const std::vector<Case> cases{
        {"refused",
         {.body = R"({"status":403,"message":"battle already ended"})"},
         "battle already ended"},
        {"server error", {.status = 500, .body = R"({"status":500,"message":"boom"})"}, ""},
        {"empty body", {.body = ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before the match, so that the wait below counts only this
        // case's messages.
        engine::LogCapture log;
        FinishedMatch m(c.reply);
        auto& game = m.match.game();
        ASSERT_TRUE(m.api.server.waitForRequests(1));
        ASSERT_TRUE(pumpUntil(game, [&] {
            return log.count(engine::LogLevel::Warning) + log.count(engine::LogLevel::Error) > 0;
        }));
        EXPECT_TRUE(log.contains(c.logged));
        // Long enough for counters started by mistake to show: the first step of experience would
        // come after 0.1 s.
        game.runSeconds(3);
        EXPECT_EQ(m.storedCoin(), 100);
        EXPECT_EQ(game.text("earnedXp"), "0");
        EXPECT_EQ(game.text("earnedCoin"), "0");
        EXPECT_FALSE(PlayerRewarsPopup::IsShown());
        EXPECT_EQ(LocalTempBattleData::BattleId(), "battle-1");
        EXPECT_TRUE(game.active("GameResultImage"));
    }
}

// Four requests are expected, the first and three retries. The gaps are measured where the
// requests arrive, so 2.9 s is accepted for a pause of three.
TEST(BotMatchReport, NoAnswerIsTriedThreeTimesMoreThreeSecondsApart) {
    engine::LogCapture log;
    FinishedMatch m({.dropConnection = true});
    ASSERT_TRUE(m.api.server.waitForRequests(4, std::chrono::seconds(30)));
    const auto requests = m.api.server.requests();
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(requests[i].arrivedAt - requests[i - 1].arrivedAt,
                  std::chrono::milliseconds(2900));
    // The error is awaited before looking for a fifth request, as it marks the point where the
    // screen has given up.
    ASSERT_TRUE(pumpUntil(
        m.match.game(), [&] { return log.count(engine::LogLevel::Error) > 0; }, 10));
    EXPECT_FALSE(m.api.server.waitForRequests(5, std::chrono::milliseconds(200)));
    EXPECT_EQ(m.storedCoin(), 100);
    EXPECT_EQ(m.match.game().text("earnedXp"), "0");
    EXPECT_TRUE(m.match.game().active("GameResultImage"));
}

TEST(BotMatchReport, ADrawIsReportedAsZero) {
    FinishedMatch m({.body = answer(-1, "[]")}, 0);
    ASSERT_TRUE(m.handled());
    EXPECT_EQ(m.api.server.requests().at(0).body, R"({"battleId":"battle-1","winStatus":0})");
}

// Built without FinishedMatch because the player must bring a booster: id 3 belongs to the button
// "booster4".
TEST(BotMatchReport, IsSentOnceAndAFrozenClockStaysStoppedAfterTheEnd) {
    DataDir dir;
    BotMatch match(Profile{.strength = 2, .boosters = std::vector<std::int32_t>{3}});
    WebApiFixture api(match.game());
    api.server.reply(kEnded, {.body = answer(-1, "[]")});
    match.game().press("booster4");
    match.setRope(-3);  // lost by the line while the clock stands frozen
    match.game().runFrames(1);
    ASSERT_TRUE(api.server.waitForRequests(1));
    const std::int32_t stopped = match.controller().time();
    match.game().runSeconds(40);  // the freeze-time timer would have started the clock again
    EXPECT_EQ(match.controller().time(), stopped);
    EXPECT_FALSE(api.server.waitForRequests(2, std::chrono::milliseconds(300)));
    EXPECT_EQ(api.server.requests().at(0).body, R"({"battleId":"battle-1","winStatus":-1})");
    EXPECT_TRUE(match.game().active("defeatTitle"));
}

// The answer comes after a replay has opened the next battle and another screen stored a newer
// profile: it must not wipe the new battle id, and the stored profile ends up as the server's
// current one (which holds these rewards) rather than the older one in the late answer.
TEST(BotMatchReport, ALateAnswerTouchesOnlyItsOwnBattleAndNoNewerProfile) {
    // The answer is held back so that the battle id and the profile can change between the report
    // and its answer.
    FinishedMatch m({.body = answer(-1, "[]"), .held = true});
    m.api.server.reply("/api/player/profile",
                       {.body = R"({"status":200,"player":{"username":"tester","coin":777}})"});
    ASSERT_TRUE(m.api.server.waitForRequests(1));
    LocalTempBattleData::BattleId() = "battle-2";
    Player newer = LocalStorage::readPlayerData()->player;
    newer.coin = 500;
    ASSERT_TRUE(LocalStorage::savePlayerData({}, newer));
    m.api.server.releaseHeld();
    // Three amounts tell the writers apart: 500 is the newer local profile, 999 the late answer's,
    // 777 the one fetched from the profile path.
    ASSERT_TRUE(pumpUntil(
        m.match.game(), [&] { return m.storedCoin() == 777; }, 10))
        << m.storedCoin();
    EXPECT_EQ(LocalTempBattleData::BattleId(), "battle-2");
    EXPECT_EQ(m.match.game().text("earnedXp"), "0");  // the counters still start
    m.match.game().runSeconds(2);
    EXPECT_EQ(m.match.game().text("earnedXp"), "12");
}

TEST(BotMatchReport, WithoutAStoredProfileNoMatchStartsNothingIsSentAndTheMenuOpens) {
    DataDir dir;
    // The battle data is static and may hold values from an earlier test. The id is then set by
    // hand, so that a missing report cannot be put down to a missing battle.
    LocalTempBattleData::ClearData();
    LocalTempBattleData::BattleId() = "battle-1";
    engine::Harness game({.setup = registerForTests});
    WebApiFixture api(game);
    ASSERT_TRUE(game.open("GameWithBot"));
    ASSERT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 5));
    game.runSeconds(1);
    EXPECT_TRUE(api.server.requests().empty());
    EXPECT_EQ(LocalTempBattleData::BattleId(), "battle-1");
}

}  // namespace
}  // namespace game::testing
