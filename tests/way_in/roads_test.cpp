// The two ways into the game against the real quorvi-server: a returning player from the
// loading screen to a filled menu and into a bot match; a first run to the training match; and
// a stale login that must end on the account screen rather than on the same popup forever.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio_source.h"
#include "engine/button.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/local_server/local_server.h"
#include "way_in_fixture.h"

namespace game::testing {
namespace {

class Roads : public WayIn {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.firstLine();
        Config config;
        config.mainUrl = server.apiUrl();
        config.webSiteUrl = server.baseUrl();
        config.internetCheckUrl = server.baseUrl() + "/";
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server.port()) + "/ws";
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game.engine().poster()));
    }

    template <class Reply, class Body>
    Reply send(const char* path, const Body& body) {
        std::optional<Reply> reply;
        WebApi::post<Reply>(
            path, body, [&](Reply r) { reply = r; },
            [&](WebApiError e) {
                ADD_FAILURE() << e.message;
                reply = Reply{};
            });
        EXPECT_TRUE(until([&] { return reply.has_value(); }));
        return reply.value_or(Reply{});
    }
    // An account of this device, its login stored, the device already known to the server.
    void returningPlayer(const std::string& name) {
        send<VersionCheckResponse>(
            endpoints::kVersionCheck,
            VersionCheckBody{platform::applicationVersion(), platform::deviceId()});
        auto reply = send<LoginResponse>(
            endpoints::kRegister, registeredUser{platform::deviceId(), name, "secret1", "", ""});
        ASSERT_TRUE(reply.ok()) << reply.message;
        LocalStorage::saveAuthData([] {}, reply.token, true, false, true);
    }

    fixtures::LocalServer server;
};

TEST_F(Roads, AReturningPlayerComesToAFilledMenuAndPlaysABotMatch) {
    returningPlayer("ann");
    ASSERT_TRUE(game.open("FirstLoading"));
    ASSERT_TRUE(until([&] { return menuFilled(); })) << game.sceneName();
    EXPECT_TRUE(LocalStorage::readHerosData());
    EXPECT_TRUE(LocalStorage::readShopData());
    EXPECT_FALSE(PlayerGameData::IsFirstTime());
    EXPECT_EQ(game.text("username"), "ann");
    EXPECT_EQ(game.text("levelNumber"), "1");
    ASSERT_TRUE(until([&] { return game.text("coinAmount") == "250"; }, 5));
    // The main room joins meanwhile and the play button follows it.
    ASSERT_TRUE(until([&] { return game.interactable("playBtn"); }, 20));
    EXPECT_FALSE(game.active("connectingText"));

    ASSERT_TRUE(game.press("nextModeBtn"));
    EXPECT_EQ(game.text("modeText"), "Training");
    ASSERT_TRUE(game.press("playBtn"));
    game.runSeconds(0.5);
    ASSERT_TRUE(game.press("buyBooster0"));
    EXPECT_EQ(game.text("buyBooster0/label"), "Active");
    ASSERT_TRUE(game.press("boosterPlayBtn"));
    EXPECT_FALSE(game.interactable("boosterPlayBtn"));
    ASSERT_TRUE(until([&] { return game.sceneName() == "GameWithBot"; })) << game.sceneName();
    ASSERT_TRUE(LocalTempBattleData::BattleId().has_value());
    EXPECT_FALSE(LocalTempBattleData::BattleId()->empty());
    EXPECT_EQ(LocalTempBattleData::Boosters(), std::vector<std::int32_t>{0});
}

TEST_F(Roads, AFirstRunGoesFromTheLoadingScreenToTheTrainingMatch) {
    ASSERT_TRUE(game.open("FirstLoading"));
    EXPECT_EQ(game.sceneName(), "FirstLoading");
    ASSERT_TRUE(until([&] { return game.sceneName() == "GameTraining"; })) << game.sceneName();
    // A first run deletes nothing and stops the menu music for the match.
    auto* navigation = SceneController::Instance();
    ASSERT_NE(navigation, nullptr);
    EXPECT_FALSE(navigation->getAudioSource()->isPlaying());
}

TEST_F(Roads, AStaleLoginIsForgottenSoThatTheNextRoundReachesTheAccountScreen) {
    returningPlayer("bea");
    LocalStorage::saveAuthData([] {}, "0123456789abcdef", true, false, true);
    ASSERT_TRUE(game.open("FirstLoading"));
    ASSERT_TRUE(until([&] { return popupSays("startupWarningPopup", "Something went wrong!"); }))
        << game.sceneName();
    EXPECT_FALSE(LocalStorage::readAuthData());
    EXPECT_FALSE(LocalStorage::readPlayerData());
    ASSERT_TRUE(game.press("startupWarningPopup/Frame/okBtn"));
    ASSERT_TRUE(until([&] { return game.sceneName() == "Auth"; })) << game.sceneName();
}

}  // namespace
}  // namespace game::testing
