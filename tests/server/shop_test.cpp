// The shop catalogue, the free gold (by time and by video) and purchases paid in gems.

#include <gtest/gtest.h>

#include <limits>

#include "server/store/store_records.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

constexpr int64_t kHourMs = 3600LL * 1000;

// Each test gets a new fixture, hence its own server and a fresh account. The server is declared
// before the token because members are initialized in that order and registering needs it running.
struct Shop : ::testing::Test {
    TestServer server;
    std::string token = server.registerPlayer("ann");

    game::ShopResponse catalogue() {
        return as<game::ShopResponse>(server.get("/api/player/shop", token));
    }
    Reply buy(const std::string& id, bool withAds = false) {
        return server.post("/api/player/shop/buy", json(game::BuyShopItem{id, withAds}), token);
    }
};

TEST_F(Shop, EverySectionIsFilledAndTheFirstGoldIsTheFreeGold) {
    Reply reply = server.get("/api/player/shop", token);
    auto shop = as<game::ShopResponse>(reply);
    ASSERT_EQ(shop.status, 200);
    EXPECT_FALSE(shop.specialItems.empty());
    EXPECT_FALSE(shop.gems.empty());
    EXPECT_FALSE(shop.golds.empty());
    EXPECT_FALSE(shop.heros.empty());
    EXPECT_FALSE(shop.maxHeros.empty());
    EXPECT_FALSE(shop.packs.empty());
    const auto& special = shop.specialItems[0];
    EXPECT_EQ(special.value, "ninja");
    ASSERT_FALSE(special.extraItems.empty());
    EXPECT_GT(special.countDownTimestamp, 0);
    // The day, hour and minute parts drop the leftover seconds, so the total is rounded down to a
    // minute too. For 93784 seconds the parts are 1, 2 and 3, and both sides give 93780.
    EXPECT_EQ(
        special.countDownDay * 86400 + special.countDownHour * 3600 + special.countDownMinute * 60,
        special.countDownTimestamp / 60 * 60);
    EXPECT_TRUE(shop.golds[0].isAvailable);
    // An item that can be taken now reports -1 instead of a number of seconds to wait.
    EXPECT_EQ(shop.golds[0].expireTime, -1);
    EXPECT_EQ(shop.golds[0].cost, 0.0f);
}

TEST_F(Shop, FreeGoldComesBackAfterFourHours) {
    const std::string freeId = catalogue().golds[0].id;
    Reply taken = buy(freeId);
    ASSERT_EQ(taken.status(), 200) << taken.body;
    // A new account starts with 250 coins and the free gold adds 100.
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(taken).player.coin, 350);

    auto locked = catalogue().golds[0];
    EXPECT_FALSE(locked.isAvailable);
    // The wait is in seconds, while the test clock is moved in milliseconds. The margin of 5
    // absorbs real time passing between the requests.
    EXPECT_NEAR(locked.expireTime, 4 * 3600, 5);
    EXPECT_EQ(buy(freeId).status(), 429);

    server.advance(3 * kHourMs);
    EXPECT_NEAR(catalogue().golds[0].expireTime, 3600, 5);
    // The fourth hour completes the wait that began at the purchase; the refused attempt in
    // between did not restart it.
    server.advance(kHourMs);
    EXPECT_TRUE(catalogue().golds[0].isAvailable);
    EXPECT_EQ(buy(freeId).status(), 200);
    // 250 at the start plus two takings of 100; the refused one paid nothing.
    EXPECT_EQ(server.profile(token).coin, 450);
}

