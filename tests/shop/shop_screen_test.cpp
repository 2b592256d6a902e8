// The shop built from stored catalogues: the sections, the popups, the two countdowns and the
// app-store claims through the desktop's stand-in. Purchases against the server are in
// shop_server_test.cpp.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/image.h"
#include "game/screens/shop/shop_controller.h"
#include "game/screens/shop/shop_texts.h"
#include "game/state/config/config.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/web_api/web_api.h"
#include "platform/http/http_client.h"
#include "shop_fixture.h"
#include "tests/fixtures/scripted_http_server.h"

#include <chrono>
#include <thread>

namespace game::testing {
namespace {

class ShopScreen : public ::testing::Test {
protected:
    // The screen is built from what is stored, so the catalogue has to be saved before the scene
    // opens. A second call in the same test replaces the catalogue and builds the screen again,
    // which the countdown tests use to try several offers.
    bool open(const ShopResponse& catalogue = sampleCatalogue()) {
        storeShop(catalogue);
        return game.open("Shop");
    }
    // A missing image gives an empty string, so a wrong path fails the comparison with a named
    // sprite and does not crash the test.
    std::string sprite(std::string_view name) {
        auto* image = game.find<engine::Image>(name);
        return image ? image->sprite() : "";
    }
    // Having no scene controller or no effect source counts as silence, so the answer is false in
    // those cases too.
    bool effectPlaying() {
        auto* nav = SceneController::Instance();
        return nav && nav->getEffectAudioSource() && nav->getEffectAudioSource()->isPlaying();
    }

    // The countdowns' wall clock: the harness's game time plus whatever the test adds without
    // running a frame (a pause, the background).
    double now() { return game.engine().time() + away; }
    void SetUp() override {
        WallClock::install([this] { return now(); });
    }
    void TearDown() override { WallClock::install({}); }

