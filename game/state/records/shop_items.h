// The shop catalogue's item records as the web API's "/player/shop" reply lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

// Declared ahead of SpecialItem, which holds a list of these by value.
struct ExtraShopItem {
    std::string id;
    std::int32_t type = 0;
    // Text on the wire even when it holds a number: "50" is read, a bare 50 is refused.
    std::string value;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("type", s.type);
        f("value", s.value);
    }
    friend bool operator==(const ExtraShopItem&, const ExtraShopItem&) = default;
};

struct SpecialItem {
    std::string id;
    std::int32_t type = 0;
    std::string value;
    // Read recursively, each entry through its own `fields`. An offer without extras may omit the
    // key, send null or send [], and all three give an empty list.
    std::vector<ExtraShopItem> extraItems;
    // Parsed as a double and narrowed to float. Writing uses the shortest decimal that reads back
    // to the same float, so 0.99 goes out as 0.99 again.
    float cost = 0;
    // The countdown fields are read one by one, and nothing here checks that they agree with each
    // other.
    std::int32_t countDownDay = 0;
    std::int32_t countDownHour = 0;
    std::int32_t countDownMinute = 0;
    // Has to fit 32 signed bits. A larger number, such as a present-day Unix time in milliseconds,
    // is refused as out of range and the whole reply with it.
    std::int32_t countDownTimestamp = 0;
    // An offer whose key is missing counts as not available.
    bool isAvailable = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("type", s.type);
        f("value", s.value);
        f("extraItems", s.extraItems);
        f("cost", s.cost);
        f("countDownDay", s.countDownDay);
        f("countDownHour", s.countDownHour);
        f("countDownMinute", s.countDownMinute);
        f("countDownTimestamp", s.countDownTimestamp);
        f("isAvailable", s.isAvailable);
    }
    friend bool operator==(const SpecialItem&, const SpecialItem&) = default;
};

struct GemItem {
    std::string id;
    std::int32_t amount = 0;
    float cost = 0;
    bool isAvailable = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("amount", s.amount);
        f("cost", s.cost);
        f("isAvailable", s.isAvailable);
    }
    // Costs are compared exactly as floats, with no tolerance.
    friend bool operator==(const GemItem&, const GemItem&) = default;
};

struct GoldItem {
    std::string id;
    std::int32_t amount = 0;
    float cost = 0;
    bool isAvailable = false;
    // GemItem has no such field. It stays 0 when absent, the same as a 0 that was sent.
    std::int32_t expireTime = 0;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("amount", s.amount);
        f("cost", s.cost);
        f("isAvailable", s.isAvailable);
        f("expireTime", s.expireTime);
    }
    friend bool operator==(const GoldItem&, const GoldItem&) = default;
};

struct HeroItem {
    std::string id;
    // Not checked on reading; heroIndex returns nothing for a key outside kHeroKeys.
    std::string name;  // hero key
    float cost = 0;
    bool isAvailable = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("name", s.name);
        f("cost", s.cost);
        f("isAvailable", s.isAvailable);
    }
    friend bool operator==(const HeroItem&, const HeroItem&) = default;
};

// Matches HeroItem field for field. The separate type keeps the two shop lists from being mixed up
// in code, while on the wire only the list's key tells them apart.
struct MaxHeroItem {
    std::string id;
    std::string name;  // hero key
    float cost = 0;
    bool isAvailable = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("name", s.name);
        f("cost", s.cost);
        f("isAvailable", s.isAvailable);
    }
    friend bool operator==(const MaxHeroItem&, const MaxHeroItem&) = default;
};

// Carries no list of contents, unlike SpecialItem with its extraItems.
struct PackItem {
    std::string id;
    std::string name;
    float cost = 0;
    bool isAvailable = false;

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("id", s.id);
        f("name", s.name);
        f("cost", s.cost);
        f("isAvailable", s.isAvailable);
    }
    friend bool operator==(const PackItem&, const PackItem&) = default;
};

}  // namespace game
