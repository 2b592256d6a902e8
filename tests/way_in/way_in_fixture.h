// The whole game, headless, from its first screen: registerGame on a harness, a data directory
// of its own, the web API client on the harness's frame queue, and the hand-over state of the
// last test forgotten. Frames run against real time, since replies come over real sockets.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/registry/register_game.h"
#include "engine/headless/harness.h"
#include "game/online/connection/connection.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/config/config.h"
#include "game/state/local_state/hand_over_holders.h"
#include "game/state/local_state/local_state.h"
#include "game/state/web_api/web_api.h"
#include "platform/storage/data_directory.h"

namespace game::testing {

class WayInDataDir {
public:
    WayInDataDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("quorvi-way-in-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        platform::setDataDirectory(path_.string() + "/");
        // What a fresh run starts with.
        WebApi::setClient(nullptr);
        Connection::setMainRoom(nullptr);
        resetHandOverHolders();
    }
    ~WayInDataDir() {
        WebApi::setClient(nullptr);
        Connection::setMainRoom(nullptr);
        Config::install(Config{});
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class WayIn : public ::testing::Test {
protected:
    WayIn() : game({.setup = [](engine::Engine& e) { registerGame(e); }}) {}

    // Runs frames until `done` holds; false after `wallSeconds` of real time.
    bool until(const std::function<bool()>& done, double wallSeconds = 30) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            game.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    MainMenuController* menu() { return game.find<MainMenuController>("MainMenuController"); }
    bool menuFilled() { return game.sceneName() == "MainMenu" && menu() && menu()->filled(); }
    bool popupSays(const char* popup, const std::string& title) {
        return game.active(popup) &&
               game.text(std::string(popup) + "/Frame/Title/titleText") == title;
    }

    WayInDataDir dir;
    engine::Harness game;
};

}  // namespace game::testing
