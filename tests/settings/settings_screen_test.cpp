// The settings screen headless: the two switches and what they store, the credits, the links,
// the way back and the logout (against a room server on 127.0.0.1 for the connection).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/image.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/online/connection/connection.h"
#include "game/screens/settings/setting_controller.h"
#include "game/screens/settings/settings_registry.h"
#include "game/screens/settings/toggle_hard_mode_controller.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/navigation.h"
#include "platform/device/device.h"
#include "tests/fixtures/room_server/scripted_room_server.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {
namespace {

// Drives the settings screen without a window: tests store data on disk, open the Setting scene,
// press objects by name and then compare the screen with what LocalStorage holds. Data must be
// stored before the scene is opened, since the screen is checked against it right after. This
// registration gives the engine the screen, its shared parts, the Connection component and a small
// MainMenu scene to go back to. Most tests advance game time only; the logout test also waits in
// real time, because its room server sits behind a real socket.
void registerForTests(engine::Engine& e) {
    registerFurniture(e);
    registerSettings(e);
    e.registry().add<Connection>("Connection");
    e.scenes().registerScene("MainMenu", "scenes/SettingsTestMainMenu.json", {});
    registerNavigation(e);
}

class SettingsScreen : public ::testing::Test {
protected:
    SettingsScreen()
        : game_({.setup = registerForTests, .extraContent = {QUORVI_TEST_CONTENT_DIR}}) {}
    // All three are process-wide. The hook must go in particular: the links test gives it a lambda
    // that refers to a local vector, which is gone once the test body returns.
    ~SettingsScreen() override {
        Connection::setMainRoom(nullptr);
        platform::setOpenUrlHook(nullptr);
        Config::install(Config{});
    }

