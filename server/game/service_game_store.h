#pragma once
// The game server's storage through quorvi-server's own services, so that tokens, profiles,
// prices, the free-booster limit and the level-up rules are the ones the web API uses.

#include "server/game/game_store.h"

namespace server {
class AccountService;
class PlayerService;
}  // namespace server

namespace server::online {

class ServiceGameStore : public GameStore {
public:
    ServiceGameStore(AccountService& accounts, PlayerService& players);

    std::optional<std::int64_t> accountForToken(std::string_view token) override;
    std::optional<FighterProfile> fighter(std::int64_t accountId) override;
    EntryCharge chargeEntry(std::int64_t accountId, std::string_view battleId,
                            const std::vector<int>& bought, const std::vector<int>& free,
                            bool hardMode) override;
    std::optional<std::vector<RecordedResult>> recordBattle(
        std::string_view battleId, const std::vector<BattleRecord>& records) override;
    std::vector<SettledEntry> settleLeftOpen() override;
    std::vector<SettledEntry> settleNodeLeftOpen(std::string_view node) override;
    std::vector<CancelledBattle> takeCancelled(std::int64_t accountId) override;
    void keepResult(std::int64_t accountId, std::string_view battleId,
                    std::string_view frame) override;

private:
    AccountService& accounts_;
    PlayerService& players_;
};

}  // namespace server::online
