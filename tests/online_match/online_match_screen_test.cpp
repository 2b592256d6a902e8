// The online match screen against a scripted room server: the cases a real server does not
// produce on demand (a dropped booster frame, a freeze after a freeze, a broken result).
#include <gtest/gtest.h>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/match/match_registry.h"
#include "game/match/online/game_connection.h"
#include "game/online/connection/connection.h"
#include "game/online/room_messages/room_messages.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "game/state/navigation/scene_controller.h"
#include "platform/room/client/room_client.h"
#include "tests/fixtures/room_server/scripted_room_server.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

// The cast makes the Value hold a byte, as the frames here do for teams, booster ids and status.
// An int outside 0 to 255 would wrap, which is why the error code 4008 is built as an int32
// instead.
Value u8(int v) {
    return Value(static_cast<std::uint8_t>(v));
}
// The id doubles as the username, and both sides carry boosters 0 and 3.
ValueMap side(const char* id, int team) {
    return ValueMap{{"id", Value(id)},
                    {"myTeam", u8(team)},
                    {"heroName", Value("boy")},
                    {"username", Value(id)},
                    {"boosters", Value(ValueList{u8(0), u8(3)})}};
}
// Wraps the data in the room's envelope: op "msg" outside, type and data under "message". sent()
// looks for the type at the same place in the frames coming the other way.
Value msg(const char* type, ValueMap data) {
    return Value(
        ValueMap{{"op", Value("msg")},
                 {"message", Value(ValueMap{{"type", Value(type)}, {"data", Value(data)}})}});
}

