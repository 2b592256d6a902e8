// Every case starts from a fresh run's holders, also when the cases share one process.
#include <gtest/gtest.h>

#include "game/state/local_state/local_state.h"

namespace game {
namespace {

class HandOverHolders : public ::testing::Test {
protected:
    // The holders sit behind static accessors and outlive the fixture, which gtest builds anew for
    // each test; without this reset a value written by one case would be read by the next.
    void SetUp() override { resetHandOverHolders(); }
};

TEST_F(HandOverHolders, FreshRunDefaults) {
    EXPECT_FALSE(LocalTempBattleData::BattleId());
    EXPECT_FALSE(LocalTempBattleData::Boosters());
    EXPECT_FALSE(LocalTempBattleData::Player());
    EXPECT_EQ(LocalTempBattleData::Time(), 1);
    EXPECT_FALSE(PlayerBattleStatus::IsResumeGame());
    EXPECT_FALSE(PlayerRewarsPopup::IsShown());
    // A fresh run has 0 here while ClearData leaves -1, as the next test checks, so the two states
    // are not interchangeable.
    EXPECT_EQ(PlayerRewarsPopup::NewLevel(), 0);
    EXPECT_TRUE(PlayerRewarsPopup::NewHeros().empty());
    EXPECT_TRUE(PlayerSelectedHero::IsSelected());
    EXPECT_TRUE(PlayerGameData::IsFirstTime());
    EXPECT_EQ(LocalShopTimer::TimePlayed(), 0);
    EXPECT_TRUE(LocalShopTimer::IsFirstTimeVisitShop());
}

TEST_F(HandOverHolders, ClearDataGivesEachHolderItsOwnClearedState) {
    // Stored as an int that ClearData must leave alone; the any_cast after the clear throws if the
    // content is gone or has another type.
    LocalTempBattleData::MainRoom() = 42;
    LocalTempBattleData::BattleId() = "b1";
    LocalTempBattleData::Boosters() = std::vector<std::int32_t>{0, 2};
    LocalTempBattleData::FreeBoosters() = std::vector<std::int32_t>{1};
    LocalTempBattleData::Rival() = platform::ValueMap{{"heroName", "robot"}};
    LocalTempBattleData::Time() = 17;
    LocalTempBattleData::ClearData();
    EXPECT_FALSE(LocalTempBattleData::BattleId());
    EXPECT_FALSE(LocalTempBattleData::Boosters());
    EXPECT_FALSE(LocalTempBattleData::FreeBoosters());
    EXPECT_FALSE(LocalTempBattleData::Rival());
    EXPECT_EQ(LocalTempBattleData::Time(), 1);
    EXPECT_EQ(std::any_cast<int>(LocalTempBattleData::MainRoom()), 42);

    PlayerBattleStatus::IsPlayAgain() = true;
    PlayerBattleStatus::IsMatchMakingAgain() = true;
    PlayerBattleStatus::ClearData();
    EXPECT_FALSE(PlayerBattleStatus::IsPlayAgain());
    EXPECT_FALSE(PlayerBattleStatus::IsMatchMakingAgain());

    PlayerRewarsPopup::IsShown() = true;
    PlayerRewarsPopup::ClearData();
    EXPECT_FALSE(PlayerRewarsPopup::IsShown());
    EXPECT_EQ(PlayerRewarsPopup::NewLevel(), -1);

    // True is both the fresh and the cleared value, so the flag is turned off first; otherwise a
    // ClearData that did nothing would still pass.
    PlayerSelectedHero::IsSelected() = false;
    PlayerSelectedHero::ClearData();
    EXPECT_TRUE(PlayerSelectedHero::IsSelected());
}

TEST_F(HandOverHolders, RewardsOfTwoMatchesAddUp) {
    // No ClearData runs between the rounds: the level is overwritten and the hero appended, so 4
    // with pirate and then 5 with robot ends as level 5 and both names in order of arrival.
    for (auto [level, hero] : {std::pair{4, "pirate"}, std::pair{5, "robot"}}) {
        PlayerRewarsPopup::IsShown() = true;
        PlayerRewarsPopup::NewLevel() = level;
        PlayerRewarsPopup::NewHeros().push_back(hero);
    }
    EXPECT_EQ(PlayerRewarsPopup::NewLevel(), 5);
    EXPECT_EQ(PlayerRewarsPopup::NewHeros(), (std::vector<std::string>{"pirate", "robot"}));
}

}  // namespace
}  // namespace game
