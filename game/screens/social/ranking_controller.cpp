/*
 * Shows the stored balances, then fetches the ranking once and adds a row per player under the
 * controller's own object, followed by the player's own figures. The stored user name serves both
 * to pick out the player's own row and as the name shown with those figures.
 */
#include "game/screens/social/ranking_controller.h"

#include <string>

#include "engine/log.h"
#include "engine/properties.h"
#include "engine/text.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"

namespace game {

void RankingController::readProperties(const engine::Properties& p) {
    templates_.read(p);
    p.ref("myUsernameText", myUsernameText_);
    p.ref("myRankText", myRankText_);
    p.ref("myXpText", myXpText_);
}

void RankingController::start() {
    wireShopButton(*this);
    if (auto stored = LocalStorage::readPlayerData()) localPlayerData_ = *stored;
    showBalances(*this, localPlayerData_.player);

    fetchForScreen<GetRankingResponse>(*this, alive_, endpoints::kRanking,
                                       [this](const GetRankingResponse& reply) { show(reply); });
}

void RankingController::show(const GetRankingResponse& reply) {
    // An empty ranking leaves the player's own place, experience and name as the layout has them,
    // too.
    if (reply.players.empty()) return;
    const std::string& me = localPlayerData_.player.username;
    int place = 0;
    for (const Player& player : reply.players) {
        // The top fifty, whatever a server sends.
        if (++place > kTopRows) break;
        // Without a stored name no row is marked as own, even if a listed player's name were
        // empty.
        addPlayerRow(engine(), templates_, gameObject(), player,
                     {.place = place, .own = !me.empty() && player.username == me, .flag = true});
    }
    // A rank of -1 stands for having no place.
    if (myRankText_)
        myRankText_->setText(reply.myRank == -1 ? "---" : std::to_string(reply.myRank));
    if (myXpText_) myXpText_->setText(std::to_string(reply.myXp));
    if (myUsernameText_) myUsernameText_->setText(me);
}

void RankingController::onDestroy() {
    alive_.reset();
}

}  // namespace game
