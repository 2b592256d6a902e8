// The settings screen's logout against the real quorvi-server: the token ends on the server,
// and the device is logged out whether or not the server hears of it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/online/connection/connection.h"
#include "game/screens/settings/settings_registry.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/navigation.h"
#include "game/state/web_api/web_api.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/local_server/local_server.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {
namespace {

void registerForTests(engine::Engine& e) {
    registerFurniture(e);
    registerSettings(e);
    e.registry().add<Connection>("Connection");
    registerNavigation(e);
}

class LogoutRoad : public ::testing::Test {
protected:
    LogoutRoad() : game_({.setup = registerForTests}) {
        Config config;
        config.mainUrl = server_.apiUrl();
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game_.engine().poster()));
    }
    ~LogoutRoad() override {
        WebApi::setClient(nullptr);
        Config::install(Config{});
    }
    void SetUp() override { ASSERT_TRUE(server_.running()) << server_.firstLine(); }

    // Frames at about real pace until `done` holds (the server is another process).
    template <class F>
    bool runWallUntil(F done, double seconds = 20) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            game_.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Registers an account and stores its login as the account screen does; the token.
    std::string signUp(const std::string& name) {
        std::optional<LoginResponse> reply;
        bool failed = false;
        WebApi::post<LoginResponse>(
            endpoints::kRegister, registeredUser{"device-" + name, name, "secret1", "", ""},
            [&](LoginResponse r) { reply = std::move(r); }, [&](WebApiError) { failed = true; });
        EXPECT_TRUE(runWallUntil([&] { return reply || failed; }));
        if (!reply || !reply->ok()) {
            ADD_FAILURE() << "registration failed";
            return {};
        }
        LocalStorage::saveAuthData([] {}, reply->token, true, false, false);
        LocalStorage::savePlayerData([] {}, Player{});
        return reply->token;
    }

    // What the server says to `token` now: accepted, or the message of its refusal.
    std::string serverSaysTo(const std::string& token) {
        LocalStorage::saveAuthData([] {}, token, true, false, false);
        std::string said;
        WebApi::get<ProfileResponse>(
            endpoints::kProfile, [&](ProfileResponse r) { said = r.ok() ? "accepted" : r.message; },
            [&](WebApiError e) { said = e.message; });
        EXPECT_TRUE(runWallUntil([&] { return !said.empty(); }));
        LocalStorage::clearAuthData();
        return said;
    }

    void logOutOnTheSettingsScreen() {
        ASSERT_TRUE(game_.open("Setting"));
        ASSERT_TRUE(game_.press("accountBtn"));
        game_.runSeconds(0.5);
        ASSERT_TRUE(game_.press("confirmPopup/Frame/yesBtn"));
        // At once, without waiting for the server.
        ASSERT_TRUE(game_.runUntil([&] { return game_.sceneName() == "Auth"; }, 2));
        EXPECT_FALSE(LocalStorage::readAuthData());
        for (const char* file : {LocalStorage::kAuthFile, LocalStorage::kPlayerFile})
            EXPECT_FALSE(std::filesystem::exists(LocalStorage::pathOf(file))) << file;
    }

    fixtures::LocalServer server_;
    TempDataDir dir_;
    engine::Harness game_;
};

TEST_F(LogoutRoad, TheTokenEndsOnTheServer) {
    const std::string token = signUp("sam");
    ASSERT_FALSE(token.empty());
    ASSERT_EQ(serverSaysTo(token), "accepted");
    LocalStorage::saveAuthData([] {}, token, true, false, false);

    logOutOnTheSettingsScreen();
    // The logout is on its way; the server refuses the token once it arrived.
    std::string said;
    ASSERT_TRUE(runWallUntil([&] {
        said = serverSaysTo(token);
        return said != "accepted";
    }));
    EXPECT_EQ(said, "Please log in again");
    EXPECT_EQ(game_.sceneName(), "Auth");
}

TEST_F(LogoutRoad, AServerThatNeverHearsOfItLeavesTheDeviceLoggedOutAllTheSame) {
    const std::string token = signUp("kim");
    ASSERT_FALSE(token.empty());
    server_.stop();

    logOutOnTheSettingsScreen();
    // The refused attempts and their retries come and go; the device stays logged out.
    runWallUntil([] { return false; }, 3);
    EXPECT_EQ(game_.sceneName(), "Auth");
    EXPECT_FALSE(LocalStorage::readAuthData());
}

}  // namespace
}  // namespace game::testing
