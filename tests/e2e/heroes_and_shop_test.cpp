// The hero list, hero page and shop against the server: what a new player may do and what
// the server refuses, each answer carrying the player as the screens store it.

#include "client_against_server.h"

namespace game::e2e {
namespace {

using HeroesAndShop = ClientAgainstServer;

Hero heroNamed(const std::vector<Hero>& heros, const std::string& name) {
    for (const auto& h : heros) {
        if (h.name == name) return h;
    }
    ADD_FAILURE() << "no hero " << name;
    return {};
}

TEST_F(HeroesAndShop, ANewPlayerIsHeldBackByLevelAndOwnership) {
    signUp("rookie");
    auto heros = accepted(get<HeroResponse>(endpoints::kHero)).heros;
    const Hero boy = heroNamed(heros, "boy");
    const Hero zombie = heroNamed(heros, "zombie");

    auto tooLow =
        refused(post<GeneralResponseWithPlayer>(endpoints::kHeroBuy, SelectHero{zombie.id}), 403);
    EXPECT_NE(tooLow.message.find("level"), std::string::npos) << tooLow.message;
    refused(post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{zombie.id}), 403);
    refused(post<GeneralResponseWithPlayer>(endpoints::kHeroBuy, SelectHero{boy.id}), 409);
    refused(post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{"no-such-hero"}),
            404);

    // Outside the tutorial an upgrade asks for a level; the tutorial's own is free and asks
    // none, once; a replayed tutorial's is answered as done and changes nothing.
    refused(post<GeneralResponseWithPlayer>(endpoints::kHeroUpgrade, UpgradeHero{boy.id, true}),
            403);
    auto upgraded = accepted(
        post<GeneralResponseWithPlayer>(endpoints::kHeroUpgrade, UpgradeHero{boy.id, false}));
    EXPECT_EQ(upgraded.player.heroLevel, 2);
    EXPECT_EQ(upgraded.player.coin, 250);
    EXPECT_EQ(heroNamed(accepted(get<HeroResponse>(endpoints::kHero)).heros, "boy").playerLevel, 2);
    auto again = accepted(
        post<GeneralResponseWithPlayer>(endpoints::kHeroUpgrade, UpgradeHero{boy.id, false}));
    EXPECT_EQ(again.player, upgraded.player);
    auto paid = refused(
        post<GeneralResponseWithPlayer>(endpoints::kHeroUpgrade, UpgradeHero{boy.id, true}), 403);
    EXPECT_NE(paid.message.find("level"), std::string::npos) << paid.message;
    EXPECT_EQ(profile(), upgraded.player);

    auto selected =
        accepted(post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{boy.id}));
    EXPECT_EQ(selected.player.heroName, "boy");
    EXPECT_EQ(selected.player.heroLevel, 2);
}

TEST_F(HeroesAndShop, FreeGoldRunsItsTimerAndGemItemsNeedGems) {
    signUp("shopper");
    auto shop = accepted(get<ShopResponse>(endpoints::kShop));
    ASSERT_FALSE(shop.golds.empty());
    const GoldItem free = shop.golds[0];
    ASSERT_TRUE(free.isAvailable);

    auto taken =
        accepted(post<GeneralResponseWithPlayer>(endpoints::kShopBuy, BuyShopItem{free.id, false}));
    EXPECT_EQ(taken.player.coin, 250 + free.amount);
    ASSERT_TRUE(LocalStorage::savePlayerData({}, taken.player));

    // Now the shop counts down to the next free gold, in seconds.
    auto later = accepted(get<ShopResponse>(endpoints::kShop));
    ASSERT_FALSE(later.golds.empty());
    EXPECT_EQ(later.golds[0].id, free.id);
    EXPECT_FALSE(later.golds[0].isAvailable);
    EXPECT_GT(later.golds[0].expireTime, 4 * 3600 - 60);
    EXPECT_LE(later.golds[0].expireTime, 4 * 3600);
    refused(post<GeneralResponseWithPlayer>(endpoints::kShopBuy, BuyShopItem{free.id, false}), 429);

    // A watched video pays the free gold again without waiting.
    auto watched =
        accepted(post<GeneralResponseWithPlayer>(endpoints::kShopBuy, BuyShopItem{free.id, true}));
    EXPECT_EQ(watched.player.coin, taken.player.coin + free.amount);

    // Items priced in more gems than a new player has.
    ASSERT_FALSE(shop.heros.empty());
    const GoldItem dearGold = shop.golds.back();
    ASSERT_GT(dearGold.cost, watched.player.gem);
    ASSERT_GT(shop.heros[0].cost, watched.player.gem);
    for (const std::string& id : {shop.heros[0].id, dearGold.id}) {
        auto poor = refused(
            post<GeneralResponseWithPlayer>(endpoints::kShopBuy, BuyShopItem{id, false}), 403);
        EXPECT_EQ(poor.message, "Not enough gems") << id;
    }
    // What the app store sells is not sold here.
    ASSERT_FALSE(shop.gems.empty());
    refused(
        post<GeneralResponseWithPlayer>(endpoints::kShopBuy, BuyShopItem{shop.gems[0].id, false}),
        403);
    EXPECT_EQ(profile(), watched.player);
}

}  // namespace
}  // namespace game::e2e
