/*
 * Fills the local storage with enough state to open a bot match directly. The booster list is
 * parsed before anything is written, so a bad list leaves the storage as it was. A stored profile
 * is kept together with the data beside it, while the battle id and boosters are replaced on every
 * call.
 */
#include "game/match/bot_match_sample.h"

#include <charconv>

#include "game/state/local_state/local_state.h"
#include "game/state/records/hero_keys.h"

namespace game {

std::optional<std::vector<std::int32_t>> parseBoosterList(const std::string& text) {
    std::vector<std::int32_t> ids;
    std::size_t at = 0;
    // The end itself is still a valid start, so "0,1," reads an empty last item and is refused,
    // while empty text skips the loop and gives an empty list.
    while (at <= text.size() && !text.empty()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        std::int32_t id = 0;
        const char* first = text.data() + at;
        const char* last = text.data() + comma;
        auto [end, error] = std::from_chars(first, last, id);
        // The number has to fill the whole item: "1x" stops before the comma and is refused.
        if (error != std::errc() || end != last || first == last) return std::nullopt;
        ids.push_back(id);
        at = comma + 1;
    }
    return ids;
}

void prepareBotMatchSample(const std::vector<std::int32_t>& boosters) {
    if (!LocalStorage::readPlayerData()) {
        Player player;
        player.username = "Sampler";
        player.level = 12;
        player.xp = 130;
        player.heroName = "ninja";
        player.heroLevel = 3;
        player.coin = 480;
        player.gem = 12;
        LocalStorage::savePlayerData([] {}, player);
        std::vector<Hero> heros;
        // One strength for each key in kHeroKeys, in the same order; a new key needs an entry
        // here.
        const std::int32_t strengths[] = {30, 34, 36, 38, 40, 36, 60};
        for (std::size_t i = 0; i < kHeroKeys.size(); ++i) {
            Hero hero;
            hero.id = "sample-" + std::to_string(i);
            hero.name = std::string(kHeroKeys[i]);
            hero.strength = strengths[i];
            hero.upgradeStrength = 2;
            hero.maxUpgrade = 10;
            heros.push_back(hero);
        }
        LocalStorage::saveHerosData([] {}, heros);
        LocalStorage::saveAuthData([] {}, "sample-token", true, false, false);
        LocalStorage::saveSettingData([] {}, false, false);
    }
    LocalTempBattleData::BattleId() = "sample-battle";
    LocalTempBattleData::Boosters() = boosters;
}

bool prepareBotMatchSample(const std::string& boosterList) {
    auto ids = parseBoosterList(boosterList);
    if (!ids) return false;
    prepareBotMatchSample(*ids);
    return true;
}

}  // namespace game
