/*
 * Connects the game's HTTP paths to the account and player services. A request may pass through up
 * to three layers: `authed` turns its authorization into a player id, `payingWithBody` deals with
 * the Idempotency-Key, and `parseBody` makes a record of the JSON. The service's answer then goes
 * out as JSON text. A body that is not a JSON object is refused with HTTP status 400 in plain
 * text, while other refusals here carry their status inside a reply record.
 */
#include "server/api/web_api.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <memory>
#include <type_traits>
#include <vector>
#include "game/state/records/json_depth.h"
#include "game/state/records/records_json.h"

#include "server/api/idempotent_replies.h"
#include "server/api/reply_json.h"
#include "server/http/router.h"
#include "server/service/account_service.h"
#include "server/service/player_service.h"

namespace server {
namespace {

using json = nlohmann::json;
// Replies keep the records' field order, so every body begins with status and message.
using ordered_json = nlohmann::ordered_json;

HttpResponse replyJson(const ordered_json& body, int apiStatus) {
    HttpResponse response;
    response.body = body.dump();
    response.apiStatus = apiStatus;
    return response;
}

template <class Reply>
HttpResponse reply(const Reply& record) {
    HttpResponse response;
    response.body = replyJsonText(record);
    response.apiStatus = record.status;
    return response;
}

// The HTTP status matters beyond the wire: IdempotentReplies::once keeps only replies with status
// 200, so a malformed body is not stored and its key stays free for a corrected request.
HttpResponse notJson(const std::string& why) {
    HttpResponse response;
    response.status = 400;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "Malformed JSON: " + why;
    return response;
}

// The fields a request means nothing without: absent or null, they would be read as their
// defaults ({"heroId":"hero-boy"} alone would be the free tutorial upgrade), so they are
// refused instead. The others keep their defaults when left out (server/README.md).
template <class Body>
std::vector<const char*> requiredFields() {
    using namespace game;
    // The names must match the JSON keys, since they are looked up in the raw object. A body type
    // without a branch here gets the empty list, so nothing in it is checked for being present.
    if constexpr (std::is_same_v<Body, VersionCheckBody>) {
        return {"version"};
    } else if constexpr (std::is_same_v<Body, loggedUser> || std::is_same_v<Body, registeredUser>) {
        return {"username", "password"};
    } else if constexpr (std::is_same_v<Body, SelectHero> || std::is_same_v<Body, BuyHero>) {
        return {"heroId"};
    } else if constexpr (std::is_same_v<Body, UpgradeHero>) {
        return {"heroId", "testMode"};
    } else if constexpr (std::is_same_v<Body, BuyShopItem>) {
        return {"shopItemId", "withAds"};
    } else if constexpr (std::is_same_v<Body, GameStartedData>) {
        return {"boosters", "freeBoosters", "hardMode"};
    } else if constexpr (std::is_same_v<Body, GameResultData>) {
        return {"battleId", "winStatus"};
    } else {
        return {};
    }
}

// Parses the body as `Body`. A body that is not JSON (or not an object) is an HTTP 400; a
// JSON object whose fields have the wrong types, or that lacks a required field, is an API
// refusal with status 400.
template <class Body, class Reply>
std::optional<Body> parseBody(const HttpRequest& request, HttpResponse& failure) {
    // Checked on the raw text, before the parser builds anything from deeply nested input.
    if (auto nesting = game::jsonNestingProblem(request.body)) {
        failure = notJson(*nesting);
        return std::nullopt;
    }
    json j = json::parse(request.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        failure = notJson(j.is_discarded() ? "not JSON" : "expected an object");
        return std::nullopt;
    }
    try {
        // Presence has to be checked before the conversion, because afterwards a missing field
        // looks like one sent with its default value. {"heroId":"hero-boy"} for UpgradeHero passes
        // heroId and stops at testMode with "testMode is missing".
        for (const char* key : requiredFields<Body>()) {
            auto it = j.find(key);
            if (it == j.end() || it->is_null())
                throw game::RecordFormatError(std::string(key) + " is missing");
        }
        return j.get<Body>();
    } catch (const game::RecordFormatError& e) {
        // The refusal uses the route's own Reply type and leaves the HTTP status at its default,
        // so under an Idempotency-Key it is kept and repeated, unlike the one from notJson.
        Reply r{};
        r.status = 400;
        r.message = std::string("Bad request: ") + e.what();
        failure = reply(r);
        return std::nullopt;
    }
}

// Other players' gold and gems are theirs alone: lists and profiles by name leave them out
// (the reader keeps a missing field at its default).
void dropPurse(ordered_json& player) {
    player.erase("coin");
    player.erase("gem");
}

template <class Reply>
HttpResponse replyWithoutPurses(const Reply& record, const char* list) {
    ordered_json j = record;
    // Each row loses its purse, the asking player's own included. `list` must be the array's exact
    // JSON key: operator[] would add a null for an unknown one, the loop would do nothing, and the
    // gold and gems would be sent.
    for (auto& player : j[list])
        dropPurse(player);
    return replyJson(j, record.status);
}

template <class Reply>
HttpResponse loggedOut() {
    Reply r{};
    r.status = 401;
    r.message = "Please log in again";
    return reply(r);
}

// Routes that need a login: the handler gets the player id.
template <class Reply, class Handler>
RouteHandler authed(AccountService& accounts, Handler handler) {
    // `handler` is copied into the route, but `accounts` is only referenced and must outlive it. A
    // logged-out request is refused before its body or Idempotency-Key is looked at.
    return [&accounts, handler](const HttpRequest& request, const PathParams& params) {
        auto playerId = accounts.authenticate(request.authorization);
        if (!playerId) return loggedOut<Reply>();
        return handler(*playerId, request, params);
    };
}

// Logged-in routes with a body: parse, then call `action(playerId, body)`.
template <class Body, class Reply, class Action>
RouteHandler authedWithBody(AccountService& accounts, Action action) {
    return authed<Reply>(accounts,
                         [action](int64_t playerId, const HttpRequest& request, const PathParams&) {
                             HttpResponse failure;
                             auto body = parseBody<Body, Reply>(request, failure);
                             if (!body) return failure;
                             return reply(action(playerId, *body));
                         });
}

// Paying routes: as authedWithBody, and a repeat of the request's Idempotency-Key is
// answered with the first reply instead of being paid again.
template <class Body, class Reply, class Action>
RouteHandler payingWithBody(AccountService& accounts,
                            const std::shared_ptr<IdempotentReplies>& replies, std::string route,
                            Action action) {
    return authed<Reply>(
        accounts,
        [replies, route, action](int64_t playerId, const HttpRequest& request, const PathParams&) {
            // Parsing sits inside `run`, so a repeat is matched on its raw body and answered
            // without being parsed. The same values with different spacing count as another
            // request.
            auto run = [&](const IdempotentReplies::Keep& keep) {
                HttpResponse failure;
                auto body = parseBody<Body, Reply>(request, failure);
                if (!body) return failure;
                KeepReply<Reply> keepRecord;
                // Turns the record into the text to be stored while the change's transaction is
                // still open. The action must return the same record it kept, or a repeat would
                // read differently from the first reply. Without a key, keepRecord stays empty.
                if (keep) keepRecord = [&](StoreTx& tx, const Reply& r) { keep(tx, reply(r)); };
                return reply(action(playerId, *body, keepRecord));
            };
            // Without a key there is nothing to match a retry against: each copy runs and pays.
            if (request.idempotencyKey.empty()) return run(nullptr);
            auto refuse = [](const char* why) {
                Reply r{};
                r.status = 400;
                r.message = why;
                return reply(r);
            };
            // A bad key is refused before `once`, so it never reaches the store; 64 characters
            // pass, 65 do not.
            if (!IdempotentReplies::validKey(request.idempotencyKey))
                return refuse("Idempotency-Key must be 1 to 64 letters, digits, - or _");
            // `run` and the refusal refer to locals, which works because `once` calls them before
            // it returns. A key first used to buy a hero and then sent with an upgrade gets this
            // refusal.
            return replies->once(playerId, request.idempotencyKey, route, request, run, [&] {
                return refuse("This Idempotency-Key was used for another request");
            });
        });
}

}  // namespace

void addWebApiRoutes(Router& router, AccountService& accounts, PlayerService& players, Store& store,
                     Clock clock) {
    using namespace game;
    PlayerService* p = &players;
    AccountService* acc = &accounts;
    // One object serves the five paying routes, so two requests with the same player and key wait
    // for each other even across routes. The handlers share its ownership, but it only refers to
    // `store`, which must live as long.
    auto replies = std::make_shared<IdempotentReplies>(store, std::move(clock));

    router.add("POST", "/api/app/version/check",
               [p](const HttpRequest& request, const PathParams&) {
                   HttpResponse failure;
                   auto body = parseBody<VersionCheckBody, VersionCheckResponse>(request, failure);
                   if (!body) return failure;
                   return reply(p->versionCheck(*body));
               });
    router.add(
        "POST", "/api/auth/login",
        [acc](const HttpRequest& request, const PathParams&) {
            HttpResponse failure;
            auto body = parseBody<loggedUser, LoginResponse>(request, failure);
            if (!body) return failure;
            return reply(acc->login(*body, request.remoteAddress));
        },
        RouteLane::slow);
    router.add(
        "POST", "/api/auth/register",
        [acc](const HttpRequest& request, const PathParams&) {
            HttpResponse failure;
            auto body = parseBody<registeredUser, LoginResponse>(request, failure);
            if (!body) return failure;
            return reply(acc->registerAccount(*body, request.remoteAddress));
        },
        RouteLane::slowLater);

    // Not wrapped in authed, because logout needs the authorization itself and not a player id; a
    // false result gives the same 401 reply that authed would send.
    router.add("POST", "/api/auth/logout", [acc](const HttpRequest& request, const PathParams&) {
        if (!acc->logout(request.authorization)) return loggedOut<GeneralResponse>();
        GeneralResponse r{};
        r.status = 200;
        r.message = "Logged out";
        return reply(r);
    });
    router.add(
        "GET", "/api/player/profile",
        authed<ProfileResponse>(accounts, [p](int64_t id, const HttpRequest&, const PathParams&) {
            return reply(p->profile(id));
        }));
    router.add("GET", "/api/player/{}/profile",
               authed<ProfileResponse>(
                   accounts, [p](int64_t id, const HttpRequest&, const PathParams& params) {
                       auto found = p->profileByName(params.at(0));
                       // The name compared is the one in the found profile, not the text of the
                       // path. Players asking for their own name keep coin and gem. A failed
                       // lookup goes out as it is, without reading the second profile.
                       if (!found.ok() || found.player.username == p->profile(id).player.username)
                           return reply(found);
                       ordered_json j = found;
                       dropPurse(j["player"]);
                       return replyJson(j, found.status);
                   }));
    router.add(
        "GET", "/api/hero",
        authed<HeroResponse>(accounts, [p](int64_t id, const HttpRequest&, const PathParams&) {
            return reply(p->heroes(id));
        }));
    router.add(
        "POST", "/api/hero/select",
        authedWithBody<SelectHero, GeneralResponseWithPlayer>(
            accounts, [p](int64_t id, const SelectHero& b) { return p->selectHero(id, b); }));
    // The route text is stored with each kept reply and compared on a repeat. Two routes sharing
    // one text could answer for each other, and changing it makes repeats of replies already kept
    // look like reused keys.
    router.add("POST", "/api/hero/buy",
               payingWithBody<BuyHero, GeneralResponseWithPlayer>(
                   accounts, replies, "POST /api/hero/buy",
                   [p](int64_t id, const BuyHero& b, const auto& keep) {
                       return p->buyHero(id, b, keep);
                   }));
    router.add("POST", "/api/hero/upgrade",
               payingWithBody<UpgradeHero, GeneralResponseWithPlayer>(
                   accounts, replies, "POST /api/hero/upgrade",
                   [p](int64_t id, const UpgradeHero& b, const auto& keep) {
                       return p->upgradeHero(id, b, keep);
                   }));
    router.add(
        "GET", "/api/player/shop",
        authed<ShopResponse>(accounts, [p](int64_t id, const HttpRequest&, const PathParams&) {
            return reply(p->shop(id));
        }));
    router.add("POST", "/api/player/shop/buy",
               payingWithBody<BuyShopItem, GeneralResponseWithPlayer>(
                   accounts, replies, "POST /api/player/shop/buy",
                   [p](int64_t id, const BuyShopItem& b, const auto& keep) {
                       return p->buyShopItem(id, b, keep);
                   }));
    router.add("GET", "/api/player/friends",
               authed<GetFriendsResponse>(accounts, [p](int64_t id, const HttpRequest& request,
                                                        const PathParams&) {
                   // ?page=N (from 0) reads further pages of a list longer than one reply.
                   const std::string page = request.queryValue("page");
                   int number = 0;
                   // The whole text must be a number: "12a" stops early, "99999999999" overflows,
                   // "+1" does not parse, and "-1" parses but is refused as negative. An empty
                   // "?page=" reads page 0, like no page at all.
                   if (!page.empty()) {
                       auto [end, ec] =
                           std::from_chars(page.data(), page.data() + page.size(), number);
                       if (ec != std::errc() || end != page.data() + page.size() || number < 0) {
                           GetFriendsResponse r;
                           r.status = 400;
                           r.message = "Bad request: page must be a whole number from 0";
                           return reply(r);
                       }
                   }
                   return replyWithoutPurses(p->friends(id, number), "friends");
               }));
    router.add("GET", "/api/player/ranking",
               authed<GetRankingResponse>(accounts,
                                          [p](int64_t id, const HttpRequest&, const PathParams&) {
                                              return replyWithoutPurses(p->ranking(id), "players");
                                          }));
    router.add("POST", "/api/player/game/started",
               payingWithBody<GameStartedData, GameStartedResponse>(
                   accounts, replies, "POST /api/player/game/started",
                   [p](int64_t id, const GameStartedData& b, const auto& keep) {
                       return p->startBotMatch(id, b, keep);
                   }));
    // A result with no winStatus is refused and not settled as the default outcome. A repeat under
    // the same key gets the first reply, and endBotMatch does not run again.
    router.add("POST", "/api/player/game/ended",
               payingWithBody<GameResultData, MatchFinishedResponse>(
                   accounts, replies, "POST /api/player/game/ended",
                   [p](int64_t id, const GameResultData& b, const auto& keep) {
                       return p->endBotMatch(id, b, keep);
                   }));
}

}  // namespace server