    ToggleHardModeController* toggle(const char* name) {
        return game_.find<ToggleHardModeController>(name);
    }
    // A missing file reads as the default settings here, so a test that must prove nothing was
    // stored has to ask readSettingData() itself.
    LocalSettingData stored() {
        return LocalStorage::readSettingData().value_or(LocalSettingData{});
    }
    // Frames at about real pace (the room server is a real socket) for `seconds`.
    void runWall(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            game_.runFrames(1);
            // With at least 5 ms between frames, a wait of 2.5 seconds runs at most about 500 of
            // them.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Declared before game_, so it is built before the engine and destroyed after it.
    TempDataDir dir_;
    engine::Harness game_;
};

TEST_F(SettingsScreen, TheSwitchesOpenOnTheStoredSettings) {
    // The file stores "muted" while the switch shows "sound on", so the first field is inverted:
    // {true, true} means sound off and hard mode on. With nothing stored, sound is on and hard
    // mode off.
    struct Case {
        std::optional<LocalSettingData> stored;
        bool soundOn, hardModeOn;
    };
    for (const Case& c :
         {Case{std::nullopt, true, false}, Case{LocalSettingData{true, true}, false, true},
          Case{LocalSettingData{false, true}, true, true}}) {
        // Removes the previous round's file, so that the case without stored settings really has
        // none.
        LocalStorage::clearSetting();
        if (c.stored) LocalStorage::saveSettingData([] {}, c.stored->isMuted, c.stored->isHardMode);
        ASSERT_TRUE(game_.open("Setting"));
        game_.runFrames(1);
        EXPECT_EQ(toggle("toggleSFX")->isOn(), c.soundOn);
        EXPECT_EQ(toggle("hardModeToggle")->isOn(), c.hardModeOn);
        // At rest: the handle at its end, only the icon of the state shown.
        EXPECT_EQ(game_.x("toggleSFX/handle") > 0, c.soundOn);
        EXPECT_EQ(game_.active("toggleSFX/onIcon"), c.soundOn);
        EXPECT_EQ(game_.active("toggleSFX/offIcon"), !c.soundOn);
    }
    // Opening the screen stores nothing.
    LocalStorage::clearSetting();
    ASSERT_TRUE(game_.open("Setting"));
    // A full second, longer than a switch takes to move, so a store at the end of an opening
    // animation would show up too.
    game_.runSeconds(1);
    EXPECT_FALSE(LocalStorage::readSettingData());
}

TEST_F(SettingsScreen, SoundOffPausesTheAudioAndLeavesHardModeAsStored) {
    // Hard mode is stored as on, which is not the default: if the sound switch wrote a fresh
    // record instead of changing its own field, the checks below would find it off.
    LocalStorage::saveSettingData([] {}, false, true);
    ASSERT_TRUE(game_.open("Setting"));
    // Read at rest with sound on, where the handle's x is positive. The off position is its mirror
    // image, so -onX is the other end.
    const float onX = game_.x("toggleSFX/handle");
    const auto onColor = game_.find<engine::Image>("toggleSFX")->color();
    ASSERT_TRUE(game_.press("toggleSFX"));
    game_.runSeconds(0.1);
    // Half-way: the knob between its ends, the colour between the two, both icons fading.
    EXPECT_TRUE(toggle("toggleSFX")->switching());
    EXPECT_LT(game_.x("toggleSFX/handle"), onX);
    EXPECT_GT(game_.x("toggleSFX/handle"), -onX);
    EXPECT_NE(game_.find<engine::Image>("toggleSFX")->color(), onColor);
    EXPECT_TRUE(game_.active("toggleSFX/onIcon"));
    EXPECT_TRUE(game_.active("toggleSFX/offIcon"));
    EXPECT_EQ(stored(), (LocalSettingData{false, true})) << "stored only when the switch is over";
    // 0.6 seconds since the press in all, enough for the switch to finish and store.
    game_.runSeconds(0.5);
    EXPECT_FALSE(toggle("toggleSFX")->isOn());
    EXPECT_FLOAT_EQ(game_.x("toggleSFX/handle"), -onX);
    EXPECT_EQ(stored(), (LocalSettingData{true, true}));
    EXPECT_TRUE(game_.engine().audioPaused());

    ASSERT_TRUE(game_.press("toggleSFX"));
    game_.runSeconds(0.6);
    EXPECT_EQ(stored(), (LocalSettingData{false, true}));
    EXPECT_FALSE(game_.engine().audioPaused());
}

TEST_F(SettingsScreen, TwoSwitchesMovingAtOnceEachStoreTheirOwnField) {
    ASSERT_TRUE(game_.open("Setting"));
    ASSERT_TRUE(game_.press("toggleSFX"));
    // Pressed while the first switch is still moving. If each wrote back the whole record as it
    // was at its press, the last to finish would undo the other and leave {false, true} or {true,
    // false}.
    ASSERT_TRUE(game_.press("hardModeToggle"));
    game_.runSeconds(1);
    EXPECT_FALSE(toggle("toggleSFX")->isOn());
    EXPECT_TRUE(toggle("hardModeToggle")->isOn());
    EXPECT_EQ(stored(), (LocalSettingData{true, true}));
    game_.engine().setAudioPaused(false);
}

TEST_F(SettingsScreen, CreditsStayOpenAfterTheTapThatOpenedThem) {
    ASSERT_TRUE(game_.open("Setting"));
    // A tap whose press and release fall in one frame.
    ASSERT_TRUE(game_.press("creditsBtn"));
    // Gives the "any press closes" rule two frames in which it could wrongly take the opening tap
    // for a closing one.
    game_.runFrames(2);
    auto* screen = game_.find<SettingController>("Canvas");
    EXPECT_TRUE(screen->isCreditShow());
    EXPECT_TRUE(game_.active("creditPanel"));
    EXPECT_TRUE(game_.active("creditsDim"));
    // The next press anywhere closes them, and does not reach the button below.
    game_.press("creditsBtn");
    // Had the press also reached creditsBtn underneath, the credits would be open again here.
    EXPECT_FALSE(screen->isCreditShow());
    EXPECT_FALSE(game_.active("creditPanel"));
    EXPECT_FALSE(game_.active("creditsDim"));
    // Back closes them too, without leaving the screen; so does the end of the roll.
    game_.press("creditsBtn");
    game_.back();
    EXPECT_FALSE(screen->isCreditShow());
    // A change of scene may take effect only in a later frame, so the name is compared after two
    // more.
    game_.runFrames(2);
    EXPECT_EQ(game_.sceneName(), "Setting");
    game_.press("creditsBtn");
    // Long enough for the roll to reach its end with no press at all.
    game_.runSeconds(15);
    EXPECT_FALSE(screen->isCreditShow());
}

TEST_F(SettingsScreen, BalancesLinksAndTheWayBack) {
    Player player;
    player.coin = 1234;
    player.gem = 56;
    LocalStorage::savePlayerData([] {}, player);
    std::vector<std::string> opened;
    // Collects the addresses instead of handing them to the system's browser; the order of the
    // presses is the order in the list.
    platform::setOpenUrlHook([&](const std::string& url) { opened.push_back(url); });
    ASSERT_TRUE(game_.open("Setting"));
    EXPECT_EQ(game_.text("coinAmount"), "1234");
    EXPECT_EQ(game_.text("gemAmount"), "56");
    game_.press("termsBtn");
    game_.press("privacyBtn");
    const std::string site = Config::current().webSiteUrl;
    EXPECT_EQ(opened, (std::vector<std::string>{site + "/terms/", site + "/privacy/"}));
    // With no popup or credits open, the same Back key that closed the credits in the test above
    // now leaves the screen.
    game_.back();
    ASSERT_TRUE(game_.runUntil([&] { return game_.sceneName() == "MainMenu"; }, 2));
}

TEST_F(SettingsScreen, LogoutLeavesNoSaveFileAndNothingReconnects) {
    fixtures::ScriptedRoomServer server;
    Config config;
    config.wsUrl = "ws://127.0.0.1:" + std::to_string(server.port());
    // Must come before MainMenu opens, as the connection is made from that scene and has to find
    // the local server's address.
    Config::install(config);
    LocalStorage::saveAuthData([] {}, "token-of-sam", true, false, false);
    LocalStorage::savePlayerData([] {}, Player{});
    // Together these calls fill each of the six files looked for at the end; a file never written
    // would be missing anyway and prove nothing about the logout.
    LocalStorage::saveHerosData([] {}, {Hero{}});
    LocalStorage::saveShopData([] {}, {}, {}, {}, {}, {}, {});
    LocalStorage::saveSettingData([] {}, false, true);
    LocalStorage::saveTutorialStateData([] {}, true, false, false, false);

    ASSERT_TRUE(game_.open("MainMenu"));
    // Waits for a live connection first. Without it, the closing checks would pass even if the
    // logout never closed anything.
    ASSERT_TRUE(game_.runUntil([&] { return server.connections() == 1; }, 600));
    ASSERT_TRUE(game_.open("Setting"));
    // The connection has to outlast the change from MainMenu to Setting, so that the logout has
    // one to end.
    ASSERT_NE(Connection::Instance(), nullptr);

    // Cancel, or Back, keeps everything.
    ASSERT_TRUE(game_.press("accountBtn"));
    game_.runSeconds(0.5);
    EXPECT_TRUE(game_.active("confirmPopup"));
    game_.press("confirmPopup/Frame/cancelBtn");
    EXPECT_FALSE(game_.active("confirmPopup"));
    game_.press("accountBtn");
    game_.runSeconds(0.5);
    game_.back();
    // If Back had been taken as leaving the screen as well as closing the popup, these frames
    // would let the scene change show.
    game_.runFrames(2);
    EXPECT_FALSE(game_.active("confirmPopup"));
    EXPECT_EQ(game_.sceneName(), "Setting");
    EXPECT_TRUE(LocalStorage::readAuthData());

    game_.press("accountBtn");
    game_.runSeconds(0.5);
    ASSERT_TRUE(game_.press("confirmPopup/Frame/yesBtn"));
    ASSERT_TRUE(game_.runUntil([&] { return game_.sceneName() == "Auth"; }, 2));
    for (const char* file :
         {LocalStorage::kAuthFile, LocalStorage::kPlayerFile, LocalStorage::kHerosFile,
          LocalStorage::kShopFile, LocalStorage::kSettingFile, LocalStorage::kTutorialFile})
        EXPECT_FALSE(std::filesystem::exists(LocalStorage::pathOf(file))) << file;
    EXPECT_FALSE(Connection::getMainRoom());
    // The reconnect check would open a connection a second; after a logout none comes.
    runWall(2.5);
    // connections() is the total so far, liveConnections() those open now: the one from MainMenu
    // still counts in the first but is closed. A check that went on once a second would have
    // raised the total to about 3 by now.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.liveConnections(), 0);
}

}  // namespace
}  // namespace game::testing
