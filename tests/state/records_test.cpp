/*
 * Checks the conversion between records and JSON text in both directions, along with the hero
 * lookups by key. fromJsonText yields a record or nothing, with an optional error text, and
 * toJsonText writes every field in a fixed order. The tests cover which input is tolerated, which
 * is refused, and whether values and key names survive the trip. They share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "game/state/records/json_depth.h"
#include "game/state/records/json_text.h"
#include "game/state/records/records_json.h"

namespace game {
namespace {

TEST(HeroRules, KeysGiveIndexAndDisplayName) {
    EXPECT_EQ(heroIndex("boy"), 0);
    EXPECT_EQ(heroIndex("rostam"), 6);
    // Keys are matched with their case, and an unknown one gives nullopt instead of an index that
    // could be mistaken for a hero.
    EXPECT_EQ(heroIndex("Boy"), std::nullopt);
    EXPECT_EQ(heroDisplayName("witch"), "Witch");
}

TEST(RecordJson, ExtraKeysIgnoredAndAbsentKeysKeepDefaults) {
    // The unknown key holds a list with an object inside, so skipping it means skipping a whole
    // nested value and still reading timePlayed after it.
    auto p = fromJsonText<Player>(R"({"username":"ana","level":3,"notAField":[1,{"x":2}],
                                      "timePlayed":1.25})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->username, "ana");
    EXPECT_EQ(p->level, 3);
    EXPECT_FLOAT_EQ(p->timePlayed, 1.25f);
    EXPECT_TRUE(p->unlockedHeros.empty());
    EXPECT_EQ(p->coin, 0);
    // null reads as absent rather than as a broken reply
    auto r = fromJsonText<GetRankingResponse>(
        R"({"status":200,"message":null,"myRank":-1,"players":[{"username":"b"}]})");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok());
    // A negative rank is passed through as sent; it is neither refused nor clamped to 0.
    EXPECT_EQ(r->myRank, -1);
    ASSERT_EQ(r->players.size(), 1u);
    EXPECT_EQ(r->players[0].username, "b");
}

TEST(RecordJson, WrongShapesAreErrorsNotGuesses) {
    // The number one past 32 bits, 4294967296, would turn into 0 if cut down, and true could pass
    // for a coin of 1. The last three cases break a field inside the reply and still refuse the
    // whole reply, not just the player.
    for (const char* text : {
             "",                               // empty reply
             "<html>502</html>",               // proxy error page
             R"([1,2])",                       // not an object
             R"({"status":"200"})",            // text where a number belongs
             R"({"status":4294967296})",       // does not fit 32 bits
             R"({"status":200.5})",            // fraction in an integer
             R"({"status":200,"player":[]})",  // list where a record belongs
             R"({"status":200,"player":{"unlockedHeros":"boy"}})",
             R"({"status":200,"player":{"coin":true}})",
         }) {
        // Declared inside the loop so that each text has to produce its own message; one left over
        // from an earlier case would hide a silent refusal.
        std::string error;
        EXPECT_FALSE(fromJsonText<ProfileResponse>(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A number written with a decimal point is accepted when it is whole, in contrast to 200.5
    // above.
    EXPECT_EQ(fromJsonText<ProfileResponse>(R"({"status":200.0})")->status, 200);
}

// Balances and experience are 64-bit: a ledger past 2^31 reads as it is, the edges of the
// 64-bit range are kept exactly, and anything beyond is refused rather than wrapped.
TEST(RecordJson, AmountsReadTheWhole64BitRangeAndNothingBeyond) {
    // The coin is kept as text because its spelling is part of the case, as in 4294967296.0, and
    // because some values fit no int64. An empty read means the record must be refused.
    struct Case {
        const char* coin;
        std::optional<std::int64_t> read;
    };
    // The refused values fail for different reasons: 9223372036854775808 is one past the top,
    // 18446744073709551615 would wrap to -1, 9.3e18 is a whole number above the limit of about
    // 9.22e18, and 5000000000.5 is in range but has a fraction.
    for (const Case& c : std::vector<Case>{
             {"2147483648", 2147483648LL},
             {"-2147483649", -2147483649LL},
             {"9223372036854775807", INT64_MAX},
             {"-9223372036854775808", INT64_MIN},
             {"4294967296.0", 4294967296LL},
             {"9223372036854775808", std::nullopt},
             {"18446744073709551615", std::nullopt},
             {"9.3e18", std::nullopt},
             {"5000000000.5", std::nullopt},
         }) {
        auto p = fromJsonText<Player>(std::string(R"({"coin":)") + c.coin + "}");
        // Compares presence first, so that a refused value that reads and a valid one that does
        // not both stop the test here.
        ASSERT_EQ(p.has_value(), c.read.has_value()) << c.coin;
        if (p) {
            EXPECT_EQ(p->coin, *c.read) << c.coin;
        }
    }
    Player big{.xp = 5000000000LL, .coin = INT64_MAX, .gem = 3000000000LL};
    auto back = fromJsonText<Player>(toJsonText(big));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
    EXPECT_EQ(fromJsonText<GetRankingResponse>(R"({"myXp":6000000000})")->myXp, 6000000000LL);
    // Fields that stay 32-bit still refuse what does not fit them.
    EXPECT_FALSE(fromJsonText<Player>(R"({"level":2147483648})"));
}

TEST(RecordJson, BodiesCarryEveryFieldInRecordOrder) {
    EXPECT_EQ(toJsonText(SelectHero{.heroId = "h1"}), R"({"heroId":"h1"})");
    EXPECT_EQ(toJsonText(registeredUser{}),
              R"({"deviceId":"","username":"","password":"","email":"","referrer":""})");
    // Fields left unset are written too: the empty list as [] and expectedCost as its default of
    // -1, so the receiver sees every key.
    EXPECT_EQ(toJsonText(GameStartedData{.boosters = {0, 3}, .hardMode = true}),
              R"({"boosters":[0,3],"freeBoosters":[],"hardMode":true,"expectedCost":-1})");
    // The cost must be written in the float's short form; widened to double first, 0.99f would
    // print as 0.9900000095367432.
    EXPECT_EQ(toJsonText(GemItem{.id = "g", .amount = 5, .cost = 0.99f}),
              R"({"id":"g","amount":5,"cost":0.99,"isAvailable":false})");
}

TEST(RecordJson, NestedRecordsSurviveTheRoundTrip) {
    ShopResponse shop{.status = 200, .message = "ok"};
    shop.specialItems.push_back(SpecialItem{.id = "s",
                                            .extraItems = {{"e", 2, "10"}},
                                            .cost = 4.5f,
                                            .countDownTimestamp = 1700000000,
                                            .isAvailable = true});
    shop.golds.push_back(GoldItem{.id = "gold", .amount = 100, .expireTime = -1});
    shop.heros.push_back(HeroItem{.id = "h", .name = "ninja", .cost = 2});
    // Compares the record with itself after a trip through text, so a field missing from both the
    // writer and the reader shows only if it was given a value other than its default.
    auto back = fromJsonText<ShopResponse>(toJsonText(shop));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, shop);

    // Records also convert straight to and from the library's json type, without going through
    // text. That type sorts its keys, so members are looked up by name here and their order is not
    // checked.
    nlohmann::json j = Player{.username = "x", .unlockedHeros = {"boy"}};
    EXPECT_EQ(j.at("unlockedHeros").at(0), "boy");
    EXPECT_EQ(j.get<Player>().username, "x");
}

TEST(RecordJson, UntypedNewHerosKeepTheirTextForm) {
    // This list takes numbers and booleans and turns them into text, unlike unlockedHeros above,
    // where a value of the wrong shape refuses the reply.
    auto r = fromJsonText<MatchFinishedResponse>(
        R"({"status":200,"newLevel":-1,"newHeros":["pirate",7,true]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->newLevel, -1);
    EXPECT_EQ(r->newHeros, (std::vector<std::string>{"pirate", "7", "true"}));
}

TEST(RecordJson, DeepNestingIsRefusedWithAReasonNotACrash) {
    // About 200 KB, far under the reply cap: a value walked recursively would end the game.
    const int depth = 100000;
    // The brackets are balanced and the text is valid JSON, so the nesting has to be the reason
    // for refusing it, as the message check confirms.
    const std::string deep = R"({"status":200,"player":{"unlockedHeros":)" +
                             std::string(depth, '[') + std::string(depth, ']') + "}}";
    std::string error;
    EXPECT_FALSE(fromJsonText<ProfileResponse>(deep, &error));
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;

    // The deep value sits under a key the record does not have: skipping an unknown value must not
    // walk it recursively either. Most of the braces are never closed.
    const std::string unknownKey = R"({"status":200,"x":)" + std::string(depth, '{') + "}";
    EXPECT_FALSE(fromJsonText<GeneralResponse>(unknownKey, &error));

    // Brackets in texts, escaped quotes included, do not count; real records read as before.
    auto texty = fromJsonText<Player>(R"({"username":"[[[[\"[[[[","level":2})");
    ASSERT_TRUE(texty);
    EXPECT_EQ(texty->level, 2);
    // The limit itself is allowed: kMaxJsonDepth open brackets pass and one more is reported. The
    // second text has no closing brackets at all, so the answer does not depend on the text being
    // complete.
    EXPECT_FALSE(
        jsonNestingProblem(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')));
    EXPECT_TRUE(jsonNestingProblem(std::string(kMaxJsonDepth + 1, '[')));
}

// The wire names are the contract with the web API: each record's keys, in order.
template <class T>
std::vector<std::string> keysOf() {
    std::vector<std::string> keys;
    // Starts from a default record, which works because unset fields are written as well. The
    // ordered type keeps the keys as they stand in the text; the plain one would sort them and
    // hide a change of order.
    const auto json = nlohmann::ordered_json::parse(toJsonText(T{}));
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    return keys;
}

TEST(RecordJson, WireNamesInOrder) {
    using Keys = std::vector<std::string>;
    const Keys envelope = {"status", "message"};
    // Puts the two common keys in front, so {"token"} becomes status, message, token.
    auto withEnvelope = [&](Keys rest) {
        Keys all = envelope;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    // Comparing whole lists catches a key that is renamed, missing, added or moved.
    EXPECT_EQ(keysOf<Player>(), (Keys{"username", "level", "xp", "rank", "heroName", "heroLevel",
                                      "unlockedHeros", "coin", "gem", "totalVictory", "totalDefeat",
                                      "totalDraw", "unlockedHerosCount", "power", "timePlayed"}));
    EXPECT_EQ(keysOf<Hero>(),
              (Keys{"id", "name", "type", "icon", "strength", "costAmount", "costType",
                    "levelRequired", "maxUpgrade", "upgradeStrength", "playerLevel"}));
    EXPECT_EQ(keysOf<GeneralResponse>(), envelope);
    EXPECT_EQ(keysOf<GeneralResponseWithPlayer>(), withEnvelope({"player"}));
    EXPECT_EQ(keysOf<LoginResponse>(), withEnvelope({"token"}));
    EXPECT_EQ(keysOf<ProfileResponse>(), withEnvelope({"player"}));
    EXPECT_EQ(keysOf<HeroResponse>(), withEnvelope({"heros"}));
    EXPECT_EQ(keysOf<ShopResponse>(), withEnvelope({"specialItems", "gems", "golds", "heros",
                                                    "maxHeros", "packs", "freeGoldVideosLeft"}));
    EXPECT_EQ(keysOf<MatchFinishedResponse>(),
              withEnvelope({"player", "newLevel", "earnedCoin", "earnedXp", "newHeros"}));
    EXPECT_EQ(keysOf<GameStartedResponse>(),
              withEnvelope({"battleId", "boosters", "haveMaintenance"}));
    EXPECT_EQ(keysOf<GetFriendsResponse>(), withEnvelope({"friends"}));
    EXPECT_EQ(keysOf<GetRankingResponse>(), withEnvelope({"players", "myRank", "myXp"}));
    EXPECT_EQ(keysOf<VersionCheckResponse>(),
              withEnvelope({"haveUpdate", "haveMaintenance", "isFirstTime"}));
    // From here on the records have no status and message in front, so their key lists are written
    // out whole.
    EXPECT_EQ(keysOf<SpecialItem>(),
              (Keys{"id", "type", "value", "extraItems", "cost", "countDownDay", "countDownHour",
                    "countDownMinute", "countDownTimestamp", "isAvailable"}));
    EXPECT_EQ(keysOf<ExtraShopItem>(), (Keys{"id", "type", "value"}));
    EXPECT_EQ(keysOf<GemItem>(), (Keys{"id", "amount", "cost", "isAvailable"}));
    EXPECT_EQ(keysOf<GoldItem>(), (Keys{"id", "amount", "cost", "isAvailable", "expireTime"}));
    for (const Keys& k : {keysOf<HeroItem>(), keysOf<MaxHeroItem>(), keysOf<PackItem>()}) {
        EXPECT_EQ(k, (Keys{"id", "name", "cost", "isAvailable"}));
    }
    EXPECT_EQ(keysOf<VersionCheckBody>(), (Keys{"version", "deviceId"}));
    EXPECT_EQ(keysOf<loggedUser>(), (Keys{"username", "password", "deviceId"}));
    EXPECT_EQ(keysOf<BuyHero>(), (Keys{"heroId", "expectedCost"}));
    EXPECT_EQ(keysOf<UpgradeHero>(), (Keys{"heroId", "testMode", "fromLevel"}));
    EXPECT_EQ(keysOf<BuyShopItem>(), (Keys{"shopItemId", "withAds", "expectedCost"}));
    EXPECT_EQ(keysOf<GameStartedData>(),
              (Keys{"boosters", "freeBoosters", "hardMode", "expectedCost"}));
    EXPECT_EQ(keysOf<GameResultData>(), (Keys{"battleId", "winStatus"}));
}

}  // namespace
}  // namespace game
