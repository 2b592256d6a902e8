// A purchase paid with the player's gold or gems and answered with the new profile (hero buy
// and upgrade, shop buy), from the press to the truth, the same way on every screen:
//
//  1. WebApi::pay sends it, and sends it again with the same Idempotency-Key while its outcome
//     is unknown (the server pays a key once).
//  2. An answer with status 200 stores its profile: paid. A refusal stores the profile fetched
//     again (a refusal about gold, gems, levels or a cap means the balance on screen was not
//     the server's), and the heroes or the catalogue too when the purchase uses them; then it
//     is refused with the server's words. A 409 says that what the player saw (the price, the
//     level) is not what the server holds: the screen rebuilds itself from what was stored.
//  3. No answer at all: the server's state (the profile, and the heroes or the catalogue when
//     they tell) is fetched and stored, and `madeIn` judges it. Made: paid, as if the answer
//     had come (and the kept key is dropped, so that the next press is a new purchase). Not
//     made: refused with a sentence that says nothing was paid.
//  4. No state either: refused with a sentence that claims no failure; the key stays, so the
//     same press later is still paid once.
//
// What belongs to the account is stored whether the screen is still open or not. The handlers
// run either way: they check their screen's life themselves.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/state/records/hero.h"
#include "game/state/records/player.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"

namespace game {

// What the server holds, as fetched after a refusal or a lost reply.
struct ServerState {
    Player player;
    std::optional<std::vector<Hero>> heros;  // when the purchase asked for them
    std::optional<ShopResponse> shop;        // when the purchase asked for it
};

enum class RefusalKind {
    Refused,    // the server said no; its words
    OutOfDate,  // 409: what the player saw is not what the server holds
    Failed,     // the request did not reach the server (or was refused in plain HTTP)
    NotPaid,    // no answer, and the server's state shows nothing was paid
    NoAnswer,   // no answer and no state: the outcome is not known yet
};

struct PurchaseRefusal {
    std::string message;  // for the player
    RefusalKind kind = RefusalKind::Refused;
};

struct PurchaseHandlers {
    // The profile is stored. `fromState`: judged from the server's state, the answer was lost.
    std::function<void(const Player& player, bool fromState)> paid;
    // The stored profile (and heroes or catalogue, when asked for) are the server's again,
    // as far as it could be reached.
    std::function<void(const PurchaseRefusal& refusal)> refused;
};

struct PurchaseState {
    bool needsHeroes = false;
    bool needsShop = false;
};

inline constexpr const char* kNotPaidMessage =
    "That did not go through, and nothing was paid. Please try again.";
inline constexpr const char* kNoAnswerMessage =
    "No answer from the server yet. Try again in a moment: nothing is paid twice.";

namespace paying_detail {
using Send = std::function<void(WebApi::OnReply<GeneralResponseWithPlayer>, WebApi::OnError)>;
void run(Send send, std::function<void()> forgetKey, PurchaseState needs,
         std::function<bool(const ServerState&)> madeIn, PurchaseHandlers handlers);
}  // namespace paying_detail

// Sends `body` to `path` as above. `madeIn` tells from the server's state whether this very
// purchase was carried out (judged only when no answer came).
template <class Body>
void buyWithProfile(const std::string& path, const Body& body, PurchaseState needs,
                    std::function<bool(const ServerState&)> madeIn, PurchaseHandlers handlers) {
    paying_detail::run(
        [path, body](WebApi::OnReply<GeneralResponseWithPlayer> onReply, WebApi::OnError onError) {
            WebApi::pay<GeneralResponseWithPlayer>(path, body, std::move(onReply),
                                                   std::move(onError));
        },
        [path, body] { WebApi::forgetKey(path, body); }, needs, std::move(madeIn),
        std::move(handlers));
}

// Fetches and stores the server's state: the profile, then the heroes and the catalogue when
// asked for. `done` gets what came back (nullopt when the profile could not be had).
void fetchServerState(PurchaseState needs, std::function<void(std::optional<ServerState>)> done);

}  // namespace game
