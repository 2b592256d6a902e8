/*
 * Runs the GameLoading scene in a headless harness and checks where it leads: on to the bot match,
 * or back to the main menu when a replay is refused or the connection drops. Each test makes its
 * DataDir before the harness or BotMatch, so the directory is destroyed after the game that uses
 * it. Profile, scripted server replies and the replay flag are set up before the loading scene
 * opens. Results are read back from scene names, widget texts, recorded requests and the static
 * battle data.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bot_match_fixture.h"
#include "engine/image.h"
#include "engine/text.h"
#include "report_fixture.h"

namespace game::testing {
namespace {

const char* kStarted = "/api/player/game/started";

// Every percentage the loading screen shows until the bot match opens.
std::vector<std::string> loadUntilMatch(engine::Harness& game) {
    // A text is stored when it differs from the last one stored, so a figure that stays up for
    // several frames appears once. The result of pumpUntil is dropped here, which is why callers
    // assert the scene name themselves.
    std::vector<std::string> shown;
    pumpUntil(game, [&] {
        if (game.sceneName() == "GameLoading") {
            const std::string t = game.text("loadingNumberText");
            if (shown.empty() || shown.back() != t) shown.push_back(t);
        }
        return game.sceneName() == "GameWithBot";
    });
    return shown;
}

TEST(GameLoading, ShowsTheProgressThenOpensTheBotMatch) {
    DataDir dir;
    engine::Harness game({.setup = registerForTests});
    storeProfile({});
    ASSERT_TRUE(game.open("GameLoading"));
    const auto shown = loadUntilMatch(game);
    ASSERT_EQ(game.sceneName(), "GameWithBot");
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(shown.empty());
    // The headless load reaches 0.9 within a frame or two, and the screen is replaced in the
    // frame that shows "100%"; every figure seen before that is at most 90.
    for (const std::string& t : shown)
        EXPECT_TRUE(t == "100%" || std::atoi(t.c_str()) <= 90) << t;
}

TEST(GameLoading, TheVersusCardShowsThePlayersHeroAgainstAnUnknownBot) {
    for (const char* hero : {"witch", "rostam"}) {
        // A fresh directory and harness for each hero keep the first profile from reaching the
        // second run.
        DataDir dir;
        engine::Harness game({.setup = registerForTests});
        storeProfile({.heroName = hero});
        ASSERT_TRUE(game.open("GameLoading"));
        EXPECT_EQ(game.find<engine::Image>("you")->sprite(),
                  std::string("heroes/") + hero + "/portrait");
        EXPECT_EQ(game.find<engine::Image>("bot")->sprite(), "ui/unknown_portrait");
    }
}

TEST(GameLoading, PlayAgainAsksForANewBattleWithoutBoosters) {
    DataDir dir;
    engine::Harness game({.setup = registerForTests});
    WebApiFixture api(game);
    // The reply offers boosters 0 and 1, and so does the profile below, so the empty lists
    // expected at the end cannot come from missing input.
    api.server.reply(kStarted, {.body = R"({"status":200,"message":"ok","battleId":"b-2",)"
                                        R"("boosters":[0,1],"haveMaintenance":true})"});
    storeProfile({.hardMode = true, .boosters = std::vector<std::int32_t>{0, 1}});
    // The flag has to be set before the scene opens, because opening consumes it: it already reads
    // false on the line after open.
    PlayerBattleStatus::IsPlayAgain() = true;
    ASSERT_TRUE(game.open("GameLoading"));
    EXPECT_FALSE(PlayerBattleStatus::IsPlayAgain());
    loadUntilMatch(game);
    ASSERT_EQ(game.sceneName(), "GameWithBot");
    const auto requests = api.server.requests();
    // Asserted, not just expected, because the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    // The body is compared as one string, so key order and spacing count too. hardMode comes from
    // the stored profile, while both booster lists are empty and the cost is 0.
    EXPECT_EQ(requests[0].body,
              R"({"boosters":[],"freeBoosters":[],"hardMode":true,"expectedCost":0})");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer match-token");
    EXPECT_EQ(LocalTempBattleData::BattleId(), "b-2");
    EXPECT_EQ(LocalTempBattleData::Boosters(), std::vector<std::int32_t>{});
}

TEST(GameLoading, ARefusedOrFailedReplayWarnsAndGoesBackToTheMainMenu) {
    const fixtures::ScriptedReply replies[] = {
        {.body = R"({"status":401,"message":"not logged in"})"},
        {.dropConnection = true},
    };
    for (const auto& reply : replies) {
        DataDir dir;
        engine::LogCapture log;
        engine::Harness game({.setup = registerForTests});
        WebApiFixture api(game);
        api.server.reply(kStarted, reply);
        storeProfile({});
        // Set again for each reply, since opening the loading scene clears it.
        PlayerBattleStatus::IsPlayAgain() = true;
        ASSERT_TRUE(game.open("GameLoading"));
        ASSERT_TRUE(pumpUntil(game, [&] { return game.active("warningPopup"); }));
        EXPECT_EQ(game.text("warningPopup/Frame/Title/titleText"), "Ooops!");
        // A refusal carries a server message, which must reach both the popup and the warning log.
        // A dropped connection has no such message, so there it is enough that an error was
        // logged.
        if (!reply.dropConnection) {
            EXPECT_EQ(game.text("warningPopup/Frame/message"), "not logged in");
            EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "not logged in"));
        } else {
            EXPECT_GT(log.count(engine::LogLevel::Error), 0u);
        }
        // The popup alone does not leave the scene; the main menu comes after the button is
        // pressed.
        EXPECT_EQ(game.sceneName(), "GameLoading");
        ASSERT_TRUE(game.press("okBtn"));
        ASSERT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 2));
    }
}

TEST(GameLoading, PlayAgainFromTheResultPanelStartsTheNextMatchWithoutBoosters) {
    DataDir dir;
    BotMatch match(Profile{.strength = 2, .boosters = std::vector<std::int32_t>{0, 2}});
    auto& game = match.game();
    WebApiFixture api(game);
    // Both replies are scripted before the match ends, so they are ready when the game reports the
    // end and when it asks for the next battle.
    api.server.reply("/api/player/game/ended", {.body = R"({"status":200,"newLevel":-1})"});
    api.server.reply(kStarted, {.body = R"({"status":200,"battleId":"b-3","boosters":[0,2]})"});
    game.press("booster1");
    game.press("booster3");
    match.setRope(3);
    game.runFrames(1);
    ASSERT_TRUE(match.controller().isMatchFinished());
    game.runSeconds(0.6);  // the panel comes in
    ASSERT_TRUE(game.press("playAgainBtn"));
    ASSERT_TRUE(pumpUntil(game, [&] { return game.sceneName() == "GameLoading"; }));
    loadUntilMatch(game);
    ASSERT_EQ(game.sceneName(), "GameWithBot");
    ASSERT_TRUE(game.runUntil(
        [&] {
            // Looked up again on every poll and tested for null, because the object belongs to a
            // scene that has just been opened.
            auto* c = game.find<GameConnectionWithBot>("GameConnectionWithBot");
            return c && c->isGameStarted();
        },
        6));
    // The buttons stay visible but cannot be pressed, although the profile and the server's reply
    // both name boosters 0 and 2.
    for (const char* b : {"booster1", "booster2", "booster3", "booster4"}) {
        EXPECT_TRUE(game.active(b));
        EXPECT_FALSE(game.interactable(b)) << b;
    }
    EXPECT_EQ(LocalTempBattleData::BattleId(), "b-3");
}

TEST(GameLoading, ExitFromTheResultPanelLeavesForTheMainMenu) {
    DataDir dir;
    BotMatch match(Profile{.strength = 2});
    auto& game = match.game();
    // A negative rope position ends the match on the losing side, so this covers the result panel
    // after a defeat, while the replay test above uses a win.
    match.setRope(-3);
    game.runFrames(1);
    game.runSeconds(0.6);
    ASSERT_TRUE(game.press("exitBtn"));
    ASSERT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 5));
}

}  // namespace
}  // namespace game::testing
