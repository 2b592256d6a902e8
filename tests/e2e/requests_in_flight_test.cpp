// Start-up and the menu screens send several requests without waiting for each other; every
// callback must get the reply to its own request.

#include "client_against_server.h"

namespace game::e2e {
namespace {

using RequestsInFlight = ClientAgainstServer;

TEST_F(RequestsInFlight, EachCallbackGetsItsOwnReply) {
    signUp("busy");
    struct Replies {
        std::vector<ProfileResponse> profiles;
        std::vector<HeroResponse> heros;
        std::vector<ShopResponse> shops;
        std::vector<GetRankingResponse> rankings;
        std::vector<std::string> errors;
    };
    auto got = std::make_shared<Replies>();
    auto onError = [got](WebApiError e) { got->errors.push_back(e.message); };
    constexpr std::size_t kRounds = 4;
    for (std::size_t i = 0; i < kRounds; ++i) {
        WebApi::get<ProfileResponse>(
            endpoints::kProfile, [got](ProfileResponse r) { got->profiles.push_back(r); }, onError);
        WebApi::get<HeroResponse>(
            endpoints::kHero, [got](HeroResponse r) { got->heros.push_back(r); }, onError);
        WebApi::get<ShopResponse>(
            endpoints::kShop, [got](ShopResponse r) { got->shops.push_back(r); }, onError);
        WebApi::get<GetRankingResponse>(
            endpoints::kRanking, [got](GetRankingResponse r) { got->rankings.push_back(r); },
            onError);
    }
    ASSERT_TRUE(runFramesUntil([&] {
        return got->errors.size() + got->profiles.size() + got->heros.size() + got->shops.size() +
                   got->rankings.size() ==
               4 * kRounds;
    }));
    EXPECT_TRUE(got->errors.empty()) << got->errors.front();
    for (const auto& r : got->profiles)
        EXPECT_EQ(r.player.username, "busy");
    for (const auto& r : got->heros)
        EXPECT_EQ(r.heros.size(), kHeroKeys.size());
    for (const auto& r : got->shops)
        EXPECT_FALSE(r.golds.empty());
    for (const auto& r : got->rankings) {
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.myRank, -1);
    }
    // Each kind came back as often as it was asked for, none read as another's record.
    EXPECT_EQ(got->profiles.size(), kRounds);
    EXPECT_EQ(got->heros.size(), kRounds);
    EXPECT_EQ(got->shops.size(), kRounds);
    EXPECT_EQ(got->rankings.size(), kRounds);
}

}  // namespace
}  // namespace game::e2e
