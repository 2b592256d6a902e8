// The server's replies carry exactly the keys of the client's records, at every level. The
// client reads an absent key as a default and ignores an unknown one, so a field renamed on
// either side would otherwise pass unnoticed as a zero.

#include <nlohmann/json.hpp>

#include <set>

#include "client_against_server.h"

namespace game::e2e {
namespace {

using nlohmann::json;

// Differences between the keys of `server` and `client`, as "path: what" lines. Lists are
// compared by their first entries, where both have one.
void compareKeys(const json& server, const json& client, const std::string& path,
                 std::vector<std::string>& out) {
    if (server.is_object() && client.is_object()) {
        for (const auto& [key, value] : server.items()) {
            if (!client.contains(key)) {
                out.push_back(path + key + ": sent by the server, unknown to the client");
            } else {
                compareKeys(value, client[key], path + key + ".", out);
            }
        }
        for (const auto& [key, value] : client.items()) {
            if (!server.contains(key)) out.push_back(path + key + ": expected, not sent");
        }
    } else if (server.is_array() && client.is_array() && !server.empty() && !client.empty()) {
        compareKeys(server[0], client[0], path.substr(0, path.size() - 1) + "[].", out);
    }
}

class WireKeys : public ClientAgainstServer {
protected:
    // The reply text of a request built by the client's own request builder.
    std::string rawReply(const std::string& path, std::optional<std::string> body) {
        auto request = WebApi::buildRequest(path, body, kNoRetry);
        auto text = std::make_shared<std::optional<std::string>>();
        auto onText = [text](std::string t) { *text = std::move(t); };
        auto onError = [text](platform::HttpError e) { *text = "error: " + e.message; };
        if (body) {
            WebApi::client()->post(std::move(request), onText, onError);
        } else {
            WebApi::client()->get(std::move(request), onText, onError);
        }
        EXPECT_TRUE(runFramesUntil([&] { return text->has_value(); }));
        return text->value_or("");
    }

    // Fails with every key the two sides do not share; `sample` has one entry in each list.
    // Returns the server's reply.
    template <class Reply>
    json expectSameKeys(const std::string& path, const Reply& sample,
                        std::optional<std::string> body = std::nullopt) {
        return expectKeys(path, json::parse(toJsonText(sample)), std::move(body));
    }
    json expectKeys(const std::string& path, const json& expected,
                    std::optional<std::string> body = std::nullopt) {
        SCOPED_TRACE(path);
        std::string text = rawReply(path, std::move(body));
        json server = json::parse(text, nullptr, false);
        EXPECT_TRUE(server.is_object()) << text;
        if (!server.is_object()) return json::object();
        std::vector<std::string> differences;
        compareKeys(server, expected, "", differences);
        for (const auto& d : differences)
            ADD_FAILURE() << d;
        return server;
    }
};

TEST_F(WireKeys, EveryReplyHasTheClientsFieldNames) {
    // Without a login first: the replies of the three endpoints before one.
    expectSameKeys(endpoints::kVersionCheck, VersionCheckResponse{},
                   toJsonText(VersionCheckBody{"0.1.0", "device-keys"}));
    expectSameKeys(endpoints::kRegister, LoginResponse{},
                   toJsonText(registeredUser{"device-keys", "keys", kPassword, "", ""}));
    expectSameKeys(endpoints::kLogin, LoginResponse{},
                   toJsonText(loggedUser{"keys", kPassword, "device-keys"}));

    // A friend, a played match and a ranking, so that no list of a reply is empty.
    signUp("other");
    signUp("keys2", "other");
    json started = expectSameKeys(endpoints::kGameStarted, GameStartedResponse{.boosters = {0}},
                                  toJsonText(GameStartedData{{0}, {}, false}));
    runFramesFor(5.5);
    const MatchFinishedResponse finished{.newHeros = {"zombie"}};
    expectSameKeys(endpoints::kGameEnded, finished,
                   toJsonText(GameResultData{started.value("battleId", ""), 1}));

    const Player player{.unlockedHeros = {"boy"}};
    expectSameKeys(endpoints::kProfile, ProfileResponse{.player = player});
    // Other players' gold and gems are left out; the player's own profile by name keeps them.
    auto withoutPurses = [](json j, const char* key) {
        auto drop = [](json& p) {
            p.erase("coin");
            p.erase("gem");
        };
        if (j[key].is_array()) {
            for (auto& p : j[key])
                drop(p);
        } else {
            drop(j[key]);
        }
        return j;
    };
    expectKeys(endpoints::playerProfile("other"),
               withoutPurses(json::parse(toJsonText(ProfileResponse{.player = player})), "player"));
    expectSameKeys(endpoints::playerProfile("keys2"), ProfileResponse{.player = player});
    expectSameKeys(endpoints::kHero, HeroResponse{.heros = {Hero{}}});
    expectKeys(
        endpoints::kFriends,
        withoutPurses(json::parse(toJsonText(GetFriendsResponse{.friends = {player}})), "friends"));
    expectKeys(
        endpoints::kRanking,
        withoutPurses(json::parse(toJsonText(GetRankingResponse{.players = {player}})), "players"));
    expectSameKeys(endpoints::kShop, ShopResponse{.specialItems = {SpecialItem{.extraItems = {{}}}},
                                                  .gems = {{}},
                                                  .golds = {{}},
                                                  .heros = {{}},
                                                  .maxHeros = {{}},
                                                  .packs = {{}}});
    auto heros = accepted(get<HeroResponse>(endpoints::kHero)).heros;
    const GeneralResponseWithPlayer withPlayer{.player = player};
    expectSameKeys(endpoints::kHeroSelect, withPlayer, toJsonText(SelectHero{heros.at(0).id}));
    expectSameKeys(endpoints::kHeroUpgrade, withPlayer,
                   toJsonText(UpgradeHero{heros.at(0).id, false}));
    expectSameKeys(endpoints::kHeroBuy, withPlayer, toJsonText(SelectHero{heros.at(1).id}));
    expectSameKeys(endpoints::kShopBuy, withPlayer, toJsonText(BuyShopItem{"gold-free", false}));
}

}  // namespace
}  // namespace game::e2e
