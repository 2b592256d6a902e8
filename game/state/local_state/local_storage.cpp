#include "game/state/local_state/local_storage.h"

#include <spdlog/spdlog.h>

#include "game/state/local_state/save_file_codec.h"
#include "platform/storage/data_directory.h"
#include "platform/storage/file_store.h"

namespace game {

namespace {

// The reader's limits are the contract: a file it would refuse must never replace a good one.
template <class T>
bool save(const char* fileName, const T& record, const TaskCompletedCallBack& done) {
    std::string error;
    const std::string bytes = encodeSaveFile(record);
    bool ok = false;
    if (std::string problem; !decodeSaveFile<T>(bytes, &problem)) {
        error = "the record could not be read back (" + problem + ")";
    } else {
        ok = platform::writeFileAtomically(LocalStorage::pathOf(fileName), bytes, &error);
    }
    if (!ok) spdlog::error("save file {} not written, the old one kept: {}", fileName, error);
    if (done) done();
    return ok;
}

void remove(const char* fileName) {
    const std::string path = LocalStorage::pathOf(fileName);
    platform::removeFile(path);
    platform::removeStrayTemporary(path);
}

constexpr const char* kAllFiles[] = {LocalStorage::kAuthFile,    LocalStorage::kPlayerFile,
                                     LocalStorage::kHerosFile,   LocalStorage::kShopFile,
                                     LocalStorage::kSettingFile, LocalStorage::kTutorialFile};

// `damaged` is set when the file is there but holds no record of the type.
template <class T>
std::optional<T> read(const char* fileName, bool* damaged = nullptr) {
    auto bytes = platform::readWholeFile(LocalStorage::pathOf(fileName));
    if (!bytes) return std::nullopt;
    std::string problem;
    auto record = decodeSaveFile<T>(*bytes, &problem);
    if (!record) spdlog::warn("save file {} ignored: {}", fileName, problem);
    if (damaged) *damaged = !record;
    return record;
}

}  // namespace

std::string LocalStorage::pathOf(const char* fileName) {
    return platform::dataDirectory() + fileName;
}

bool LocalStorage::saveAuthData(const TaskCompletedCallBack& done, std::string token, bool isLogged,
                                bool isFirstTime, bool isPromoPackShow) {
    return save(kAuthFile, LocalAuthData{std::move(token), isLogged, isFirstTime, isPromoPackShow},
                done);
}

bool LocalStorage::savePlayerData(const TaskCompletedCallBack& done, Player player) {
    return save(kPlayerFile, LocalPlayerData{std::move(player)}, done);
}

bool LocalStorage::saveHerosData(const TaskCompletedCallBack& done, std::vector<Hero> heros) {
    return save(kHerosFile, LocalHerosData{std::move(heros)}, done);
}

bool LocalStorage::saveShopData(const TaskCompletedCallBack& done,
                                std::vector<SpecialItem> specialItems, std::vector<GemItem> gems,
                                std::vector<GoldItem> golds, std::vector<HeroItem> heros,
                                std::vector<MaxHeroItem> maxheros, std::vector<PackItem> packs,
                                std::int32_t freeGoldVideosLeft) {
    return save(
        kShopFile,
        LocalShopData{std::move(specialItems), std::move(gems), std::move(golds), std::move(heros),
                      std::move(maxheros), std::move(packs), freeGoldVideosLeft},
        done);
}

bool LocalStorage::saveSettingData(const TaskCompletedCallBack& done, bool isMuted,
                                   bool isHardMode) {
    return save(kSettingFile, LocalSettingData{isMuted, isHardMode}, done);
}

bool LocalStorage::saveTutorialStateData(const TaskCompletedCallBack& done, bool isMainMenu,
                                         bool isHerosList, bool isHeroPage, bool isPlay) {
    LocalTutorialStateData record;
    record.isMainMenu = isMainMenu;
    record.isPlay = isPlay;
    record.isHerosList = isHerosList;
    record.isHeroPage = isHeroPage;
    return save(kTutorialFile, record, done);
}

std::optional<LocalAuthData> LocalStorage::readAuthData() {
    return read<LocalAuthData>(kAuthFile);
}
std::optional<LocalPlayerData> LocalStorage::readPlayerData() {
    return read<LocalPlayerData>(kPlayerFile);
}
std::optional<LocalHerosData> LocalStorage::readHerosData() {
    return read<LocalHerosData>(kHerosFile);
}
std::optional<LocalShopData> LocalStorage::readShopData() {
    return read<LocalShopData>(kShopFile);
}
std::optional<LocalSettingData> LocalStorage::readSettingData() {
    bool damaged = false;
    auto record = read<LocalSettingData>(kSettingFile, &damaged);
    // Every reader takes no record as the defaults; writing them down replaces the damage
    // (however large) with what the game goes by from now on.
    if (damaged) save(kSettingFile, LocalSettingData{}, {});
    return record;
}
std::optional<LocalTutorialStateData> LocalStorage::readTutorialStateData() {
    return read<LocalTutorialStateData>(kTutorialFile);
}

void LocalStorage::readPlayerDataAsync(const ReadPlayerDataCB& cb) {
    auto record = readPlayerData();
    if (cb) cb(std::move(record));
}

void LocalStorage::readSettingDataAsync(const ReadSettingDataCB& cb) {
    auto record = readSettingData();
    if (cb) cb(std::move(record));
}

void LocalStorage::clearData() {
    for (const char* f : {kPlayerFile, kHerosFile, kShopFile, kTutorialFile})
        remove(f);
}

void LocalStorage::clearAuthData() {
    remove(kAuthFile);
}

void LocalStorage::clearSetting() {
    remove(kSettingFile);
}

bool LocalStorage::authFileDamaged() {
    bool damaged = false;
    read<LocalAuthData>(kAuthFile, &damaged);
    return damaged;
}

void LocalStorage::removeStrayTemporaryFiles() {
    for (const char* f : kAllFiles)
        platform::removeStrayTemporary(pathOf(f));
}

}  // namespace game
