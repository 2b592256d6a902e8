#pragma once
// The meta game on top of the store: profile, heroes, shop, bot matches, ranking, friends and
// the version check, answered as the web API's reply records. The game server uses the
// second group of operations (selected hero, online entry fee, online results).
// Every change to a player happens in one write transaction that re-reads the row first, so
// concurrent calls for the same player never lose an update.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "server/service/clock.h"

namespace server {

class Store;
class StoreTx;
struct AccountRow;

// Called inside the transaction of a paying request's change, with the request's reply, right
// before the commit: what it writes commits with the change or not at all. The web API keeps
// the reply for repeats of the request's Idempotency-Key this way, so that no crash can leave
// a change without the reply that a repeat must get (or the reply without its change).
template <class Reply>
using KeepReply = std::function<void(StoreTx&, const Reply&)>;

class PlayerService {
public:
    struct Options {
        bool maintenance = false;
        std::string minVersion;  // empty: every version may play
        // The game server node whose online battles this service opens ("" for one server).
        std::string node;
    };

    PlayerService(Store& store, Clock clock, Options options);

    game::ProfileResponse profile(int64_t playerId);
    game::ProfileResponse profileByName(std::string_view username);
    game::HeroResponse heroes(int64_t playerId);
    game::GeneralResponseWithPlayer selectHero(int64_t playerId, const game::SelectHero& body);
    // The five paying requests; `keep` (when set) runs inside the transaction of their change.
    game::GeneralResponseWithPlayer buyHero(
        int64_t playerId, const game::BuyHero& body,
        const KeepReply<game::GeneralResponseWithPlayer>& keep = {});
    game::GeneralResponseWithPlayer upgradeHero(
        int64_t playerId, const game::UpgradeHero& body,
        const KeepReply<game::GeneralResponseWithPlayer>& keep = {});
    game::ShopResponse shop(int64_t playerId);
    game::GeneralResponseWithPlayer buyShopItem(
        int64_t playerId, const game::BuyShopItem& body,
        const KeepReply<game::GeneralResponseWithPlayer>& keep = {});
    game::GameStartedResponse startBotMatch(int64_t playerId, const game::GameStartedData& body,
                                            const KeepReply<game::GameStartedResponse>& keep = {});
    game::MatchFinishedResponse endBotMatch(
        int64_t playerId, const game::GameResultData& body,
        const KeepReply<game::MatchFinishedResponse>& keep = {});
    game::GetRankingResponse ranking(int64_t playerId);
    // One page of the player's friends (rules::kFriendsPage, the most recent first), 0 first.
    game::GetFriendsResponse friends(int64_t playerId, int page = 0);
    game::VersionCheckResponse versionCheck(const game::VersionCheckBody& body);
    // The invitation page: `visitorId` becomes the friend of the player named `referrer`.
    game::GeneralResponse befriend(int64_t visitorId, std::string_view referrer);

    bool maintenance() const { return options_.maintenance; }
    const std::string& node() const { return options_.node; }

    // --- For the game server ---------------------------------------------------------------
    struct SelectedHero {
        game::Player player;
        game::Hero hero;      // with playerLevel = the player's upgrade level of it
        float strength = 0;   // at that level
        double pullStep = 0;  // rope step per tap
    };
    std::optional<SelectedHero> selectedHero(int64_t playerId);

    // Charges the online entry fee and the bought boosters, grants free boosters within the
    // hourly limit, and opens the player's row of the battle, in one transaction. The same
    // charge asked again for the same battle answers what it charged and charges nothing.
    // status 200, or 400 (bad boosters), 403 (not enough gold), 503 (maintenance).
    struct OnlineEntry {
        int status = 0;
        std::string message;
        std::vector<int> boosters;  // bought and granted, for the match
        game::Player player;        // after the charge
    };
    OnlineEntry chargeOnlineEntry(int64_t playerId, std::string_view battleId,
                                  const std::vector<int>& boosters,
                                  const std::vector<int>& freeBoosters, bool hardMode);

    // One player's result of an online battle. The game server decides the amounts.
    struct OnlineResult {
        int64_t playerId = 0;
        int winStatus = 0;  // 1 won, 0 draw, -1 lost
        int coin = 0;
        int xp = 0;
        int gem = 0;
        double secondsPlayed = 0;
    };
    struct OnlineOutcome {
        int64_t playerId = 0;
        bool paid = false;  // false when this battle had already paid this player
        game::Player player;
        int newLevel = -1;
        std::vector<std::string> newHeros;
    };
    // All results in one transaction; a player already paid for this battle is skipped.
    std::vector<OnlineOutcome> recordOnlineResults(std::string_view battleId,
                                                   const std::vector<OnlineResult>& results);

    // A battle row settled without a result: what its player got back.
    struct SettledBattle {
        std::string battleId;
        int64_t playerId = 0;
        int64_t refund = 0;
    };
    // Settles every online battle still open on the node (a game server that stopped without
    // finishing them: at its next start, or another node's for one that died), in one
    // transaction: each row ends abandoned, its player gets back what the entry cost (the fee
    // and the bought boosters; the fee alone for rows from before the cost was kept), earns
    // nothing, and is marked to be told. A row that ended meanwhile is left alone, so a
    // settlement run twice, or beside a result, never pays twice.
    std::vector<SettledBattle> settleOpenOnlineBattles(std::string_view node);

    // A settlement or a kept result its player has not been told of, with what the telling
    // shows.
    struct BattleNotice {
        std::string battleId;
        std::string notice;  // a kept result as the game server gave it; empty: a settlement
        int64_t refund = 0;
        game::Player player;  // as the player is now
        std::string rivalName, rivalHero;
        int rivalLevel = 0;  // 0 when the rival was the server's bot
    };
    // The player's untold settlements and kept results, marked told in the same transaction (a read
    // first, so a join with nothing to tell writes nothing).
    std::vector<BattleNotice> takeBattleNotices(int64_t playerId);
    // Keeps the result of an ended battle for a player who was away at its end, to be handed
    // over by takeBattleNotices (so that a restart does not forget it).
    void keepResultNotice(int64_t playerId, std::string_view battleId, std::string_view notice);

    // The wire form of a stored account (with its heroes read in the same transaction).
    static game::Player toPlayer(StoreTx& tx, const AccountRow& account);

private:
    int64_t nowMs() const { return clock_(); }

    Store& store_;
    Clock clock_;
    Options options_;
};

// Compares dotted versions numerically ("1.10.0" > "1.9.2"); missing parts count as 0.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace server
