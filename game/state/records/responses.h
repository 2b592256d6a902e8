// The web API's replies. Every reply opens with the envelope (`status`, `message`); a reply is a
// success only when `status` is 200, and only then are the fields behind the envelope used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/state/records/hero.h"
#include "game/state/records/player.h"
#include "game/state/records/shop_items.h"

namespace game {

// Compared with the `status` in the reply's body. Records start at status 0, so a default-built
// one is not ok().
inline constexpr std::int32_t kStatusOk = 200;

// The envelope alone. Since unknown keys are ignored, any longer reply also reads into this type
// when only success and message matter.
struct GeneralResponse {
    std::int32_t status = 0;
    std::string message;

    bool ok() const { return status == kStatusOk; }

    // Self is deduced as const for writing and non-const for reading, so this one list serves both
    // directions. A member left out of it is neither read nor written, and nothing reports that.
    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
    }
    // Compares all members, whether or not fields() lists them.
    friend bool operator==(const GeneralResponse&, const GeneralResponse&) = default;
};

// Each record below repeats the envelope so that it stays a plain aggregate
// (`ProfileResponse{.status = 200, .player = p}`).

struct GeneralResponseWithPlayer {
    std::int32_t status = 0;
    std::string message;
    // Keeps Player's defaults (empty name, zero balances) when the reply has no "player", so test
    // ok() before storing it.
    Player player;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        // The strings are the JSON keys, and the order of these calls is the order of the written
        // text.
        f("status", s.status);
        f("message", s.message);
        f("player", s.player);
    }
    friend bool operator==(const GeneralResponseWithPlayer&,
                           const GeneralResponseWithPlayer&) = default;
};

struct LoginResponse {
    std::int32_t status = 0;
    std::string message;
    // Stays empty when the key is absent: {"status":401,"message":"no"} reads without error, with
    // ok() false and no token.
    std::string token;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("token", s.token);
    }
    friend bool operator==(const LoginResponse&, const LoginResponse&) = default;
};

// Has the same fields as GeneralResponseWithPlayer but is a separate type, so a field added to one
// does not reach the other.
struct ProfileResponse {
    std::int32_t status = 0;
    std::string message;
    Player player;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("player", s.player);
    }
    friend bool operator==(const ProfileResponse&, const ProfileResponse&) = default;
};

struct HeroResponse {
    std::int32_t status = 0;
    std::string message;
    // One bad element refuses the whole reply: a text strength in the third hero gives the error
    // "heros[2].strength: expected a number".
    std::vector<Hero> heros;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("heros", s.heros);
    }
    friend bool operator==(const HeroResponse&, const HeroResponse&) = default;
};

// storeShopCatalogue passes everything behind the envelope to saveShopData, and LocalShopData
// holds the same seven fields. A new list here has to be added in both places to be kept.
struct ShopResponse {
    std::int32_t status = 0;
    std::string message;
    std::vector<SpecialItem> specialItems;
    std::vector<GemItem> gems;
    std::vector<GoldItem> golds;
    std::vector<HeroItem> heros;
    std::vector<MaxHeroItem> maxHeros;
    std::vector<PackItem> packs;
    // Free gold by video left today; -1: the server does not say.
    std::int32_t freeGoldVideosLeft = -1;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("specialItems", s.specialItems);
        f("gems", s.gems);
        f("golds", s.golds);
        f("heros", s.heros);
        f("maxHeros", s.maxHeros);
        f("packs", s.packs);
        // An absent or null key leaves -1, while a sent 0 is stored as 0, so "none left" and "not
        // told" stay distinct.
        f("freeGoldVideosLeft", s.freeGoldVideosLeft);
    }
    friend bool operator==(const ShopResponse&, const ShopResponse&) = default;
};

struct MatchFinishedResponse {
    std::int32_t status = 0;
    std::string message;
    Player player;
    // An absent key leaves 0, which is not the same as -1, so a reader has to tell the two apart.
    std::int32_t newLevel = 0;  // -1 when the level did not change
    std::int32_t earnedCoin = 0;
    std::int32_t earnedXp = 0;
    // The wire allows any value here; each is kept as its text form, which is a hero key.
    std::vector<std::string> newHeros;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("player", s.player);
        f("newLevel", s.newLevel);
        f("earnedCoin", s.earnedCoin);
        f("earnedXp", s.earnedXp);
        // ["boy", 7] is read as "boy" and "7". Writing the record again sends both as strings, so
        // the number's type is not restored.
        f("newHeros", s.newHeros);
    }
    friend bool operator==(const MatchFinishedResponse&, const MatchFinishedResponse&) = default;
};

struct GameStartedResponse {
    std::int32_t status = 0;
    std::string message;
    std::string battleId;
    // Elements must be whole 32-bit numbers: 3.0 is read as 3, but 2.5 refuses the whole reply.
    std::vector<std::int32_t> boosters;
    // Not part of ok(): a reply with status 200 and this flag set still counts as a success, so
    // callers test it separately.
    bool haveMaintenance = false;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("battleId", s.battleId);
        f("boosters", s.boosters);
        f("haveMaintenance", s.haveMaintenance);
    }
    friend bool operator==(const GameStartedResponse&, const GameStartedResponse&) = default;
};

struct GetFriendsResponse {
    std::int32_t status = 0;
    std::string message;
    // Each friend is read as a full Player. Keys the server leaves out keep their defaults, so a
    // coin of 0 may only mean that it was not sent.
    std::vector<Player> friends;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("friends", s.friends);
    }
    friend bool operator==(const GetFriendsResponse&, const GetFriendsResponse&) = default;
};

struct GetRankingResponse {
    std::int32_t status = 0;
    std::string message;
    std::vector<Player> players;  // best first
    // The default 0 marks a reply without the key, as distinct from -1.
    std::int32_t myRank = 0;      // -1 when the player has no rank
    // 64-bit like Player::xp, so the two compare without narrowing.
    std::int64_t myXp = 0;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("players", s.players);
        f("myRank", s.myRank);
        f("myXp", s.myXp);
    }
    friend bool operator==(const GetRankingResponse&, const GetRankingResponse&) = default;
};

// All three flags start false, so a reply that omits them announces nothing. Only JSON true or
// false is accepted; a 1 in place of true refuses the reply.
struct VersionCheckResponse {
    std::int32_t status = 0;
    std::string message;
    bool haveUpdate = false;
    bool haveMaintenance = false;
    bool isFirstTime = false;

    bool ok() const { return status == kStatusOk; }

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("status", s.status);
        f("message", s.message);
        f("haveUpdate", s.haveUpdate);
        f("haveMaintenance", s.haveMaintenance);
        f("isFirstTime", s.isFirstTime);
    }
    friend bool operator==(const VersionCheckResponse&, const VersionCheckResponse&) = default;
};

}  // namespace game
