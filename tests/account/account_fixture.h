// The account screen opened headless, with a web API on 127.0.0.1 behind the game's real HTTP
// client and a data directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/headless/harness.h"
#include "engine/input_field.h"
#include "game/furniture/furniture.h"
#include "game/screens/account/account_controller.h"
#include "game/screens/account/account_registry.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "tests/match/report_fixture.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {

inline void registerAccountForTests(engine::Engine& e) {
    registerFurniture(e);
    registerAccount(e);
    registerNavigation(e);
}

inline const char* const kSaveFiles[] = {LocalStorage::kAuthFile,    LocalStorage::kPlayerFile,
                                         LocalStorage::kHerosFile,   LocalStorage::kShopFile,
                                         LocalStorage::kSettingFile, LocalStorage::kTutorialFile};

// Every save file filled, as a player who has played for a while has them.
inline void storeEverySaveFile() {
    Player player;
    player.username = "old";
    LocalStorage::saveAuthData([] {}, "old-token", true, false, false);
    LocalStorage::savePlayerData([] {}, player);
    LocalStorage::saveHerosData([] {}, {Hero{}});
    LocalStorage::saveShopData([] {}, {}, {}, {}, {}, {}, {});
    LocalStorage::saveSettingData([] {}, true, true);
    LocalStorage::saveTutorialStateData([] {}, true, false, false, false);
}

inline int saveFilesLeft() {
    int left = 0;
    for (const char* file : kSaveFiles)
        if (std::filesystem::exists(LocalStorage::pathOf(file))) ++left;
    return left;
}

// The field of a page: both pages hold fields of the same names.
inline std::string inPage(bool signUp, const char* field) {
    return std::string(signUp ? "signUpCard/" : "signInCard/") + field;
}

}  // namespace game::testing