    TempDataDir dir;
    engine::LogCapture log;
    engine::Harness game{{.setup = registerShopForTests}};
    ShopVideo video{game.engine()};
    double away = 0;
};

TEST_F(ShopScreen, EachSectionShowsItsEntriesAndLocksWhatIsNotForSale) {
    ASSERT_TRUE(open());
    EXPECT_EQ(game.text("coinAmount"), "400");
    EXPECT_EQ(game.text("gemAmount"), "120");
    EXPECT_EQ(game.text("heroNGemHeroName"), "Ninja");
    EXPECT_EQ(game.text("heroNGemGemAmount"), "+50");
    EXPECT_EQ(game.text("heroNGemCost"), "4.99");
    EXPECT_EQ(game.text("heroNGemCountDownText"), "2d : 1h : 0m");
    EXPECT_EQ(game.text("gemBox1/amount"), "550");
    EXPECT_EQ(game.text("gemBox1/priceChip/cost"), "4.99");
    EXPECT_EQ(game.text("freeGoldBox/amount"), "100");
    EXPECT_EQ(game.text("goldBox2/amount"), "1200");
    EXPECT_EQ(game.text("goldBox2/priceChip/cost"), "20");
    EXPECT_EQ(game.text("heroBox1/name"), "Pirate");
    EXPECT_EQ(game.text("heroBox1/priceChip/cost"), "45");
    EXPECT_EQ(sprite("heroBox1/picture"), "heroes/pirate/portrait");
    EXPECT_EQ(game.text("packBox0/name"), "Starter Pack");
    EXPECT_EQ(game.text("packBox0/priceChip/cost"), "2.99");
    EXPECT_FALSE(game.active("goldBoxLockedImg"));

    // Zombie is owned: its box is locked and does not react; so are the maximum upgrades of
    // heroes not owned.
    EXPECT_TRUE(game.active("heroBox0/locked"));
    EXPECT_FALSE(game.interactable("heroBox0"));
    EXPECT_TRUE(game.active("maxHeroBox2/locked"));
    EXPECT_FALSE(game.interactable("maxHeroBox2"));
    // ... each saying why: owned wears a tick, the padlock is for what is not for sale.
    EXPECT_TRUE(game.active("heroBox0/locked/ownedMark"));
    EXPECT_FALSE(game.active("heroBox0/locked/lockIcon"));
    EXPECT_EQ(game.text("heroBox0/locked/lockReason"), "OWNED");
    EXPECT_TRUE(game.active("maxHeroBox2/locked/lockIcon"));
    EXPECT_FALSE(game.active("maxHeroBox2/locked/ownedMark"));
    EXPECT_EQ(game.text("maxHeroBox2/locked/lockReason"), "NOT OWNED");
    tap(game, "heroBox0");
    tap(game, "maxHeroBox2");
    EXPECT_FALSE(game.active("popUpObj"));
    EXPECT_FALSE(game.active("popUpHeroMaxObj"));
    EXPECT_TRUE(game.interactable("freeGoldsWatchAdsBtn"));
}

TEST_F(ShopScreen, OddCataloguesEmptySectionsExtraEntriesUnknownHeroesTwoOffers) {
    ShopResponse c = sampleCatalogue();
    c.packs.clear();
    c.gems.push_back({"gem-9000", 9000, 49.99f, true});  // four entries for three boxes
    c.heros[1].name = "dragon";
    // A copy, so renaming it leaves the first offer as it was: Ninja with 50 gems. Both offers
    // then compete for the same panel.
    SpecialItem second = c.specialItems[0];
    second.id = "special-robot";
    second.value = "robot";
    // The amount is a string in the catalogue and gets its plus sign on the screen, so "80" reads
    // +80.
    second.extraItems = {{"x", 1, "80"}};
    c.specialItems.push_back(second);
    ASSERT_TRUE(open(c));

    // No packs: their boxes stay as laid out and a tap opens nothing.
    EXPECT_EQ(game.text("packBox0/name"), "");
    // The tap is expected to succeed, unlike one on a locked box, so the popup stays closed for
    // want of an entry and not because of a lock.
    EXPECT_TRUE(tap(game, "packBox0"));
    EXPECT_FALSE(game.active("popUpObj"));
    EXPECT_TRUE(log.contains("4 gem entries for 3 boxes"));
    // The first three entries keep their boxes and the surplus one is only logged: the last box
    // shows 1200, not 9000.
    EXPECT_EQ(game.text("gemBox2/amount"), "1200");
    // An unknown hero key keeps the laid-out picture; its name is shown as it came.
    EXPECT_EQ(sprite("heroBox1/picture"), "ui/unknown_portrait");
    // The key "dragon" gets a capital first letter on the screen.
    EXPECT_EQ(game.text("heroBox1/name"), "Dragon");
    // Every offer writes the one panel: the last shows.
    EXPECT_EQ(game.text("heroNGemHeroName"), "Robot");
    EXPECT_EQ(game.text("heroNGemGemAmount"), "+80");
    EXPECT_EQ(sprite("heroNGemHeroImage"), "heroes/robot/full");
}

TEST_F(ShopScreen, PopupsShowTheirItemAndCancelKeepsNothingBound) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(tap(game, "maxHeroBox0"));
    game.runSeconds(0.4);
    ASSERT_TRUE(game.active("popUpHeroMaxObj"));
    EXPECT_EQ(game.text("popUpHeroMaxObj/Frame/Title/titleText"), "Max Upgrade Boy");
    EXPECT_EQ(game.text("popUpHeroMaxObj/Frame/levelImg/Text"), "10");
    EXPECT_EQ(game.text("popUpHeroMaxObj/Frame/buyBtn/Text"), "40");
    EXPECT_TRUE(game.active("popUpHeroMaxObj/Frame/buyBtn/itemImg"));
    ASSERT_TRUE(game.press("popUpHeroMaxObj/Frame/cancelBtn"));
    EXPECT_FALSE(game.active("popUpHeroMaxObj"));

