// A bot match as the web API sees it: the battle opened with or without boosters, the result
// reported and paid, and what the next profile read shows. The server counts a battle only
// after a few seconds of play, so the players of a test play side by side where they can.

#include <algorithm>

#include "client_against_server.h"
#include "game/rules/levels.h"

namespace game::e2e {
namespace {

using BotMatchRoad = ClientAgainstServer;

// The server takes a report only after this much of a match has passed.
constexpr double kMatchSeconds = 5.5;

std::vector<std::int32_t> sorted(std::vector<std::int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(BotMatchRoad, WinLossAndDrawArePaidIntoTheNextProfile) {
    struct Side {
        std::string name;
        GameStartedData start;
        std::int32_t winStatus;
        std::int32_t xp, coin;  // earned
        int goldForBoosters;
        std::string token, battleId;
    };
    std::vector<Side> sides = {
        {"winner", {{0, 1}, {2}, false}, 1, 12, 50, 2 * 34, "", ""},
        {"loser", {{}, {}, false}, -1, 3, 10, 0, "", ""},
        {"drawer", {{3}, {}, true}, 0, 9, 30, 34, "", ""},  // hard mode pays more
    };
    for (auto& side : sides) {
        side.token = signUp(side.name);
        auto started = accepted(
            post<GameStartedResponse>(endpoints::kGameStarted, side.start, kRetryThreeTimesFast));
        EXPECT_FALSE(started.battleId.empty());
        EXPECT_FALSE(started.haveMaintenance);
        auto all = side.start.boosters;
        all.insert(all.end(), side.start.freeBoosters.begin(), side.start.freeBoosters.end());
        EXPECT_EQ(sorted(started.boosters), sorted(all)) << side.name;
        side.battleId = started.battleId;
        // Bought boosters are paid at the start; earned ones are free.
        EXPECT_EQ(profile().coin, 250 - side.goldForBoosters) << side.name;
    }

    runFramesFor(kMatchSeconds);
    for (auto& side : sides) {
        SCOPED_TRACE(side.name);
        useLogin(side.token);
        auto ended = accepted(post<MatchFinishedResponse>(
            endpoints::kGameEnded, GameResultData{side.battleId, side.winStatus},
            kRetryThreeTimes));
        EXPECT_EQ(ended.earnedXp, side.xp);
        EXPECT_EQ(ended.earnedCoin, side.coin);
        EXPECT_EQ(ended.newLevel, -1);
        EXPECT_TRUE(ended.newHeros.empty());
        EXPECT_EQ(ended.player.xp, 20 + side.xp);
        EXPECT_EQ(ended.player.coin, 250 - side.goldForBoosters + side.coin);
        ASSERT_TRUE(LocalStorage::savePlayerData({}, ended.player));

        // The same battle is paid once, however often it is reported: a repeat (a retry whose
        // reply was lost) gets the same rewards again without a second payment, and another
        // result for it is refused.
        auto repeated = accepted(post<MatchFinishedResponse>(
            endpoints::kGameEnded, GameResultData{side.battleId, side.winStatus}));
        EXPECT_EQ(repeated.earnedXp, side.xp);
        EXPECT_EQ(repeated.earnedCoin, side.coin);
        EXPECT_EQ(repeated.player, ended.player);
        refused(
            post<MatchFinishedResponse>(
                endpoints::kGameEnded, GameResultData{side.battleId, side.winStatus == 1 ? -1 : 1}),
            409);

        Player next = profile();
        EXPECT_EQ(next, LocalStorage::readPlayerData()->player);
        EXPECT_EQ(next.totalVictory, side.winStatus == 1 ? 1 : 0);
        EXPECT_EQ(next.totalDefeat, side.winStatus == -1 ? 1 : 0);
        EXPECT_EQ(next.totalDraw, side.winStatus == 0 ? 1 : 0);
    }
}

TEST_F(BotMatchRoad, ALevelUpNamesTheNewHeroWhichCanThenBeBoughtAndSelected) {
    signUp("climber");
    // Two bought boosters in the first match leave too little gold for the zombie later.
    auto first = accepted(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{0, 1}, {}, false}));
    runFramesFor(kMatchSeconds);
    auto won = accepted(
        post<MatchFinishedResponse>(endpoints::kGameEnded, GameResultData{first.battleId, 1}));
    EXPECT_EQ(won.newLevel, -1);

    auto second = accepted(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{}, {}, false}));
    EXPECT_TRUE(second.boosters.empty());
    EXPECT_NE(second.battleId, first.battleId);
    // A report the moment the battle opened is no match played.
    refused(post<MatchFinishedResponse>(endpoints::kGameEnded, GameResultData{second.battleId, 1}),
            400);
    runFramesFor(kMatchSeconds);
    auto levelled = accepted(
        post<MatchFinishedResponse>(endpoints::kGameEnded, GameResultData{second.battleId, 1}));
    EXPECT_EQ(levelled.newLevel, 2);
    EXPECT_EQ(levelled.newHeros, std::vector<std::string>{"zombie"});
    EXPECT_EQ(levelled.player.level, 2);
    EXPECT_EQ(levelled.player.xp, 20 + 12 + 12 - rules::levelFullXp(1));
    EXPECT_EQ(levelled.player.coin, 250 - 68 + 50 + 50);
    EXPECT_EQ(profile(), levelled.player);

    auto heros = accepted(get<HeroResponse>(endpoints::kHero)).heros;
    ASSERT_GE(heros.size(), 2u);
    const Hero zombie = heros[1];
    ASSERT_EQ(zombie.name, "zombie");
    ASSERT_EQ(zombie.levelRequired, 2);
    ASSERT_GT(zombie.costAmount, levelled.player.coin);
    auto poor =
        refused(post<GeneralResponseWithPlayer>(endpoints::kHeroBuy, SelectHero{zombie.id}), 403);
    EXPECT_EQ(poor.message, "Not enough gold");

    // The free gold makes up the difference.
    auto shop = accepted(get<ShopResponse>(endpoints::kShop));
    ASSERT_FALSE(shop.golds.empty());
    auto gift = accepted(
        post<GeneralResponseWithPlayer>(endpoints::kShopBuy, BuyShopItem{shop.golds[0].id, false}));
    EXPECT_EQ(gift.player.coin, levelled.player.coin + shop.golds[0].amount);

    auto bought =
        accepted(post<GeneralResponseWithPlayer>(endpoints::kHeroBuy, SelectHero{zombie.id}));
    EXPECT_EQ(bought.player.coin, gift.player.coin - zombie.costAmount);
    EXPECT_EQ(bought.player.unlockedHeros, (std::vector<std::string>{"boy", "zombie"}));
    EXPECT_EQ(bought.player.heroName, "boy");
    EXPECT_EQ(bought.player.unlockedHerosCount, 2);
    auto selected =
        accepted(post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{zombie.id}));
    EXPECT_EQ(selected.player.heroName, "zombie");
    EXPECT_EQ(selected.player.heroLevel, 1);
    ASSERT_TRUE(LocalStorage::savePlayerData({}, selected.player));
    EXPECT_EQ(profile(), LocalStorage::readPlayerData()->player);

    // Boosters the purse cannot pay for open no battle and cost nothing.
    auto broke = refused(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{0, 1, 2}, {}, false}),
        403);
    EXPECT_TRUE(broke.battleId.empty());
    EXPECT_EQ(profile().coin, selected.player.coin);
}

}  // namespace
}  // namespace game::e2e
