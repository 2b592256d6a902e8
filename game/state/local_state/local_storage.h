// The six save files in the private data directory: the login, the last known profile, the
// hero list, the shop catalogue, the settings and the tutorial progress. Static operations,
// each complete before it returns; there is no cache, every read goes to the file.
//
// A file's path is the data directory's text followed directly by its file name (the platform
// reports the directory with its trailing separator). Saves replace a file atomically: after a
// crash at any moment the file holds the old record or the new one. A file that is missing,
// damaged or holds another record type reads as no record; the last two are logged as
// warnings. A damaged settings file is rewritten with the defaults as it is read, so that
// garbage does not stay on the device. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/state/local_state/save_records.h"

namespace game {

using TaskCompletedCallBack = std::function<void()>;
using ReadPlayerDataCB = std::function<void(std::optional<LocalPlayerData>)>;
using ReadSettingDataCB = std::function<void(std::optional<LocalSettingData>)>;

class LocalStorage {
public:
    static constexpr const char* kAuthFile = "auth.quorvi";
    static constexpr const char* kPlayerFile = "player.quorvi";
    static constexpr const char* kHerosFile = "heros.quorvi";
    static constexpr const char* kShopFile = "shop.quorvi";
    static constexpr const char* kSettingFile = "setting.quorvi";
    static constexpr const char* kTutorialFile = "tutorial.quorvi";

    // Each save runs `done` before it returns, also when the file could not be written (disk
    // full, read-only, or a record the reader would refuse: a text over 1 MiB, a list over
    // 65,536 entries): the old file then stays as it was, the failure is logged as an error
    // and the result is false. Callers look at the result; a screen that stores before moving
    // on logs a failure and carries on with what it has, as it does for a refused reply.
    static bool saveAuthData(const TaskCompletedCallBack& done, std::string token, bool isLogged,
                             bool isFirstTime, bool isPromoPackShow);
    static bool savePlayerData(const TaskCompletedCallBack& done, Player player);
    static bool saveHerosData(const TaskCompletedCallBack& done, std::vector<Hero> heros);
    static bool saveShopData(const TaskCompletedCallBack& done,
                             std::vector<SpecialItem> specialItems, std::vector<GemItem> gems,
                             std::vector<GoldItem> golds, std::vector<HeroItem> heros,
                             std::vector<MaxHeroItem> maxheros, std::vector<PackItem> packs,
                             std::int32_t freeGoldVideosLeft = -1);
    static bool saveSettingData(const TaskCompletedCallBack& done, bool isMuted, bool isHardMode);
    // Note the order: main menu, hero list, hero page, play (the record keeps play second).
    static bool saveTutorialStateData(const TaskCompletedCallBack& done, bool isMainMenu,
                                      bool isHerosList, bool isHeroPage, bool isPlay);

    static std::optional<LocalAuthData> readAuthData();
    static std::optional<LocalPlayerData> readPlayerData();
    static std::optional<LocalHerosData> readHerosData();
    static std::optional<LocalShopData> readShopData();
    static std::optional<LocalSettingData> readSettingData();
    static std::optional<LocalTutorialStateData> readTutorialStateData();

    // Both call `cb` exactly once before returning, with no record when the file is missing
    // or unusable. A missing profile is passed on too rather than swallowed: the screens
    // that wait on it (bot match, profile) must be able to leave instead of hanging.
    static void readPlayerDataAsync(const ReadPlayerDataCB& cb);
    static void readSettingDataAsync(const ReadSettingDataCB& cb);

    // Removes the profile, hero, shop and tutorial files; the login and settings stay. Each
    // clear also removes its files' temporaries left by a save cut short.
    static void clearData();
    static void clearAuthData();
    static void clearSetting();
    // True when "auth.quorvi" is there but holds no readable login: damage, not a logout.
    static bool authFileDamaged();

    // Removes every save file's temporary left by a save cut short by a crash; run at start.
    static void removeStrayTemporaryFiles();

    // The data directory text + file name.
    static std::string pathOf(const char* fileName);
};

}  // namespace game
