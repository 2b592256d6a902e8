// The shop against the real quorvi-server: gold for gems, heroes and maximum upgrades, the free
// gold by its timer and by video, refusals and a server that is gone. The database is changed
// directly, the server stopped meanwhile, where a test needs gems or time that a new account
// does not have.
#include <SQLiteCpp/SQLiteCpp.h>

#include <ctime>

#include "engine/animator.h"
#include "game/screens/shop/shop_controller.h"
#include "platform/store/store_purchase.h"
#include "shop_fixture.h"
#include "tests/e2e/client_against_server.h"

namespace game::testing {
namespace {

[[maybe_unused]] const bool kShopSetup =
    (engine::Harness::setDefaultSetup(registerShopForTests), true);

class ShopAgainstServer : public e2e::ClientAgainstServer {
protected:
    // A new account with its profile and catalogue stored as start-up stores them.
    void openShopAs(const std::string& name) {
        name_ = name;
        signUp(name);
        LocalStorage::savePlayerData({}, profile());
        restoreCatalogue();
        ASSERT_TRUE(game_.open("Shop"));
    }
    void restoreCatalogue() {
        storeShopCatalogue(accepted(get<ShopResponse>(endpoints::kShop)), {});
    }
    // The running server holds its database alone, so the change is made as an operator
    // would make it: with the server stopped, started again on the same port afterwards.
    void sql(const std::string& statement) {
        server_.stop();
        {
            SQLite::Database db(server_.databasePath().string(), SQLite::OPEN_READWRITE);
            db.exec(statement);
        }
        ASSERT_TRUE(server_.start()) << server_.firstLine();
    }
    void setGems(int gems) {
        sql("UPDATE accounts SET gem = " + std::to_string(gems) + " WHERE username = '" + name_ +
            "'");
    }
    // Runs until the screen has been built again (a fresh layout shows "tint" again).
    bool rebuilt(const std::function<void()>& action) {
        game_.object("tint")->setActive(false);
        action();
        return runFramesUntil([&] { return game_.exists("tint") && game_.active("tint"); });
    }
    bool buyFromPopup(const char* box, const char* popup = "popUpObj") {
        if (!tap(game_, box)) return false;
        game_.runSeconds(0.4);
        return game_.press(std::string(popup) + "/Frame/buyBtn");
    }
    std::string warning() {
        runFramesUntil([&] { return game_.active("warningPopup"); }, 10);
        return game_.active("warningPopup") ? game_.text("warningPopup/Frame/message") : "";
    }
    Player stored() { return LocalStorage::readPlayerData().value_or(LocalPlayerData{}).player; }

