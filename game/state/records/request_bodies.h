// The bodies the client POSTs to the web API. A body always carries every field.
// `loggedUser` and `registeredUser` keep the lower-case names the web API knows them by.
//
// A paying body carries what the player saw when pressing (the price, the level the upgrade
// starts from), so that the server refuses a purchase whose terms changed (409) instead of
// charging another price. -1 (also a body that lacks the field) asks for no such check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct VersionCheckBody {
    std::string version;
    std::string deviceId;

    // Self is const when a body is written and non-const when one is read, so one list serves
    // both. The quoted names are the JSON keys. A member left out of this list is neither written
    // nor read, although operator== still compares it.
    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("version", s.version);
        f("deviceId", s.deviceId);
    }
    friend bool operator==(const VersionCheckBody&, const VersionCheckBody&) = default;
};

// The user name comes first here, while registeredUser starts with deviceId. Positional
// initialisers therefore cannot be moved from one to the other: every field is a string, so a
// mix-up would still compile.
struct loggedUser {
    std::string username;
    std::string password;
    std::string deviceId;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("username", s.username);
        f("password", s.password);
        f("deviceId", s.deviceId);
    }
    friend bool operator==(const loggedUser&, const loggedUser&) = default;
};

struct registeredUser {
    std::string deviceId;
    std::string username;
    std::string password;
    std::string email;
    std::string referrer;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("deviceId", s.deviceId);
        f("username", s.username);
        f("password", s.password);
        f("email", s.email);
        f("referrer", s.referrer);
    }
    friend bool operator==(const registeredUser&, const registeredUser&) = default;
};

// The logout says nothing but its bearer token.
struct LogoutBody {
    template <class Self, class F>
    static void fields(Self&, F&&) {}
    friend bool operator==(const LogoutBody&, const LogoutBody&) = default;
};

// A single field still goes out as an object with one key, not as a bare string.
struct SelectHero {
    std::string heroId;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("heroId", s.heroId);
    }
    friend bool operator==(const SelectHero&, const SelectHero&) = default;
};

inline constexpr std::int32_t kNotSeen = -1;

struct BuyHero {
    std::string heroId;
    std::int64_t expectedCost = kNotSeen;  // the gold price shown

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("heroId", s.heroId);
        f("expectedCost", s.expectedCost);
    }
    friend bool operator==(const BuyHero&, const BuyHero&) = default;
};

struct UpgradeHero {
    std::string heroId;
    bool testMode = false;
    std::int32_t fromLevel = kNotSeen;  // the hero's level shown, which the upgrade raises

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("heroId", s.heroId);
        f("testMode", s.testMode);
        f("fromLevel", s.fromLevel);
    }
    friend bool operator==(const UpgradeHero&, const UpgradeHero&) = default;
};

struct BuyShopItem {
    std::string shopItemId;
    bool withAds = false;
    float expectedCost = kNotSeen;  // the catalogue's cost shown

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("shopItemId", s.shopItemId);
        f("withAds", s.withAds);
        f("expectedCost", s.expectedCost);
    }
    friend bool operator==(const BuyShopItem&, const BuyShopItem&) = default;
};

struct GameStartedData {
    std::vector<std::int32_t> boosters;
    std::vector<std::int32_t> freeBoosters;
    bool hardMode = false;
    std::int64_t expectedCost = kNotSeen;  // the gold the bought boosters cost, as shown

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("boosters", s.boosters);
        f("freeBoosters", s.freeBoosters);
        f("hardMode", s.hardMode);
        f("expectedCost", s.expectedCost);
    }
    friend bool operator==(const GameStartedData&, const GameStartedData&) = default;
};

struct GameResultData {
    std::string battleId;
    // A whole number written as 2.0 is accepted when this is read back; 2.5 is refused.
    std::int32_t winStatus = 0;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("battleId", s.battleId);
        f("winStatus", s.winStatus);
    }
    friend bool operator==(const GameResultData&, const GameResultData&) = default;
};

}  // namespace game
