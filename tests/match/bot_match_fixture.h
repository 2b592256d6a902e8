// A bot match screen opened headless with a stored profile, hero list, login and settings in a
// fresh data directory, and the boosters handed over as the web API would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/headless/harness.h"
#include "game/furniture/furniture.h"
#include "game/match/game_connection_with_bot.h"
#include "game/match/match_registry.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "platform/storage/data_directory.h"

namespace game::testing {

inline void registerForTests(engine::Engine& e) {
    registerFurniture(e);
    registerMatch(e);
    registerNavigation(e);
}

// Strength and upgradeStrength belong to the hero named in heroName; storeProfile gives the other
// heroes 30 and 0.
struct Profile {
    std::string username = "tester";
    std::int32_t level = 5;
    std::string heroName = "boy";
    std::int32_t heroLevel = 1;
    std::int32_t strength = 40;
    float upgradeStrength = 0;
    std::optional<bool> hardMode = false;  // none: no settings file
    // Ids 0 to 3 enable the buttons booster1 to booster4; none means that no boosters were
    // brought.
    std::optional<std::vector<std::int32_t>> boosters;
};

// Must be constructed before anything that writes to LocalStorage, so tests declare it ahead of
// BotMatch. It needs a running test, because the path is built from the process id and the test's
// names. A test that loops gets the same path again, so the constructor empties it first.
class DataDir {
public:
    DataDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("quorvi-match-" + std::to_string(::getpid()) + "-" + info->test_suite_name() +
                 "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        platform::setDataDirectory(path_.string() + "/");
    }
    ~DataDir() { std::filesystem::remove_all(path_); }

private:
    std::filesystem::path path_;
};

// The battle and popup data are static and outlive a test, so they are cleared here. ClearData
// runs before the battle id and boosters are set, or it would take them away again.
inline void storeProfile(const Profile& p) {
    Player player;
    player.username = p.username;
    player.level = p.level;
    player.heroName = p.heroName;
    player.heroLevel = p.heroLevel;
    // The report tests recognise an untouched profile by this amount.
    player.coin = 100;
    LocalStorage::savePlayerData([] {}, player);
    std::vector<Hero> heros;
    for (const char* key : {"boy", "zombie", "pirate", "robot", "witch", "ninja", "rostam"}) {
        Hero h;
        h.name = key;
        // heroName is a std::string, so this compares the text and not the pointers.
        h.strength = key == p.heroName ? p.strength : 30;
        h.upgradeStrength = key == p.heroName ? p.upgradeStrength : 0;
        heros.push_back(h);
    }
    LocalStorage::saveHerosData([] {}, heros);
    LocalStorage::saveAuthData([] {}, "match-token", true, false, false);
    if (p.hardMode) LocalStorage::saveSettingData([] {}, false, *p.hardMode);
    LocalTempBattleData::ClearData();
    LocalTempBattleData::BattleId() = "battle-1";
    LocalTempBattleData::Boosters() = p.boosters;
    PlayerBattleStatus::ClearData();
    PlayerRewarsPopup::ClearData();
}

// The screen, opened; `intro` runs the intro sequence to the start of the match.
class BotMatch {
public:
    // The profile is stored before the scene opens, so that the screen finds it on start. The
    // checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor.
    explicit BotMatch(const Profile& profile = {}, std::uint64_t seed = 1, bool intro = true)
        : game_({.setup = registerForTests, .seed = seed}) {
        storeProfile(profile);
        EXPECT_TRUE(game_.open("GameWithBot"));
        if (intro) {
            EXPECT_TRUE(game_.runUntil([this] { return controller().isGameStarted(); }, 6));
        }
    }

    engine::Harness& game() { return game_; }
    // Looked up again on each call and dereferenced at once, so call it only while the match scene
    // is open.
    GameConnectionWithBot& controller() {
        return *game_.find<GameConnectionWithBot>("GameConnectionWithBot");
    }
    float rope() { return game_.x("Rope"); }
    void setRope(float x) {
        auto* rope = game_.object("Rope");
        rope->setPosition(x, rope->y());
    }

private:
    engine::Harness game_;
};

}  // namespace game::testing
