// The countdown anchor: every store of the catalogue records the time played, and the
// countdowns it carries are measured from there. Each case starts from a fresh run's holders.
#include <gtest/gtest.h>

#include "game/state/local_state/local_state.h"
#include "temp_data_dir.h"

namespace game {
namespace {

ShopResponse catalogue(std::int32_t freeGoldExpire) {
    ShopResponse r;
    r.status = 200;
    r.golds.push_back({"gold-free", 100, 0, false, freeGoldExpire});
    r.gems.push_back({"gem-100", 100, 0.99f, true});
    return r;
}

class ShopCatalogue : public ::testing::Test {
protected:
    void SetUp() override { resetHandOverHolders(); }
};

TEST_F(ShopCatalogue, StoresTheListsAndAnchorsBeforeDone) {
    testing::TempDataDir dir;
    LocalShopTimer::TimePlayed() = 40;
    std::optional<std::int32_t> anchorSeenInDone;
    ASSERT_TRUE(storeShopCatalogue(
        catalogue(3600), [&] { anchorSeenInDone = LocalShopTimer::CatalogueStoredAt(); }));
    EXPECT_EQ(anchorSeenInDone, 40);
    auto stored = LocalStorage::readShopData();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->golds.size(), 1u);
    EXPECT_EQ(stored->golds[0].expireTime, 3600);
    EXPECT_EQ(stored->gems.size(), 1u);
}

TEST_F(ShopCatalogue, CountdownsRunFromTheStoreAcrossRefetchesAndNeverGoBelowZero) {
    testing::TempDataDir dir;
    LocalShopTimer::TimePlayed() = 100;
    storeShopCatalogue(catalogue(3600), {});
    LocalShopTimer::TimePlayed() = 700;  // ten minutes elsewhere before the shop opens
    EXPECT_EQ(secondsLeftNow(3600), 3000);
    storeShopCatalogue(catalogue(2990), {});  // a refetch: the server's figure, a new anchor
    EXPECT_EQ(secondsLeftNow(2990), 2990);
    LocalShopTimer::TimePlayed() = 700 + 2990;
    EXPECT_EQ(secondsLeftNow(2990), 0);
    LocalShopTimer::TimePlayed() += 50;
    EXPECT_EQ(secondsLeftNow(2990), 0);
}

TEST_F(ShopCatalogue, ACatalogueFromAnEarlierRunCountsFromItsFirstUse) {
    LocalShopTimer::TimePlayed() = 25;
    EXPECT_EQ(secondsLeftNow(600), 600);
    LocalShopTimer::TimePlayed() = 85;
    EXPECT_EQ(secondsLeftNow(600), 540);
}

}  // namespace
}  // namespace game
