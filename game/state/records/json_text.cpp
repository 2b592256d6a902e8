/*
 * Turns records into JSON text and back through the mapping in records_json.h. Reading checks the
 * nesting first, then parses, then fills the record, and reports a failure in any of these steps
 * as an empty result.
 */
#include "game/state/records/json_text.h"

#include "game/state/records/json_depth.h"
#include "game/state/records/records_json.h"

namespace game {

template <class T>
std::string toJsonText(const T& record) {
    // ordered_json keeps keys in insertion order, which is the order of fields(); plain json would
    // sort them by name.
    return nlohmann::ordered_json(record).dump();
}

template <class T>
std::optional<T> fromJsonText(std::string_view text, std::string* error) {
    if (auto problem = jsonNestingProblem(text)) {
        if (error) *error = *problem;
        return std::nullopt;
    }
    // One handler covers both malformed text and a RecordFormatError thrown by get, so a bad field
    // never yields a half-filled record.
    try {
        auto j = nlohmann::json::parse(text);
        return j.get<T>();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// The template bodies live only in this file, so a record without a line below compiles for its
// users but fails to link.
#define QUORVI_RECORD_TEXT(T)                     \
    template std::string toJsonText<T>(const T&); \
    template std::optional<T> fromJsonText<T>(std::string_view, std::string*);

QUORVI_RECORD_TEXT(Player)
QUORVI_RECORD_TEXT(Hero)
QUORVI_RECORD_TEXT(ExtraShopItem)
QUORVI_RECORD_TEXT(SpecialItem)
QUORVI_RECORD_TEXT(GemItem)
QUORVI_RECORD_TEXT(GoldItem)
QUORVI_RECORD_TEXT(HeroItem)
QUORVI_RECORD_TEXT(MaxHeroItem)
QUORVI_RECORD_TEXT(PackItem)
QUORVI_RECORD_TEXT(GeneralResponse)
QUORVI_RECORD_TEXT(GeneralResponseWithPlayer)
QUORVI_RECORD_TEXT(LoginResponse)
QUORVI_RECORD_TEXT(ProfileResponse)
QUORVI_RECORD_TEXT(HeroResponse)
QUORVI_RECORD_TEXT(ShopResponse)
QUORVI_RECORD_TEXT(MatchFinishedResponse)
QUORVI_RECORD_TEXT(GameStartedResponse)
QUORVI_RECORD_TEXT(GetFriendsResponse)
QUORVI_RECORD_TEXT(GetRankingResponse)
QUORVI_RECORD_TEXT(VersionCheckResponse)
QUORVI_RECORD_TEXT(VersionCheckBody)
QUORVI_RECORD_TEXT(loggedUser)
QUORVI_RECORD_TEXT(registeredUser)
QUORVI_RECORD_TEXT(LogoutBody)
QUORVI_RECORD_TEXT(SelectHero)
QUORVI_RECORD_TEXT(BuyHero)
QUORVI_RECORD_TEXT(UpgradeHero)
QUORVI_RECORD_TEXT(BuyShopItem)
QUORVI_RECORD_TEXT(GameStartedData)
QUORVI_RECORD_TEXT(GameResultData)

#undef QUORVI_RECORD_TEXT

}  // namespace game