TEST_F(Shop, FreeGoldByVideoAFewTimesADayAndOnlyForTheFreeGold) {
    const std::string freeId = catalogue().golds[0].id;
    ASSERT_EQ(buy(freeId).status(), 200);  // the timed one does not block the videos
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(buy(freeId, true).status(), 200) << i;
    // The sixth video within the day is over the limit of five.
    EXPECT_EQ(buy(freeId, true).status(), 429);
    // Six payments of 100: one timed and five by video, which makes 850.
    EXPECT_EQ(server.profile(token).coin, 250 + 6 * 100);
    server.advance(24 * kHourMs);
    EXPECT_EQ(buy(freeId, true).status(), 200);
    // Gold that is sold for gems cannot be had by watching a video.
    EXPECT_EQ(buy(catalogue().golds[1].id, true).status(), 400);
}

// A server clock that jumps never makes a timer longer than its rule: the free gold's four
// hours count from now once the clock stands before the taking (turned back a day, or set
// right after running a year ahead), and the video gold's day leaves out what the clock has
// not reached.
TEST_F(Shop, AfterAClockJumpNoTimerRunsLongerThanItsRule) {
    struct Jump {
        const char* what;
        int64_t aheadWhenTaken, thenMoved;
    };
    constexpr int64_t kDayMs = 24 * kHourMs;
    for (const Jump& jump : {Jump{"back a day", 0, -kDayMs},
                             Jump{"a year ahead, then set right", 365 * kDayMs, -365 * kDayMs}}) {
        SCOPED_TRACE(jump.what);
        server.advance(jump.aheadWhenTaken);
        // A login made while the clock is ahead (the first would have run out by then).
        token = server.registerPlayer(jump.aheadWhenTaken ? "ahead" : "back");
        const std::string freeId = catalogue().golds[0].id;
        ASSERT_EQ(buy(freeId).status(), 200);
        server.advance(jump.thenMoved);
        auto locked = catalogue().golds[0];
        EXPECT_FALSE(locked.isAvailable);
        EXPECT_LE(locked.expireTime, 4 * 3600);
        EXPECT_EQ(buy(freeId).status(), 429);
        server.advance(2 * kHourMs);
        EXPECT_LE(catalogue().golds[0].expireTime, 2 * 3600);
        server.advance(2 * kHourMs);
        EXPECT_TRUE(catalogue().golds[0].isAvailable);
        EXPECT_EQ(buy(freeId).status(), 200);
    }

    const std::string freeId = catalogue().golds[0].id;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(buy(freeId, true).status(), 200) << i;
    EXPECT_EQ(buy(freeId, true).status(), 429);
    server.advance(-kDayMs);
    EXPECT_EQ(buy(freeId, true).status(), 200);
}

TEST_F(Shop, GoldHeroesAndMaximumUpgradesArePaidInGems) {
    auto shop = catalogue();
    const auto& gold = shop.golds[1];
    // One gem short of the price, to pin the boundary. The cost is a float in the catalogue, while
    // gems are whole numbers.
    server.editAccount("ann", [&](AccountRow& a) { a.gem = static_cast<int>(gold.cost) - 1; });
    EXPECT_EQ(buy(gold.id).status(), 403);
    server.editAccount("ann", [](AccountRow& a) { a.gem = 1000; });

    Reply bought = buy(gold.id);
    ASSERT_EQ(bought.status(), 200);
    game::Player p = as<game::GeneralResponseWithPlayer>(bought).player;
    EXPECT_EQ(p.coin, 250 + gold.amount);
    EXPECT_EQ(p.gem, 1000 - static_cast<int>(gold.cost));

    // A hero item sells the hero whatever the level; then it is no longer offered.
    const auto& heroItem = shop.heros.back();
    ASSERT_EQ(buy(heroItem.id).status(), 200);
    // The hero is already owned, so this is a conflict and not a question of gems.
    EXPECT_EQ(buy(heroItem.id).status(), 409);
    auto after = catalogue();
    EXPECT_FALSE(after.heros.back().isAvailable);

    // The maximum upgrade needs the hero owned, then takes it to its top level once.
    std::string maxId;
    // Finds the upgrade by hero name, since its item id differs from the hero's. If none matched,
    // maxId would stay empty and the purchase below would fail with 404.
    for (const auto& item : after.maxHeros) {
        if (item.name == heroItem.name) {
            EXPECT_TRUE(item.isAvailable);
            maxId = item.id;
        }
        if (item.name == "zombie") {
            EXPECT_FALSE(item.isAvailable);
        }
    }
    ASSERT_EQ(buy(maxId).status(), 200);
    EXPECT_EQ(buy(maxId).status(), 409);
    // The purchase is checked through the hero list, which shows the level actually stored.
    auto heroes = as<game::HeroResponse>(server.get("/api/hero", token));
    for (const auto& h : heroes.heros) {
        if (h.name == heroItem.name) {
            EXPECT_EQ(h.playerLevel, h.maxUpgrade);
        }
    }
    EXPECT_EQ(buy("max-zombie").status(), 403);
}