class OnlineMatchScreen : public ::testing::Test {
protected:
    // Runs in a fixed order: the address, the cleared statics and the saved login are in place
    // before the harness is built, so the game starts from them. The statics outlive a single
    // test, so what an earlier one left there has to go first.
    OnlineMatchScreen() {
        Config config = Config::current();
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server_.port());
        Config::install(config);
        LocalTempBattleData::ClearData();
        PlayerBattleStatus::ClearData();
        Connection::setMainRoom(nullptr);
        LocalStorage::saveAuthData([] {}, "token-of-sam", true, false, false);
        engine::HarnessOptions o;
        o.extraContent = {QUORVI_TEST_CONTENT_DIR};
        o.setup = [](engine::Engine& e) {
            registerFurniture(e);
            registerMatch(e);
            registerOnlineMatch(e);
            e.registry().add<Connection>("Connection");
            e.scenes().registerScene("MainMenu", "scenes/OnlineTestMenu.json", {});
            registerNavigation(e);
        };
        game_ = std::make_unique<engine::Harness>(o);
    }
    ~OnlineMatchScreen() override {
        // The game goes while the server and the data directory still exist; the room is held in a
        // static, so it has to be dropped by hand afterwards.
        game_.reset();
        Connection::setMainRoom(nullptr);
    }

    // The match screen on a found battle (me team 1, boosters 0 and 3), started by the server.
    void startMatch() {
        ASSERT_TRUE(game_->open("MainMenu"));
        ASSERT_TRUE(game_->runUntilWall(
            [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
        // Stands in for matchmaking: the battle data is filled by hand before the match scene
        // loads. The id "b-1" is the one a later result must carry to be taken as this battle's.
        LocalTempBattleData::BattleId() = "b-1";
        LocalTempBattleData::Player() = side("me", 1);
        LocalTempBattleData::Rival() = side("you", 2);
        LocalTempBattleData::Boosters() = std::vector<std::int32_t>{0, 3};
        SceneController::Instance()->loadGameScene();
        ASSERT_TRUE(game_->runUntilWall([this] { return game_->sceneName() == "Game"; }));
        // Sent once the scene is "Game", because match() looks its component up in the open scene
        // and the next wait dereferences it.
        server_.send(msg("game_ready", {}));
        ASSERT_TRUE(game_->runUntilWall([this] { return match()->isGameStarted(); }));
    }
    GameConnection* match() { return game_->find<GameConnection>("GameConnection"); }
    // The next frame the game sent of this type.
    std::optional<ValueMap> sent(const std::string& type) {
        std::optional<ValueMap> found;
        game_->runUntilWall(
            [&] {
                // Each poll empties the server's queue. Frames of other types are discarded, and
                // if several of the wanted type are waiting, the last one is kept. After five
                // seconds without one the result is empty.
                while (auto f = server_.nextFrame(0)) {
                    const ValueMap* m = f->mapAt("message");
                    if (m && m->stringAt("type") && *m->stringAt("type") == type) found = *m;
                }
                return found.has_value();
            },
            5);
        return found;
    }

    // Members are built in this order before the constructor's body runs, so the directory is
    // there when the login is saved and the server has its port when the address is written.
    testing::TempDataDir dir_;
    fixtures::ScriptedRoomServer server_;
    std::unique_ptr<engine::Harness> game_;
};

TEST_F(OnlineMatchScreen, ADroppedBoosterFrameGivesTheButtonBack) {
    startMatch();
    ASSERT_TRUE(game_->press("booster1"));
    // Waiting for the frame puts the request at the server before the error goes out. Buttons
    // count from 1 and booster ids from 0, so "booster1" is booster 0.
    ASSERT_TRUE(sent("active_booster"));
    EXPECT_FALSE(game_->interactable("booster1"));
    // The server dropped it for its rate: the button comes back, the room stays.
    server_.send(Value(ValueMap{{"op", Value("error")},
                                {"code", Value(static_cast<std::int32_t>(4008))},
                                {"message", Value("frame dropped")}}));
    ASSERT_TRUE(game_->runUntilWall([this] { return game_->interactable("booster1"); }, 5));
    EXPECT_TRUE(Connection::getMainRoom());
    // An echoed booster is not given back by a later drop.
    ASSERT_TRUE(game_->press("booster1"));
    // The first frame was already taken off the queue by the earlier call, so this one proves that
    // the returned button sends again.
    ASSERT_TRUE(sent("active_booster"));
    server_.send(msg("in_match_booster", {{"booster", u8(0)}, {"playerId", Value("me")}}));
    ASSERT_TRUE(game_->runUntilWall([this] { return match()->isPlayerExtraBoosterActive(); }, 5));
    server_.send(Value(ValueMap{{"op", Value("error")},
                                {"code", Value(static_cast<std::int32_t>(4008))},
                                {"message", Value("frame dropped")}}));
    // A button that stays off gives no event to wait for, so the test lets half a second pass and
    // then looks.
    game_->runWallSeconds(0.5);
    EXPECT_FALSE(game_->interactable("booster1"));
}

TEST_F(OnlineMatchScreen, AFreezeAfterTheFirstEndedStartsANewOneAndAFreezeDuringOneAddsToIt) {
    startMatch();
    // The freeze comes from the rival, "you", yet it stops the clock on this screen.
    const Value freeze = msg("in_match_booster", {{"booster", u8(3)}, {"playerId", Value("you")}});
    server_.send(freeze);
    ASSERT_TRUE(game_->runUntilWall([this] { return game_->active("freezeTimeImage"); }, 5));
    const std::int32_t frozenAt = match()->time();
    server_.send(freeze);  // during the first: five seconds more
    // One freeze gives five seconds, so nine or more can be reached only if the second was added
    // to the first. The bound is below ten because some of the first has already run.
    ASSERT_TRUE(game_->runUntilWall([this] { return match()->freezeTime() >= 9; }, 5));
    // At least nine seconds were left, so after eight the freeze still holds. Four more make
    // twelve, past the ten that two freezes give, and the clock has moved on.
    game_->runSeconds(8);
    EXPECT_EQ(match()->time(), frozenAt);
    game_->runSeconds(4);  // both over: the clock runs again
    EXPECT_FALSE(game_->active("freezeTimeImage"));
    EXPECT_LT(match()->time(), frozenAt);

    server_.send(freeze);  // after it ended: a new freeze of its own
    ASSERT_TRUE(game_->runUntilWall([this] { return game_->active("freezeTimeImage"); }, 5));
    const std::int32_t again = match()->time();
    // Four seconds stay inside the new freeze's five, so the clock must not have moved.
    game_->runSeconds(4);
    EXPECT_EQ(match()->time(), again);
}

TEST_F(OnlineMatchScreen, AResultThatDoesNotReadStopsTheMatchAndAppliesNothing) {
    startMatch();
    const auto before = LocalStorage::readPlayerData();
    // The number fields travel as text, and "ten" is not a number; most of the other fields that
    // result() fills are absent too.
    server_.send(msg("match_finished", {{"winnerTeam", u8(1)}, {"earnedXp", Value("ten")}}));
    ASSERT_TRUE(game_->runUntilWall([this] { return game_->active("GameResultImage"); }, 5));
    EXPECT_FALSE(match()->isGameStarted());
    EXPECT_FALSE(game_->active("victoryTitle"));
    EXPECT_FALSE(game_->interactable("pullBtn"));
    // Compares whether a profile is stored, not what it holds; this test saves none itself.
    EXPECT_EQ(LocalStorage::readPlayerData().has_value(), before.has_value());
    EXPECT_FALSE(PlayerBattleStatus::IsPlayAgain());
    // Nothing more reaches the finished screen.
    server_.send(msg("in_match", {{"ropePosition", Value(1.5)}}));
    game_->runWallSeconds(0.3);
    EXPECT_EQ(game_->x("Rope"), 0.0f);
}

ValueMap resultSide(const char* name, int coin) {
    ValueMap m{{"heroName", Value("boy")}, {"username", Value(name)}, {"level", Value("3")}};
    // A negative coin leaves out coin, gem and xp together, as for the rival's side; zero would
    // still be written.
    if (coin >= 0) {
        m.set("coin", Value(std::to_string(coin)));
        m.set("gem", Value("4"));
        m.set("xp", Value("30"));
    }
    return m;
}

// A "match_finished" of the given battle: played (won by team 1) or cancelled.
ValueMap result(const char* battleId, bool cancelled, int coin) {
    // The player's coin is the new balance, not the gain, which goes in earnedCoin. A cancelled
    // battle has winnerTeam 3, neither side's team, along with status 1 and zero earnings.
    ValueMap data{{"player", Value(resultSide("me", coin))},
                  {"rival", Value(resultSide("you", -1))},
                  {"earnedXp", Value(cancelled ? "0" : "20")},
                  {"earnedCoin", Value(cancelled ? "0" : "40")},
                  {"winnerTeam", u8(cancelled ? 3 : 1)},
                  {"newLevel", Value("-1")},
                  {"newHeros", Value(ValueList{})},
                  {"battleId", Value(battleId)},
                  {"myTeam", u8(1)},
                  {"status", u8(cancelled ? 1 : 0)}};
    if (cancelled) data.set("message", Value("Match cancelled, your gold was returned"));
    return data;
}

TEST_F(OnlineMatchScreen, ASilentServerIsSaidAndBackLeadsToTheMenu) {
    startMatch();
    // The title is checked as well because the same popup also announces a cancelled match.
    auto lost = [this] {
        return game_->active("warningPopup") && game_->text("warningTitle") == "Connection Lost!";
    };
    // Nothing is sent after "game_ready", so the silence alone has to bring the notice up.
    ASSERT_TRUE(game_->runUntilWall(lost, 10));
    EXPECT_TRUE(match()->isServerLost());
    // It speaks again: the notice goes, the match goes on.
    server_.send(msg("in_match", {{"ropePosition", Value(0.2)}}));
    ASSERT_TRUE(game_->runUntilWall([this] { return !game_->active("warningPopup"); }, 5));
    EXPECT_TRUE(match()->isGameStarted());
    // Silent again, and the player leaves by Back.
    ASSERT_TRUE(game_->runUntilWall(lost, 10));
    game_->back();
    ASSERT_TRUE(game_->runUntilWall([this] { return game_->sceneName() == "MainMenu"; }, 5));
    // Leaving by Back also clears the battle id, so the menu is not left holding the abandoned
    // battle.
    EXPECT_FALSE(LocalTempBattleData::BattleId().has_value());
}

TEST_F(OnlineMatchScreen, ACancelledBattleIsToldWithItsGoldBackAndAnotherBattlesResultIsNotShown) {
    // The three amounts tell the outcomes apart: 100 means untouched, 77 the other battle's
    // result, 154 this one's.
    LocalStorage::savePlayerData([] {}, Player{.username = "me", .coin = 100});
    startMatch();
    // A result kept for an earlier battle is not this screen's.
    server_.send(msg("match_finished", result("b-0", false, 77)));
    game_->runWallSeconds(0.5);
    EXPECT_FALSE(match()->isMatchFinished());
    EXPECT_FALSE(game_->active("GameResultImage"));
    server_.send(msg("match_finished", result("b-1", true, 154)));
    ASSERT_TRUE(game_->runUntilWall([this] { return match()->isMatchFinished(); }, 5));
    EXPECT_TRUE(game_->active("warningPopup"));
    EXPECT_EQ(game_->text("warningTitle"), "Match Cancelled!");
    EXPECT_EQ(game_->text("warningMessage"), "Match cancelled, your gold was returned");
    EXPECT_FALSE(game_->active("GameResultImage"));
    // The balance is replaced, not added to: 100 becomes 154, not 254.
    EXPECT_EQ(LocalStorage::readPlayerData()->player.coin, 154);
    ASSERT_TRUE(game_->press("warningOkBtn"));
    ASSERT_TRUE(game_->runUntilWall([this] { return game_->sceneName() == "MainMenu"; }, 5));
}

}  // namespace
}  // namespace game