    std::string name_;
    ShopVideo video_{game_.engine()};
};

TEST_F(ShopAgainstServer, GoldForGemsRebuildsTheScreenAndARefusalStoresNothing) {
    openShopAs("goldbuyer");
    EXPECT_EQ(game_.text("coinAmount"), "250");
    ASSERT_TRUE(rebuilt([&] {
        ASSERT_TRUE(buyFromPopup("goldBox1"));
        EXPECT_FALSE(game_.interactable("popUpObj/Frame/buyBtn"));  // no second payment
    }));
    EXPECT_EQ(game_.text("coinAmount"), "750");
    EXPECT_EQ(game_.text("gemAmount"), "0");
    EXPECT_EQ(stored().coin, 750);
    EXPECT_TRUE(game_.interactable("backBtn"));

    ASSERT_TRUE(buyFromPopup("goldBox2"));
    EXPECT_EQ(warning(), "Not enough gems");
    EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Ooops!");
    EXPECT_TRUE(game_.interactable("popUpObj/Frame/buyBtn"));
    EXPECT_EQ(stored().coin, 750);
    EXPECT_EQ(stored().gem, 0);
}

TEST_F(ShopAgainstServer, MaximumUpgradeBuysForTheLastPopupOpenedAndRefreshesTheHeroList) {
    openShopAs("upgrader");
    setGems(500);
    ASSERT_TRUE(rebuilt([&] { ASSERT_TRUE(buyFromPopup("heroBox0")); }));  // zombie, 30 gems
    ASSERT_TRUE(tap(game_, "maxHeroBox0"));                                // boy
    game_.runSeconds(0.4);
    ASSERT_TRUE(game_.press("popUpHeroMaxObj/Frame/cancelBtn"));
    ASSERT_TRUE(rebuilt([&] { ASSERT_TRUE(buyFromPopup("maxHeroBox1", "popUpHeroMaxObj")); }));

    EXPECT_EQ(profile().gem, 500 - 30 - 50);
    ASSERT_TRUE(runFramesUntil([&] {
        auto h = LocalStorage::readHerosData();
        return h && h->heros.size() == 7;
    }));
    const auto stored = LocalStorage::readHerosData();
    for (const Hero& h : stored->heros) {
        if (h.name == "zombie") {
            EXPECT_EQ(h.playerLevel, 10);
        }
        if (h.name == "boy") {
            EXPECT_EQ(h.playerLevel, 1);
        }
    }
    EXPECT_FALSE(game_.interactable("maxHeroBox1"));  // fully upgraded now
}

TEST_F(ShopAgainstServer, FreeGoldIsTakenThenCountsDownAndUnlocksWhenTheServerHasItReady) {
    openShopAs("freegold");
    ASSERT_TRUE(game_.interactable("freeGoldBox"));
    ASSERT_TRUE(rebuilt([&] { ASSERT_TRUE(tap(game_, "freeGoldBox")); }));
    EXPECT_EQ(game_.text("coinAmount"), "350");
    EXPECT_TRUE(game_.active("goldBoxLockedImg"));
    EXPECT_FALSE(game_.interactable("freeGoldBox"));
    const std::string shown = game_.text("coinTimerTxt");
    // The reply and the frames after it take a moment of their own on a busy machine.
    EXPECT_TRUE(shown == "04 : 00 : 00" || shown.rfind("03 : 59 : 5", 0) == 0) << shown;

    // Two seconds before the server has it ready again, as the stored catalogue says.
    sql("UPDATE accounts SET free_gold_taken_at = " +
        std::to_string(std::time(nullptr) - 4 * 3600 + 2) + " WHERE username = 'freegold'");
    restoreCatalogue();
    ASSERT_TRUE(game_.open("Shop"));
    EXPECT_FALSE(game_.interactable("freeGoldBox"));
    ASSERT_TRUE(runFramesUntil([&] { return game_.interactable("freeGoldBox"); }, 20));
    EXPECT_FALSE(game_.active("goldBoxLockedImg"));
    EXPECT_TRUE(game_.find<engine::Animator>("freeGoldShimmer")->getBool("ready"));
}

TEST_F(ShopAgainstServer, VideoGrantsGoldOnlyWhenWatchedToTheEndAndFiveTimesADay) {
    openShopAs("watcher");
    game_.runSeconds(1);  // the stand-in is ready a moment after it starts
    // Skipped: nothing, and the button stays off until the screen is built again.
    ASSERT_TRUE(tap(game_, "freeGoldsWatchAdsBtn"));
    game_.runSeconds(0.2);
    ASSERT_TRUE(game_.press("rewardedVideoSkipBtn"));
    game_.runSeconds(1);
    EXPECT_FALSE(game_.interactable("freeGoldsWatchAdsBtn"));
    // Another placement's video, and one that fails, grant nothing either.
    video_.service().show("extraPowerBooster");
    game_.runSeconds(1.2);
    ASSERT_TRUE(game_.press("rewardedVideoCloseBtn"));
    video_.service().show("freeGolds");
    game_.object("rewardedVideoOverlay")->destroy();
    game_.runSeconds(1);
    EXPECT_EQ(profile().coin, 250);

    for (int watched = 1; watched <= 5; ++watched) {
        ASSERT_TRUE(game_.open("Shop"));
        ASSERT_TRUE(rebuilt([&] {
            ASSERT_TRUE(tap(game_, "freeGoldsWatchAdsBtn"));
            game_.runSeconds(1.2);
            ASSERT_TRUE(game_.press("rewardedVideoCloseBtn"));
        }));
        EXPECT_EQ(game_.text("coinAmount"), std::to_string(250 + 100 * watched));
    }
    // The sixth is not offered: the catalogue says none is left today.
    EXPECT_FALSE(game_.interactable("freeGoldsWatchAdsBtn"));
    EXPECT_EQ(game_.text("freeGoldsWatchAdsBtn/videoTitle"), ShopController::kNoVideosTitle);
    tap(game_, "freeGoldsWatchAdsBtn");
    game_.runSeconds(1.2);
    EXPECT_FALSE(game_.exists("rewardedVideoCloseBtn") && game_.active("rewardedVideoCloseBtn"));
    EXPECT_EQ(stored().coin, 750);
}

// A store that sells: what a phone's billing reports after a payment.
struct SellingStore : platform::StorePurchase {
    std::vector<std::string> sold;
    void purchase(const std::string& productId, Done done) override {
        sold.push_back(productId);
        done({platform::PurchaseResult::Purchased, {}, "receipt-1"});
    }
};

TEST_F(ShopAgainstServer, AStoreSaleStoresTheProfileAndTheCatalogueAndRebuilds) {
    SellingStore store;
    platform::StorePurchase::setInstance(&store);
    openShopAs("storebuyer");
    sql("UPDATE accounts SET gem = 77 WHERE username = 'storebuyer'");  // as a receipt check would
    ASSERT_TRUE(rebuilt([&] { ASSERT_TRUE(buyFromPopup("gemBox1")); }));
    platform::StorePurchase::setInstance(nullptr);
    EXPECT_EQ(store.sold, std::vector<std::string>{"gem-550"});
    EXPECT_EQ(stored().gem, 77);
    EXPECT_EQ(game_.text("gemAmount"), "77");
}

TEST_F(ShopAgainstServer, AServerThatIsGoneShowsTheFailureAndTheBuyButtonComesBack) {
    openShopAs("offline");
    server_.stop();
    ASSERT_TRUE(buyFromPopup("goldBox1"));
    EXPECT_EQ(warning(), "Something Went Wrong, Try it later.");
    EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Ooops!");
    ASSERT_TRUE(game_.press("warningPopup/Frame/okBtn"));
    EXPECT_FALSE(game_.active("popUpObj"));
    ASSERT_TRUE(tap(game_, "goldBox1"));
    game_.runSeconds(0.4);
    EXPECT_TRUE(game_.interactable("popUpObj/Frame/buyBtn"));
}

}  // namespace
}  // namespace game::testing