TEST_F(Shop, StorePurchasesChangeNothingAndUnknownItemsAreRefused) {
    auto shop = catalogue();
    game::Player before = server.profile(token);
    // These kinds are not sold through this route, so one of each is refused and the profile
    // comparison at the end proves that nothing was granted.
    for (const std::string& id : {shop.gems[0].id, shop.packs[0].id, shop.specialItems[0].id}) {
        EXPECT_EQ(buy(id).status(), 403) << id;
    }
    EXPECT_EQ(buy("no-such-item").status(), 404);
    EXPECT_EQ(buy("").status(), 404);
    EXPECT_EQ(server.profile(token), before);
}

}  // namespace
}  // namespace server::testing

namespace server::testing {
namespace {

// A ledger never wraps: balances past 32 bits are stored and read back whole, and gains at
// the very end of the 64-bit range stop there (a purchase, a bot win, a reward's experience).
TEST_F(Shop, AmountsPast32BitsAreKeptWholeAndGainsStopAtTheEndOfTheRange) {
    constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
    server.editAccount("ann", [](AccountRow& a) {
        a.coin = 5'000'000'000LL;
        a.gem = 3'000'000'000LL;
        a.xp = 4'000'000'000LL;
        a.level = 20'000;
    });
    game::Player read = server.profile(token);
    EXPECT_EQ(read.coin, 5'000'000'000LL);
    EXPECT_EQ(read.gem, 3'000'000'000LL);
    EXPECT_EQ(read.xp, 4'000'000'000LL);

    server.editAccount("ann", [&](AccountRow& a) { a.coin = kTop - 50; });
    auto bought = as<game::GeneralResponseWithPlayer>(buy("gold-free"));
    ASSERT_EQ(bought.status, 200) << bought.message;
    EXPECT_EQ(bought.player.coin, kTop);
    auto gold = as<game::GeneralResponseWithPlayer>(buy("gold-500"));
    ASSERT_EQ(gold.status, 200) << gold.message;
    EXPECT_EQ(gold.player.coin, kTop);
    EXPECT_EQ(gold.player.gem, 3'000'000'000LL - 10);

    server.editAccount("ann", [&](AccountRow& a) {
        a.coin = kTop - 10;
        a.xp = kTop - 5;
        a.level = 1;
    });
    Reply started = server.post("/api/player/game/started", json(game::GameStartedData{}), token);
    ASSERT_EQ(started.status(), 200) << started.body;
    server.advance(10000);
    auto won = as<game::MatchFinishedResponse>(server.post(
        "/api/player/game/ended",
        json(game::GameResultData{started.json()["battleId"].get<std::string>(), 1}), token));
    ASSERT_EQ(won.status, 200) << won.message;
    EXPECT_EQ(won.player.coin, kTop);
    EXPECT_GE(won.player.xp, 0);
    EXPECT_GT(won.player.level, 1);

    auto ranking = as<game::GetRankingResponse>(server.get("/api/player/ranking", token));
    EXPECT_EQ(ranking.myXp, won.player.xp);
    EXPECT_EQ(server.profile(token).coin, kTop);
}

}  // namespace
}  // namespace server::testing
