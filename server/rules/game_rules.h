#pragma once
// Every number of the meta game in one place: the starting profile, levels, heroes and their
// prices, boosters, match rewards, gifts and the shop. RULES.md beside this folder says the
// same in words; change both together.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::rules {

// --- Starting profile -------------------------------------------------------------------
inline constexpr int kStartLevel = 1;
inline constexpr int kStartXp = 20;
inline constexpr int kStartCoin = 250;
inline constexpr int kStartGem = 10;
inline constexpr std::string_view kStartHero = "boy";

// --- Accounts ---------------------------------------------------------------------------
inline constexpr int kMinUsername = 3;
inline constexpr int kMaxUsername = 16;
inline constexpr int kMinPassword = 6;
inline constexpr int kMaxEmail = 254;
inline constexpr int kTokenDays = 30;
// The longest device id kept (the game sends 32 hex digits).
inline constexpr int kMaxDeviceId = 64;
// Failed logins from one address for one name, and from one address for all names.
inline constexpr int kFailedLoginLimit = 5;
inline constexpr int kFailedLoginWindowSeconds = 60;
inline constexpr int kFailedLoginsPerAddress = 20;
inline constexpr int kFailedLoginsPerAddressWindowSeconds = 600;
// New accounts from one address (0 in the service's options lifts the limit).
inline constexpr int kRegistrationsPerAddress = 10;
inline constexpr int kRegistrationWindowSeconds = 3600;

// Friends: a list is bounded, read a page at a time, and filled no faster than this.
inline constexpr int kMaxFriends = 500;
inline constexpr int kFriendsPage = 100;
inline constexpr int kBefriendsPerHour = 20;          // per account and per address
inline constexpr int kInvitationViewsPerMinute = 30;  // per address

// --- Levels -----------------------------------------------------------------------------
// Experience that fills a level.
constexpr int xpToFill(int level) {
    return level * 40;
}

struct LevelUp {
    int level = 1;
    int xp = 0;
};
// Adds experience, raising the level as often as it fills and carrying the rest over.
// Experience never drops below zero.
LevelUp addExperience(int level, int xp, int gained);

// --- Heroes -----------------------------------------------------------------------------
struct HeroDef {
    std::string_view key;
    int type;      // upgrade price tier 0..3
    int strength;  // at upgrade level 1
    float upgradeStrength;
    int costAmount;     // gold
    int levelRequired;  // player level to buy it
    int maxUpgrade;
    int gemPrice;  // price of the shop's hero item
    int maxUpgradeGemPrice;
};

const std::array<HeroDef, 7>& heroes();
const HeroDef* findHero(std::string_view key);
// The web API's id of a hero; the same for every player.
std::string heroId(const HeroDef& hero);
const HeroDef* findHeroById(std::string_view id);

// Strength at an upgrade level, and the rope step it gives (the client's pull-step rule).
float heroStrength(const HeroDef& hero, int upgradeLevel);
double pullStep(float strength);

// Gold price of the upgrade from `upgradeLevel` to the next.
int upgradePrice(int type, int upgradeLevel);
// Player level needed for that upgrade.
constexpr int upgradeLevelNeeded(int upgradeLevel) {
    return 2 * upgradeLevel + 1;
}

// Heroes that become buyable on reaching `newLevel` from `oldLevel`.
std::vector<std::string> heroesUnlockedBetween(int oldLevel, int newLevel);

// --- Boosters and matches ---------------------------------------------------------------
inline constexpr int kBoosterCount = 4;  // ids 0..3
inline constexpr int kBoosterPrice = 34;
inline constexpr int kOnlineEntryFee = 20;
inline constexpr int kFreeBoostersPerHour = 4;
inline constexpr int kMinBattleSeconds = 5;
// A bot battle left open longer than this no longer pays.
inline constexpr int kBattleExpiryMinutes = 60;
// Play time counted for one match at most: 30 s on the clock, stretched by reverse time and
// freeze time, and the intro and result panel.
inline constexpr int kMaxCountedMatchSeconds = 120;

struct MatchReward {
    int xp = 0;
    int coin = 0;
};
// winStatus: 1 won, 0 draw, -1 lost.
MatchReward botMatchReward(int winStatus, bool hardMode);

// --- Shop -------------------------------------------------------------------------------
inline constexpr std::string_view kFreeGoldId = "gold-free";
inline constexpr int kFreeGoldAmount = 100;
inline constexpr int kFreeGoldHours = 4;
inline constexpr int kAdGoldPerDay = 5;

struct GoldOffer {
    std::string_view id;
    int amount;
    int gemPrice;  // 0 for the free gold
};
const std::array<GoldOffer, 4>& goldOffers();

// What a store purchase credits once the store's receipt has been checked. This server takes
// no receipts yet (server/RULES.md, "Shop"); the contents are defined here so that the game,
// the documents and a future receipt check agree on them.
struct StoreContents {
    int gold = 0;
    int gems = 0;
    std::string_view hero;  // a hero key owned at level 1, or none
};

struct StoreOffer {  // gem amounts, packs: sold for money in the shop, not by this server
    std::string_view id;
    std::string_view name;
    int amount;
    float cost;
    StoreContents contents;
};
const std::array<StoreOffer, 3>& gemOffers();
const std::array<StoreOffer, 2>& packOffers();

inline constexpr std::string_view kSpecialOfferId = "special-ninja";
inline constexpr std::string_view kSpecialOfferHero = "ninja";
inline constexpr int kSpecialOfferGems = 50;
inline constexpr float kSpecialOfferCost = 4.99f;
inline constexpr StoreContents kSpecialOfferContents{0, kSpecialOfferGems, kSpecialOfferHero};
// The special offer runs in weekly rounds; seconds left in the round at `now`.
int specialOfferSecondsLeft(long long now);

}  // namespace server::rules
