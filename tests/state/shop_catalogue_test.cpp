// The countdown anchor: every store of the catalogue records the wall clock, and the countdowns
// it carries are measured from there, however the frames ran. Each test runs in a process of
// its own or one after another: each starts from a fresh run's holders.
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
    r.freeGoldVideosLeft = 3;
    return r;
}

// A wall clock the test moves by hand, on a fresh run's holders.
struct HandClock {
    double seconds = 1000;
    HandClock() {
        resetHandOverHolders();
        WallClock::install([this] { return seconds; });
    }
    ~HandClock() { WallClock::install({}); }
};

TEST(ShopCatalogue, StoresTheListsAndAnchorsBeforeDone) {
    testing::TempDataDir dir;
    HandClock clock;
    clock.seconds = 40;
    std::optional<double> anchorSeenInDone;
    ASSERT_TRUE(storeShopCatalogue(
        catalogue(3600), [&] { anchorSeenInDone = LocalShopTimer::CatalogueStoredAt(); }));
    EXPECT_EQ(anchorSeenInDone, 40);
    auto stored = LocalStorage::readShopData();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->golds.size(), 1u);
    EXPECT_EQ(stored->golds[0].expireTime, 3600);
    EXPECT_EQ(stored->gems.size(), 1u);
    EXPECT_EQ(stored->freeGoldVideosLeft, 3);
}

TEST(ShopCatalogue, CountdownsRunFromTheStoreAcrossRefetchesAndNeverGoBelowZero) {
    testing::TempDataDir dir;
    HandClock clock;
    clock.seconds = 100;
    storeShopCatalogue(catalogue(3600), {});
    clock.seconds = 700.5;  // ten minutes elsewhere, paused or in the background
    EXPECT_EQ(secondsLeftNow(3600), 3000);
    storeShopCatalogue(catalogue(2990), {});  // a refetch: the server's figure, a new anchor
    EXPECT_EQ(secondsLeftNow(2990), 2990);
    clock.seconds += 0.9;  // a second is gone only when it is whole
    EXPECT_EQ(secondsLeftNow(2990), 2990);
    clock.seconds = 700.5 + 2990;
    EXPECT_EQ(secondsLeftNow(2990), 0);
    clock.seconds += 50;
    EXPECT_EQ(secondsLeftNow(2990), 0);
}

TEST(ShopCatalogue, ACatalogueFromAnEarlierRunCountsFromItsFirstUse) {
    HandClock clock;
    clock.seconds = 25;
    EXPECT_EQ(secondsLeftNow(600), 600);
    clock.seconds = 85;
    EXPECT_EQ(secondsLeftNow(600), 540);
}

}  // namespace
}  // namespace game
