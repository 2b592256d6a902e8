// The tutorial's hero steps in the whole game against the real server, as a new player meets
// them: start-up sets the tutorial up, the main menu's hint leads to the hero list, its
// speeches to the boy's page, the free upgrade back to the main menu with the gold untouched.
// Then the same road again, as start-up replays it for a profile that still looks new: it too
// must reach its end, and gives nothing.
#include "app/registry/register_game.h"
#include "game/online/connection/connection.h"
#include "game/rules/levels.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/local_state/local_state.h"
#include "platform/device/device.h"
#include "tests/e2e/client_against_server.h"

namespace game::e2e {
namespace {

const bool kWholeGame =
    (engine::Harness::setDefaultSetup([](engine::Engine& e) { registerGame(e); }), true);

class HeroTutorialRoad : public ClientAgainstServer {
protected:
    HeroTutorialRoad() {
        Config config = Config::current();
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server_.port()) + "/ws";
        Config::install(config);
    }
    ~HeroTutorialRoad() override { Connection::setMainRoom(nullptr); }

    // A new account on a device the server knows, logged in as the account screen leaves it.
    void newAccount(const std::string& name) {
        accepted(post<VersionCheckResponse>(
            endpoints::kVersionCheck,
            VersionCheckBody{platform::applicationVersion(), platform::deviceId()}));
        auto reply = accepted(post<LoginResponse>(
            endpoints::kRegister, registeredUser{platform::deviceId(), name, kPassword, "", ""}));
        LocalStorage::saveAuthData({}, reply.token, true, true, false);
    }

    // From the loading screen through the menu's hint, the hero list and the boy's page.
    void walkTheHeroSteps() {
        PlayerGameData::IsFirstTime() = true;  // a new run: start-up checks again
        ASSERT_TRUE(game_.open("FirstLoading"));
        ASSERT_TRUE(runFramesUntil([&] { return menuFilled(); })) << game_.sceneName();
        ASSERT_TRUE(runFramesUntil([&] { return game_.active("generalSpeech"); }, 5));
        EXPECT_NE(game_.text("generalSpeech/speechText").find("HEROS"), std::string::npos);
        ASSERT_TRUE(game_.press("herosBtn"));
        ASSERT_TRUE(runFramesUntil([&] { return game_.sceneName() == "SelectChar"; }));
        game_.runSeconds(1);
        EXPECT_EQ(game_.text("generalSpeech/speechText"), "You can see your heros here");
        game_.press("Canvas/Heroes/boy/portrait");  // moves the speech on only
        game_.runFrames(2);
        ASSERT_EQ(game_.sceneName(), "SelectChar");
        ASSERT_TRUE(game_.press("Canvas/Heroes/boy/portrait"));
        ASSERT_TRUE(runFramesUntil([&] { return game_.sceneName() == "Character"; }));
        game_.runFrames(2);
        EXPECT_TRUE(game_.active("generalSpeech"));
        ASSERT_TRUE(game_.press("upgradeBtn"));
        ASSERT_TRUE(game_.press("popUpUpgradeHeroBuyBtn"));
        ASSERT_TRUE(runFramesUntil([&] { return menuFilled(); })) << game_.sceneName();
    }

    bool menuFilled() {
        auto* menu = game_.find<MainMenuController>("MainMenuController");
        return game_.sceneName() == "MainMenu" && menu && menu->filled();
    }

    static void expectHeroStepsDone() {
        auto flags = LocalStorage::readTutorialStateData();
        ASSERT_TRUE(flags);
        EXPECT_EQ(
            *flags,
            (LocalTutorialStateData{
                .isMainMenu = true, .isPlay = false, .isHerosList = true, .isHeroPage = true}));
    }

    static std::int32_t storedLevelOf(const std::string& key) {
        auto heros = LocalStorage::readHerosData();
        if (!heros) return -1;
        for (const Hero& h : heros->heros)
            if (h.name == key) return h.playerLevel;
        return -1;
    }
};

TEST_F(HeroTutorialRoad, TheFreeUpgradeEndsInTheMainMenuAndCanBeReplayed) {
    newAccount("newcomer");
    const Player before = profile();

    walkTheHeroSteps();
    expectHeroStepsDone();
    const Player upgraded = profile();
    EXPECT_EQ(upgraded.coin, before.coin);
    EXPECT_EQ(upgraded.heroLevel, 2);
    EXPECT_EQ(LocalStorage::readPlayerData()->player, upgraded);
    EXPECT_EQ(storedLevelOf("boy"), 2);
    // The menu goes on to the play hint.
    EXPECT_FALSE(game_.interactable("herosBtn"));

    // The profile still looks new, so the next start-up begins the tutorial again.
    ASSERT_TRUE(rules::isStartingProfile(upgraded.level, upgraded.xp, upgraded.coin));
    walkTheHeroSteps();
    expectHeroStepsDone();
    EXPECT_EQ(profile(), upgraded);
    EXPECT_EQ(LocalStorage::readPlayerData()->player, upgraded);
}

}  // namespace
}  // namespace game::e2e
