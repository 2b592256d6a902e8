// What the player saw is what is charged: each paying request may carry the price it showed
// (or the level an upgrade starts from). Another figure is refused with 409 and changes
// nothing; the right one, or none at all (an older game), is served as before.

#include <gtest/gtest.h>

#include "test_server.h"

namespace server::testing {
namespace {

struct Case {
    const char* name;
    const char* path;
    std::string stale;  // the body with a figure the server no longer holds
    std::string right;  // the body with the server's figure
    std::string older;  // the body of a game that sends no figure
    int coinAfter;      // the gold once the right one (and then the older one) is paid
    int gemAfter;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ExpectedPrice : public ::testing::TestWithParam<Case> {};

TEST_P(ExpectedPrice, AStaleFigureIsRefusedAndChargesNothing) {
    const Case& c = GetParam();
    TestServer server;
    const std::string token = server.registerPlayer("ann");
    server.editAccount("ann", [](AccountRow& a) {
        a.level = 12;
        a.coin = 5000;
        a.gem = 500;
    });
    auto profile = [&] {
        return as<game::ProfileResponse>(server.get("/api/player/profile", token)).player;
    };
    const game::Player before = profile();

    auto stale = as<game::GeneralResponse>(server.post(c.path, c.stale, token));
    EXPECT_EQ(stale.status, 409);
    EXPECT_FALSE(stale.message.empty());
    EXPECT_EQ(profile(), before);

    EXPECT_EQ(as<game::GeneralResponse>(server.post(c.path, c.right, token)).status, 200);
    EXPECT_EQ(as<game::GeneralResponse>(server.post(c.path, c.older, token)).status, 200);
    EXPECT_EQ(profile().coin, c.coinAfter);
    EXPECT_EQ(profile().gem, c.gemAfter);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPayingRequest, ExpectedPrice,
    ::testing::Values(
        // The boy from level 1 costs 50, then from level 2 costs 50 again.
        Case{"HeroUpgrade", "/api/hero/upgrade",
             R"({"heroId":"hero-boy","testMode":true,"fromLevel":2})",
             R"({"heroId":"hero-boy","testMode":true,"fromLevel":1})",
             R"({"heroId":"hero-boy","testMode":true})", 5000 - 50 - 50, 500},
        // The robot costs 1000 gold; the older body buys the witch (1600).
        Case{"HeroBuy", "/api/hero/buy", R"({"heroId":"hero-robot","expectedCost":900})",
             R"({"heroId":"hero-robot","expectedCost":1000})", R"({"heroId":"hero-witch"})",
             5000 - 1000 - 1600, 500},
        // 500 gold for 10 gems, twice.
        Case{"ShopBuy", "/api/player/shop/buy",
             R"({"shopItemId":"gold-500","withAds":false,"expectedCost":5})",
             R"({"shopItemId":"gold-500","withAds":false,"expectedCost":10})",
             R"({"shopItemId":"gold-500","withAds":false})", 5000 + 500 + 500, 500 - 20},
        // Two boosters at 34 each; the older start buys one.
        Case{"BoosterStart", "/api/player/game/started",
             R"({"boosters":[0,1],"freeBoosters":[],"hardMode":false,"expectedCost":60})",
             R"({"boosters":[0,1],"freeBoosters":[],"hardMode":false,"expectedCost":68})",
             R"({"boosters":[2],"freeBoosters":[],"hardMode":true})", 5000 - 68 - 34, 500}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ExpectedPrice, TheCatalogueSaysHowManyVideoRewardsAreLeftToday) {
    TestServer server;
    const std::string token = server.registerPlayer("ann");
    auto left = [&] {
        return as<game::ShopResponse>(server.get("/api/player/shop", token)).freeGoldVideosLeft;
    };
    EXPECT_EQ(left(), 5);
    for (int watched = 1; watched <= 5; ++watched) {
        EXPECT_EQ(
            as<game::GeneralResponse>(
                server.post("/api/player/shop/buy",
                            std::string(R"({"shopItemId":"gold-free","withAds":true})"), token))
                .status,
            200);
        EXPECT_EQ(left(), 5 - watched);
    }
    server.advance(24LL * 3600 * 1000 + 1000);
    EXPECT_EQ(left(), 5);
}

}  // namespace
}  // namespace server::testing
