// The six records of the save files, one per file. Each names itself in the file's header
// (kTypeName), so that a file holding another record reads as no record.
#pragma once

#include <string>
#include <vector>

#include "game/state/records/hero.h"
#include "game/state/records/player.h"
#include "game/state/records/shop_items.h"

namespace game {

// The login: the bearer token is a secret and never leaves this record except in the
// "Authorization" header.
struct LocalAuthData {
    static constexpr const char* kTypeName = "LocalAuthData";
    std::string token;
    bool isLogged = false;
    bool isFirstTime = false;
    bool isPromoPackShow = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("token", s.token);
        f("isLogged", s.isLogged);
        f("isFirstTime", s.isFirstTime);
        f("isPromoPackShow", s.isPromoPackShow);
    }
    friend bool operator==(const LocalAuthData&, const LocalAuthData&) = default;
};

struct LocalPlayerData {
    static constexpr const char* kTypeName = "LocalPlayerData";
    Player player;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("player", s.player);
    }
    friend bool operator==(const LocalPlayerData&, const LocalPlayerData&) = default;
};

struct LocalHerosData {
    static constexpr const char* kTypeName = "LocalHerosData";
    std::vector<Hero> heros;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("heros", s.heros);
    }
    friend bool operator==(const LocalHerosData&, const LocalHerosData&) = default;
};

struct LocalShopData {
    static constexpr const char* kTypeName = "LocalShopData";
    std::vector<SpecialItem> specialItems;
    std::vector<GemItem> gems;
    std::vector<GoldItem> golds;
    std::vector<HeroItem> heros;
    std::vector<MaxHeroItem> maxHeros;
    std::vector<PackItem> packs;
    std::int32_t freeGoldVideosLeft = -1;  // -1: not told (also a file from an older game)

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("specialItems", s.specialItems);
        f("gems", s.gems);
        f("golds", s.golds);
        f("heros", s.heros);
        f("maxHeros", s.maxHeros);
        f("packs", s.packs);
        f("freeGoldVideosLeft", s.freeGoldVideosLeft);
    }
    friend bool operator==(const LocalShopData&, const LocalShopData&) = default;
};

struct LocalSettingData {
    static constexpr const char* kTypeName = "LocalSettingData";
    bool isMuted = false;
    bool isHardMode = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("isMuted", s.isMuted);
        f("isHardMode", s.isHardMode);
    }
    friend bool operator==(const LocalSettingData&, const LocalSettingData&) = default;
};

// The tutorial steps reached. No record at all means that no tutorial is running.
struct LocalTutorialStateData {
    static constexpr const char* kTypeName = "LocalTutorialStateData";
    bool isMainMenu = false;
    bool isPlay = false;
    bool isHerosList = false;
    bool isHeroPage = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("isMainMenu", s.isMainMenu);
        f("isPlay", s.isPlay);
        f("isHerosList", s.isHerosList);
        f("isHeroPage", s.isHeroPage);
    }
    friend bool operator==(const LocalTutorialStateData&, const LocalTutorialStateData&) = default;
};

}  // namespace game
