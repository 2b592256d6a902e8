// The web API's endpoint paths, appended directly to Config.mainUrl.
#pragma once

#include <string>
#include <string_view>

namespace game::endpoints {

inline constexpr const char* kVersionCheck = "/app/version/check";
inline constexpr const char* kLogin = "/auth/login";
inline constexpr const char* kRegister = "/auth/register";
inline constexpr const char* kLogout = "/auth/logout";
inline constexpr const char* kProfile = "/player/profile";
inline constexpr const char* kHero = "/hero";
inline constexpr const char* kHeroSelect = "/hero/select";
inline constexpr const char* kHeroBuy = "/hero/buy";
inline constexpr const char* kHeroUpgrade = "/hero/upgrade";
inline constexpr const char* kShop = "/player/shop";
inline constexpr const char* kShopBuy = "/player/shop/buy";
inline constexpr const char* kFriends = "/player/friends";
inline constexpr const char* kRanking = "/player/ranking";
inline constexpr const char* kGameStarted = "/player/game/started";
inline constexpr const char* kGameEnded = "/player/game/ended";

// "/player/" + user name + "/profile", the name escaped as one path segment so that no
// character of it ("/", "?", "#", "..") can change which resource is asked for.
std::string playerProfile(std::string_view username);

// Percent-escapes everything but letters, digits and "-._~"; a segment of only dots is
// escaped whole, since "." and ".." would otherwise be folded away by URL normalisation.
std::string escapePathSegment(std::string_view segment);

// False for the three endpoints that come before a login; they carry no bearer token.
bool needsBearer(std::string_view path);

// True for the POSTs that spend or pay (hero buy and upgrade, shop buy, bot match start and
// end): each request carries an "Idempotency-Key" that its retries repeat, so that the server
// pays it once however often it arrives.
bool isPaying(std::string_view path);

}  // namespace game::endpoints