    ASSERT_TRUE(tap(game, "gemBox2"));
    game.runSeconds(0.4);
    EXPECT_EQ(game.text("popUpObj/Frame/Title/titleText"), "1200 Gems");
    // A store item's confirmation names its price in money, beside the banknote.
    EXPECT_EQ(game.text("popUpObj/Frame/buyBtn/Text"), "9.99");
    EXPECT_TRUE(game.active("popUpObj/Frame/buyBtn/itemImg"));
    EXPECT_EQ(sprite("popUpObj/Frame/buyBtn/itemImg"), "shop/cash");
    EXPECT_EQ(sprite("popUpObj/Frame/picture"), "shop/gems_large");
    game.back();  // the Back key is the popup's cancel, and leaves the screen open
    game.runFrames(2);
    EXPECT_FALSE(game.active("popUpObj"));
    EXPECT_EQ(game.sceneName(), "Shop");
}

TEST_F(ShopScreen, StoreClaimsAreRefusedByTheStandInWithoutSoundOrReload) {
    ASSERT_TRUE(open());
    // Kept only to compare addresses at the end: a rebuilt screen would have another controller.
    // It must not be dereferenced once a purchase may have reloaded the scene.
    auto* before = game.find<ShopController>("ShopController");
    // One box from each section that sells through the popup and the app store. The hero offer
    // after the loop has its own buy button and reaches the store with no popup in between.
    for (const char* box : {"gemBox0", "packBox1"}) {
        ASSERT_TRUE(tap(game, box));
        game.runSeconds(0.4);
        ASSERT_TRUE(game.press("popUpObj/Frame/buyBtn")) << box;
        game.runFrames(2);
        ASSERT_TRUE(game.active("warningPopup")) << box;
        EXPECT_EQ(game.text("warningPopup/Frame/Title/titleText"), "Ooops!");
        EXPECT_EQ(game.text("warningPopup/Frame/message"), "not available on this device");
        EXPECT_FALSE(effectPlaying());
        ASSERT_TRUE(game.press("warningPopup/Frame/okBtn"));
        // Confirming the warning also closes the item popup beneath it, so the next box starts
        // from a bare screen.
        EXPECT_FALSE(game.active("popUpObj"));
    }
    ASSERT_TRUE(tap(game, "heroNGemBuyBtn"));
    game.runFrames(2);
    EXPECT_EQ(game.text("warningPopup/Frame/message"), "not available on this device");
    EXPECT_FALSE(effectPlaying());
    EXPECT_EQ(game.find<ShopController>("ShopController"), before);  // never rebuilt
    game.press("warningPopup/Frame/okBtn");
    // A refusal must give the offer's button back, or the player could not try again without
    // reopening the shop.
    EXPECT_TRUE(game.interactable("heroNGemBuyBtn"));
}

TEST_F(ShopScreen, OfferLocksAtItsLastSecondAndItsTextNeverGoesBelowZero) {
    ShopResponse c = sampleCatalogue();
    // The border lies at two seconds, not at zero: an offer with 2 seconds left is locked on the
    // first frame, while the one with 3 below is still open then and locks about a second later.
    c.specialItems[0].countDownTimestamp = 2;
    ASSERT_TRUE(open(c));
    game.runFrames(1);
    EXPECT_TRUE(game.active("heroNGemLocked"));
    EXPECT_FALSE(game.interactable("heroNGemBuyBtn"));
    // Runs about three seconds past the end. Without a stop at zero, rounding down would turn a
    // negative rest into minus one day and 23 hours.
    game.runSeconds(5);
    EXPECT_EQ(game.text("heroNGemCountDownText"), "0d : 0h : 0m");

    c.specialItems[0].countDownTimestamp = 3;
    ASSERT_TRUE(open(c));
    game.runFrames(1);
    EXPECT_FALSE(game.active("heroNGemLocked"));
    // Slightly more than one second, so that the step from 3 to 2 has surely been taken.
    game.runSeconds(1.05);
    EXPECT_TRUE(game.active("heroNGemLocked"));

    // The last hour pulses.
    c.specialItems[0].countDownTimestamp = 3500;
    ASSERT_TRUE(open(c));
    game.runFrames(2);
    // 3500 seconds is just under the 3600 of an hour. The test reads the flag given to the
    // animator, not the drawn pulse.
    EXPECT_TRUE(game.find<engine::Animator>("heroNGemCountDown")->getBool("lastHour"));
}

TEST_F(ShopScreen, FreeGoldCountdownRunsFromTheStoreAcrossLeavingAndComingBack) {
    ShopResponse c = sampleCatalogue();
    c.golds[0] = {"gold-free", 100, 0, false, 3600};
    ASSERT_TRUE(open(c));
    EXPECT_EQ(game.text("coinTimerTxt"), "01 : 00 : 00");
    EXPECT_TRUE(game.active("goldBoxLockedImg"));
    EXPECT_FALSE(game.interactable("freeGoldBox"));
    EXPECT_FALSE(game.find<engine::Animator>("freeGoldShimmer")->getBool("ready"));
    game.runSeconds(2.05);
    EXPECT_EQ(game.text("coinTimerTxt"), "00 : 59 : 58");

    SceneController::Instance()->loadMainScene();
    game.runUntil([&] { return game.sceneName() == "MainMenu"; });
    game.runSeconds(600);
    SceneController::Instance()->loadShopScene();
    game.runUntil([&] { return game.sceneName() == "Shop"; });
    const int left = 3600 - static_cast<int>(now() - *LocalShopTimer::CatalogueStoredAt());
    EXPECT_NEAR(left, 2998, 1);
    EXPECT_EQ(game.text("coinTimerTxt"), shop::coinTimerText(left));
}

// A pause of the process, or the phone in the background: no frames run, the wall clock moves,
// and both countdowns are where the server's are when the frames come back.
TEST_F(ShopScreen, TimeWithoutFramesCountsOnBothCountdowns) {
    ShopResponse c = sampleCatalogue();
    c.golds[0] = {"gold-free", 100, 0, false, 3600};
    c.specialItems[0].countDownTimestamp = 90;
    ASSERT_TRUE(open(c));
    game.runFrames(1);
    EXPECT_EQ(game.text("coinTimerTxt"), "01 : 00 : 00");
    EXPECT_EQ(game.text("heroNGemCountDownText"), "0d : 0h : 1m");
    EXPECT_FALSE(game.active("heroNGemLocked"));

    away += 62;  // one long frame's worth of nothing
    game.runFrames(1);
    EXPECT_EQ(game.text("coinTimerTxt"), "00 : 58 : 58");
    EXPECT_EQ(game.text("heroNGemCountDownText"), "0d : 0h : 0m");
    EXPECT_FALSE(game.active("heroNGemLocked"));  // 28 seconds left

    away += 3600;  // an hour away: the offer is over and the free gold is asked for again
    game.runFrames(1);
    EXPECT_EQ(game.text("coinTimerTxt"), "00 : 00 : 00");
    EXPECT_TRUE(game.active("heroNGemLocked"));
}

// The server's daily video rewards are used up: the card says so and plays no ad.
TEST_F(ShopScreen, NoVideoRewardLeftTodayOffersNoVideo) {
    ShopResponse c = sampleCatalogue();
    c.freeGoldVideosLeft = 0;
    ASSERT_TRUE(open(c));
    game.runSeconds(1);
    EXPECT_FALSE(game.interactable("freeGoldsWatchAdsBtn"));
    EXPECT_EQ(game.text("freeGoldsWatchAdsBtn/videoTitle"), ShopController::kNoVideosTitle);
    EXPECT_EQ(game.text("freeGoldsWatchAdsBtn/playChip/reward"), ShopController::kNoVideosLine);
    game.press("freeGoldsWatchAdsBtn");
    game.runSeconds(0.5);
    EXPECT_FALSE(game.active("rewardedVideoCloseBtn"));

    c.freeGoldVideosLeft = 2;
    ASSERT_TRUE(open(c));
    game.runSeconds(0.2);
    EXPECT_TRUE(game.interactable("freeGoldsWatchAdsBtn"));
}

TEST_F(ShopScreen, FreeGoldWithoutACountdownStaysLockedWithNoTimer) {
    ShopResponse c = sampleCatalogue();
    // A wait of -1 means there is no countdown. It must not be taken for one that has run out,
    // which would unlock the box.
    c.golds[0] = {"gold-free", 100, 0, false, -1};
    ASSERT_TRUE(open(c));
    EXPECT_TRUE(game.active("goldBoxLockedImg"));
    EXPECT_FALSE(game.active("coinTimerTxt"));
    EXPECT_FALSE(game.interactable("freeGoldBox"));
}

// Replies the real server never gives on cue: slow ones and a catalogue that fails after a sale.
class ShopWithScriptedServer : public ShopScreen {
protected:
    // The game of the base class and the scripted server both exist before this body runs, so the
    // server's address and the engine's poster can be used here. Configuration and client are
    // global, and must be in place before a test opens the shop.
    ShopWithScriptedServer() {
        Config config;
        config.mainUrl = server.baseUrl() + "/api";
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game.engine().poster()));
    }
    // Runs before any member is destroyed, so the client that uses the engine's poster is dropped
    // while the engine still exists. The default configuration keeps this server's address out of
    // later tests.
    ~ShopWithScriptedServer() override {
        WebApi::setClient(nullptr);
        Config::install(Config{});
    }
    // Replies come over a real connection, so the short sleep lets real time pass between frames:
    // up to 5000 rounds, at least five seconds. The condition is asked once more at the end, so it
    // must be repeatable and free of side effects.
    bool pump(const std::function<bool()>& condition) {
        for (int i = 0; i < 5000 && !condition(); ++i) {
            game.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }
    // Only the coins vary. The 120 gems equal the sample balance, so a changed coin amount is the
    // mark that the sale was stored.
    static std::string soldReply(int coin) {
        return R"({"status":200,"message":"Thank you","player":{"username":"shopper","coin":)" +
               std::to_string(coin) + R"(,"gem":120}})";
    }

    fixtures::ScriptedHttpServer server;
};

