#pragma once
// The numbers of the meta game that only the server applies: accounts and their limits, the
// heroes a level opens, match rewards, gifts and the shop. What the game shows as well (the
// starting profile, levels, the heroes with their strength, pull step and upgrade prices, the
// match prices, end lines and boosters, the friends list's pages) lives once in game/rules, which
// both ends link; this namespace names those rules as its own. RULES.md beside this folder says all
// of it in words; change both together.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/friends.h"
#include "game/rules/heroes.h"
#include "game/rules/levels.h"
#include "game/rules/match_rules.h"
#include "game/rules/prices.h"

namespace server::rules {

using namespace game::rules;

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

// Friends: a list is bounded and read a page at a time (game/rules/friends.h), and filled no
// faster than this.
inline constexpr int kBefriendsPerHour = 20;          // per account and per address
inline constexpr int kInvitationViewsPerMinute = 30;  // per address

// --- Heroes ---------------------------------------------------------------------------
// Heroes that become buyable on reaching `newLevel` from `oldLevel`.
std::vector<std::string> heroesUnlockedBetween(int oldLevel, int newLevel);

// --- Boosters and matches ---------------------------------------------------------------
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
