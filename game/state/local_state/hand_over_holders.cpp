// The small holders live together: each is a few static values with their run-long defaults.
#include "game/state/local_state/hand_over_holders.h"

#include "game/state/local_state/local_shop_timer.h"
#include "game/state/local_state/local_temp_battle_data.h"
#include "game/state/local_state/player_battle_status.h"
#include "game/state/local_state/player_game_data.h"
#include "game/state/local_state/player_rewars_popup.h"
#include "game/state/local_state/player_selected_hero.h"

namespace game {

namespace {
struct BattleStatus {
    bool isResumeGame = false;
    bool isPlayAgain = false;
    bool isMatchMakingAgain = false;
};
BattleStatus& battleStatus() {
    static BattleStatus s;
    return s;
}

struct Rewards {
    bool isShown = false;
    std::int32_t newLevel = 0;
    std::vector<std::string> newHeros;
};
Rewards& rewards() {
    static Rewards r;
    return r;
}
}  // namespace

bool& PlayerBattleStatus::IsResumeGame() {
    return battleStatus().isResumeGame;
}
bool& PlayerBattleStatus::IsPlayAgain() {
    return battleStatus().isPlayAgain;
}
bool& PlayerBattleStatus::IsMatchMakingAgain() {
    return battleStatus().isMatchMakingAgain;
}
void PlayerBattleStatus::ClearData() {
    battleStatus() = BattleStatus{};
}

bool& PlayerRewarsPopup::IsShown() {
    return rewards().isShown;
}
std::int32_t& PlayerRewarsPopup::NewLevel() {
    return rewards().newLevel;
}
std::vector<std::string>& PlayerRewarsPopup::NewHeros() {
    return rewards().newHeros;
}
void PlayerRewarsPopup::ClearData() {
    rewards() = Rewards{false, -1, {}};
}

bool& PlayerSelectedHero::IsSelected() {
    static bool isSelected = true;
    return isSelected;
}
void PlayerSelectedHero::ClearData() {
    IsSelected() = true;
}

bool& PlayerGameData::IsFirstTime() {
    static bool isFirstTime = true;
    return isFirstTime;
}
bool& PlayerGameData::IsStartupUnfinished() {
    static bool unfinished = false;
    return unfinished;
}

std::int32_t& LocalShopTimer::TimePlayed() {
    static std::int32_t seconds = 0;
    return seconds;
}
bool& LocalShopTimer::IsFirstTimeVisitShop() {
    static bool first = true;
    return first;
}
std::optional<double>& LocalShopTimer::CatalogueStoredAt() {
    static std::optional<double> storedAt;
    return storedAt;
}

void resetHandOverHolders() {
    battleStatus() = BattleStatus{};
    rewards() = Rewards{};
    PlayerSelectedHero::IsSelected() = true;
    PlayerGameData::IsFirstTime() = true;
    PlayerGameData::IsStartupUnfinished() = false;
    LocalShopTimer::TimePlayed() = 0;
    LocalShopTimer::IsFirstTimeVisitShop() = true;
    LocalShopTimer::CatalogueStoredAt().reset();
    LocalTempBattleData::ClearData();
    LocalTempBattleData::MainRoom().reset();
}

}  // namespace game