TEST_F(ShopWithScriptedServer, LeavingDuringAPurchaseStoresTheSaleAndTouchesNothingElse) {
    server.reply("/api/player/shop/buy", {.body = soldReply(500), .delaySeconds = 0.5});
    server.reply(
        "/api/player/shop",
        {.body = R"({"status":200,"golds":[)"
                 R"({"id":"gold-free","amount":100,"isAvailable":false,"expireTime":14400}]})"});
    ASSERT_TRUE(open());
    ASSERT_TRUE(tap(game, "freeGoldBox"));
    EXPECT_FALSE(game.interactable("freeGoldBox"));
    ASSERT_TRUE(game.press("backBtn"));
    ASSERT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 2));
    ASSERT_TRUE(pump([&] { return LocalStorage::readPlayerData()->player.coin == 500; }));
    ASSERT_TRUE(pump([&] {
        auto shop = LocalStorage::readShopData();
        return shop && !shop->golds.empty() && !shop->golds[0].isAvailable;
    }));
    game.runSeconds(3);
    EXPECT_EQ(game.sceneName(), "MainMenu");  // nothing reloaded the screen that is open now
    EXPECT_FALSE(effectPlaying());
}

TEST_F(ShopWithScriptedServer, AFailedCatalogueRefreshLeavesAUsableScreenWithTheStoredBalances) {
    server.reply("/api/player/shop/buy", {.body = soldReply(900)});
    server.reply("/api/player/shop", {.status = 500, .body = "down"});
    ASSERT_TRUE(open());
    ASSERT_TRUE(tap(game, "goldBox1"));
    game.runSeconds(0.4);
    ASSERT_TRUE(game.press("popUpObj/Frame/buyBtn"));
    // The sale closes the popup and holds Back while the catalogue is fetched; the failed
    // fetch gives Back back.
    ASSERT_TRUE(pump([&] {
        return LocalStorage::readPlayerData()->player.coin == 900 && !game.active("popUpObj") &&
               game.interactable("backBtn");
    }));
    EXPECT_EQ(game.sceneName(), "Shop");
    // The sale itself succeeded, so the failed refresh brings no warning.
    EXPECT_FALSE(game.active("warningPopup"));
    game.runSeconds(1);
    // The new balance comes from the stored sale, not from the catalogue that failed to arrive.
    EXPECT_EQ(game.text("coinAmount"), "900");
    ASSERT_TRUE(game.press("backBtn"));
    EXPECT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 2));
}

}  // namespace
}  // namespace game::testing
