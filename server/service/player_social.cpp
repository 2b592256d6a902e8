// The ranking, the friends list and the invitation page.

#include "server/service/player_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/state/records/hero_keys.h"
#include "server/rules/game_rules.h"
#include "server/service/credentials.h"
#include "server/service/player_changes.h"
#include "server/store/store.h"

namespace server {

using namespace player_changes;

// The leaders and the caller's own rank and xp are read in one store transaction. myRank comes
// from rankOf rather than from the loop, so it does not depend on the caller being among the 50
// rows.
game::GetRankingResponse PlayerService::ranking(int64_t playerId) {
    game::GetRankingResponse r;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        // This return leaves only the lambda; ranking then returns the refusal that has replaced
        // r.
        if (!a) return void(r = refusal<game::GetRankingResponse>(401, kLoggedOut));
        r.status = 200;
        int place = 0;
        for (const auto& row : tx.leaders(50)) {
            game::Player p = toPlayer(tx, row);
            // Places follow the order of the rows: the first gets 1, the fiftieth 50, and no two
            // rows share a place.
            p.rank = ++place;
            r.players.push_back(std::move(p));
        }
        r.myRank = tx.rankOf(playerId);
        r.myXp = a->xp;
    });
    return r;
}

game::GetFriendsResponse PlayerService::friends(int64_t playerId, int page) {
    game::GetFriendsResponse r;
    store_.read([&](StoreTx& tx) {
        if (!tx.account(playerId))
            return void(r = refusal<game::GetFriendsResponse>(401, kLoggedOut));
        r.status = 200;
        // Pages count from 0: page 2 skips two pages' worth of rows, and a negative page reads as
        // page 0.
        for (const auto& row :
             tx.friendsOf(playerId, rules::kFriendsPage, std::max(0, page) * rules::kFriendsPage))
            r.friends.push_back(toPlayer(tx, row));
    });
    return r;
}

// Lookup, checks and insertion share one write transaction, and a refusal (404, then 400, then
// 409) ends it before addFriends runs.
game::GeneralResponse PlayerService::befriend(int64_t visitorId, std::string_view referrer) {
    game::GeneralResponse r;
    store_.write([&](StoreTx& tx) {
        auto other = tx.accountByName(referrer);
        if (!other)
            return void(r = refusal<game::GeneralResponse>(404, "No player with this name"));
        // Ids are compared rather than names, so the spelling of the referrer does not matter
        // here.
        if (other->id == visitorId) {
            return void(r = refusal<game::GeneralResponse>(400, "You cannot be your own friend"));
        }
        // A full list takes nobody more.
        for (const auto& [id, who] : {std::pair{visitorId, std::string("You have")},
                                      std::pair{other->id, other->username + " has"}}) {
            if (tx.countFriends(id) >= rules::kMaxFriends) {
                return void(r = refusal<game::GeneralResponse>(
                                409, who + " as many friends as a player can have (" +
                                         std::to_string(rules::kMaxFriends) + ")"));
            }
        }
        // A pair that already exists is no error: added is false, the status is still 200 and only
        // the message differs.
        bool added = tx.addFriends(visitorId, other->id, nowMs());
        r.status = 200;
        r.message = added ? "You are now friends with " + other->username
                          : "You are already friends with " + other->username;
    });
    return r;
}

}  // namespace server
