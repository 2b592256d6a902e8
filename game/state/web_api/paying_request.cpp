/*
 * Carries one purchase from sending to a single paid or refused call. run sends it and sorts the
 * outcome: an accepted reply is stored and reported at once, while a refusal, a lost reply or a
 * failed send first goes through fetchServerState, so that the stored data is refreshed before the
 * screen hears of it. Only after a lost reply does the fetched state decide the outcome; otherwise
 * it is fetched just for storing.
 */
#include "game/state/web_api/paying_request.h"

#include <spdlog/spdlog.h>

#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/shop_catalogue.h"

namespace game {

namespace {

// The state is fetched right after a failure: one more try each, soon.
constexpr Retry kStateRetry{1, 0.5};

// Everything a purchase needs after run has returned. The callbacks share it through a shared_ptr,
// so it lives until the last of them is released.
struct Pending {
    paying_detail::Send send;
    std::function<void()> forgetKey;
    PurchaseState needs;
    std::function<bool(const ServerState&)> madeIn;
    PurchaseHandlers handlers;
};

void refuse(const std::shared_ptr<Pending>& p, std::string message, RefusalKind kind) {
    if (p->handlers.refused) p->handlers.refused(PurchaseRefusal{std::move(message), kind});
}

void onRefusal(const std::shared_ptr<Pending>& p, const GeneralResponseWithPlayer& reply) {
    spdlog::warn("purchase refused ({}): {}", reply.status, reply.message);
    // This is the status inside the reply's JSON, not the HTTP one: a reply with 409 becomes
    // OutOfDate, one with 400 becomes Refused. HTTP error statuses arrive through the error
    // callback in run instead.
    const RefusalKind kind = reply.status == 409 ? RefusalKind::OutOfDate : RefusalKind::Refused;
    // A refusal says the balance or the offer on screen was not the server's: fetch them,
    // whether the refusal was about money or not (it costs one small request).
    PurchaseState needs = p->needs;
    // The fetched state is ignored on purpose: the refusal is already certain, so the handler gets
    // the server's words even if the fetch fails.
    fetchServerState(needs, [p, message = reply.message, kind](std::optional<ServerState>) {
        refuse(p, message, kind);
    });
}

void onLostReply(const std::shared_ptr<Pending>& p, const WebApiError& error) {
    spdlog::warn("purchase without an answer ({}); asking the server what it holds", error.detail);
    fetchServerState(p->needs, [p](std::optional<ServerState> state) {
        if (!state) {
            spdlog::warn("purchase outcome still unknown: the server's state could not be had");
            return refuse(p, kNoAnswerMessage, RefusalKind::NoAnswer);
        }
        if (p->madeIn && p->madeIn(*state)) {
            spdlog::info("purchase found carried out in the server's state");
            // Must come before the paid handler: if that handler sent the same purchase again
            // while the key was kept, the server would take it for this one.
            if (p->forgetKey) p->forgetKey();
            if (p->handlers.paid) p->handlers.paid(state->player, true);
            return;
        }
        spdlog::info("purchase not carried out, as the server's state shows");
        // forgetKey is not called here, so a key still kept is sent again with the next identical
        // press, which stays one purchase if the first request is carried out late.
        refuse(p, kNotPaidMessage, RefusalKind::NotPaid);
    });
}

}  // namespace

void paying_detail::run(Send send, std::function<void()> forgetKey, PurchaseState needs,
                        std::function<bool(const ServerState&)> madeIn, PurchaseHandlers handlers) {
    auto p = std::make_shared<Pending>(Pending{std::move(send), std::move(forgetKey), needs,
                                               std::move(madeIn), std::move(handlers)});
    p->send(
        [p](GeneralResponseWithPlayer reply) {
            if (!reply.ok()) return onRefusal(p, reply);
            // Stored before the handler runs, so a screen that reads the stored profile from it
            // sees the new balance.
            LocalStorage::savePlayerData({}, reply.player);
            if (p->handlers.paid) p->handlers.paid(reply.player, false);
        },
        [p](WebApiError error) {
            if (error.outcomeUnknown) return onLostReply(p, error);
            // Never arrived, or refused in plain HTTP: nothing was carried out.
            spdlog::warn("purchase failed: {}", error.detail);
            fetchServerState(p->needs, [p, message = error.message](std::optional<ServerState>) {
                refuse(p, message, RefusalKind::Failed);
            });
        });
}

void fetchServerState(PurchaseState needs, std::function<void(std::optional<ServerState>)> done) {
    // The steps run one after another, each started from the reply to the one before, and fill
    // this shared state. With both flags set the order is profile, heroes, shop; with needsShop
    // alone the heroes are skipped. Any failed step ends the chain with nullopt, even when the
    // profile was already fetched and stored.
    auto state = std::make_shared<ServerState>();
    auto finish =
        std::make_shared<std::function<void(std::optional<ServerState>)>>(std::move(done));
    auto fail = [finish](const std::string& what) {
        spdlog::warn("the server's state could not be had: {}", what);
        (*finish)(std::nullopt);
    };
    // Each step stores what it got before the next is asked for; a later step failing keeps
    // what came before it.
    auto shopStep = [state, finish, fail] {
        WebApi::get<ShopResponse>(
            endpoints::kShop,
            [state, finish, fail](ShopResponse reply) {
                if (!reply.ok()) return fail(reply.message);
                storeShopCatalogue(reply, {});
                state->shop = std::move(reply);
                (*finish)(*state);
            },
            [fail](WebApiError e) { fail(e.detail); }, kStateRetry);
    };
    auto heroStep = [state, finish, fail, needs, shopStep] {
        WebApi::get<HeroResponse>(
            endpoints::kHero,
            [state, finish, fail, needs, shopStep](HeroResponse reply) {
                // An empty hero list counts as a failure even with an ok status, so it never
                // overwrites the stored heroes.
                if (!reply.ok() || reply.heros.empty()) return fail(reply.message);
                LocalStorage::saveHerosData({}, reply.heros);
                state->heros = std::move(reply.heros);
                if (needs.needsShop) return shopStep();
                (*finish)(*state);
            },
            [fail](WebApiError e) { fail(e.detail); }, kStateRetry);
    };
    WebApi::get<ProfileResponse>(
        endpoints::kProfile,
        [state, finish, fail, needs, heroStep, shopStep](ProfileResponse reply) {
            if (!reply.ok()) return fail(reply.message);
            // Saving has to precede the move on the next line, which leaves reply.player without
            // its contents.
            LocalStorage::savePlayerData({}, reply.player);
            state->player = std::move(reply.player);
            if (needs.needsHeroes) return heroStep();
            if (needs.needsShop) return shopStep();
            (*finish)(*state);
        },
        [fail](WebApiError e) { fail(e.detail); }, kStateRetry);
}

}  // namespace game
