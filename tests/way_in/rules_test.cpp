// The start-up's and the main menu's rules: loading numbers, version replies, the internet
// page, the experience bar, the booster price rule and placements.
#include <gtest/gtest.h>

#include <string>

#include "game/screens/main_menu/menu_rules.h"
#include "game/screens/startup/startup_rules.h"

namespace game {
namespace {

TEST(StartupRules, TheLoadingNumberRunsToFortyFiveThenJumpsToAHundred) {
    EXPECT_EQ(startup::loadingPercentText(0), "0%");
    EXPECT_EQ(startup::loadingPercentText(0.5f), "25%");
    // Below 0.9 the number is half the progress in percent, rounded rather than cut: 0.8999 gives
    // 44.995, which shows as 45.
    EXPECT_EQ(startup::loadingPercentText(0.8999f), "45%");
    EXPECT_EQ(startup::loadingPercentText(0.9f), "100%");
    for (float p = 0; p < 0.9f; p += 0.01f) {
        // std::stoi reads the leading digits and stops at the percent sign.
        const int shown = std::stoi(startup::loadingPercentText(p));
        EXPECT_LE(shown, 45) << p;
    }
}

TEST(StartupRules, VersionReplies) {
    using startup::VersionResult;
    struct Case {
        VersionCheckResponse reply;
        VersionResult result;
        // Null means that the reply must raise no popup at all.
        const char* title;
    } cases[] = {
        {{.status = 200}, VersionResult::Play, nullptr},
        {{.status = 200, .isFirstTime = true}, VersionResult::FirstRun, nullptr},
        // An update wins over a maintenance break: one popup, the update's.
        {{.status = 200, .haveUpdate = true, .haveMaintenance = true, .isFirstTime = true},
         VersionResult::Stop,
         "New Update Available!"},
        {{.status = 200, .haveMaintenance = true}, VersionResult::Stop, "Maintenance Break!"},
        {{.status = 429, .message = "Slow down"}, VersionResult::Stop, "Something went wrong!"},
    };
    for (const auto& c : cases) {
        const auto outcome = startup::versionOutcome(c.reply);
        EXPECT_EQ(outcome.result, c.result) << c.reply.status;
        // An ASSERT, since it leaves the test on a mismatch before the popup is dereferenced
        // below.
        ASSERT_EQ(outcome.popup.has_value(), c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(outcome.popup->title, c.title);
        }
    }
    // The table compares titles only; here the server's own words must come through as the popup's
    // message.
    EXPECT_EQ(startup::versionOutcome({.status = 429, .message = "Slow down"}).popup->message,
              "Slow down");
}

TEST(StartupRules, InternetPageAndErrorPopup) {
    // The mark counts with http here and with https in the page the scripted server serves, so
    // both schemes have to pass.
    EXPECT_TRUE(startup::pageProvesInternet(R"(<html itemtype="http://schema.org/WebPage">)"));
    EXPECT_FALSE(startup::pageProvesInternet("<html><head><title>Portal</title>"));
    EXPECT_FALSE(startup::pageProvesInternet(""));
    EXPECT_EQ(startup::errorPopup("help@example.org", "timeout").message,
              "Don't Worry just sending us a screenshot of this error to help@example.org "
              "ERROR: timeout");
}

// A level needs 40 experience times its number: 40, 80, 120. The width runs from 8 when empty to
// 105 when full, but not in one straight line: half full is 55, not the midpoint 56.5.
TEST(MenuRules, ExperienceBar) {
    struct Case {
        int level, xp;
        const char* text;
        float width;
    } cases[] = {
        {1, 0, "0/40", 8},
        {1, 20, "20/40", 55},
        {3, 120, "120/120", 105},
        // A level below 1 counts as 1; experience beyond the level or below 0 is clamped.
        {0, 20, "20/40", 55},
        {-3, 0, "0/40", 8},
        {2, 500, "500/80", 105},
        {2, -5, "-5/80", 8},
    };
    for (const auto& c : cases) {
        // The text keeps the raw experience and only the width is clamped: 500 at level 2 reads
        // 500/80 while the bar stops at 105. The floor on the level applies to both.
        EXPECT_EQ(menu::xpText(c.level, c.xp), c.text) << c.level << " " << c.xp;
        EXPECT_FLOAT_EQ(menu::xpBarWidth(c.level, c.xp), c.width) << c.level << " " << c.xp;
    }
}

TEST(MenuRules, EntryGoldAndThePriceRuleAgreeWithTheServer) {
    EXPECT_TRUE(menu::canOpenBoosterPanel(0, 20));
    EXPECT_FALSE(menu::canOpenBoosterPanel(0, 19));
    EXPECT_TRUE(menu::canOpenBoosterPanel(1, 0));
    // 54 gold is the entry fee and one booster: it buys, and 53 does not.
    menu::BoosterSelection rich(54);
    // A purchase must leave the entry fee of 20 untouched: 54 - 34 = 20 passes, while 53 - 34 = 19
    // does not.
    EXPECT_EQ(rich.buy(0), menu::BoosterSelection::Buy::Bought);
    EXPECT_EQ(rich.coin(), 20);
    EXPECT_EQ(rich.buy(1), menu::BoosterSelection::Buy::NotEnoughGold);
    // Taking a booster back returns its full 34 gold.
    rich.unbuy(0);
    EXPECT_EQ(rich.coin(), 54);
    EXPECT_TRUE(rich.boosters().empty());
    menu::BoosterSelection poor(53);
    EXPECT_EQ(poor.buy(0), menu::BoosterSelection::Buy::NotEnoughGold);
    // A purchase that fails takes no gold.
    EXPECT_EQ(poor.coin(), 53);
}

TEST(MenuRules, OneBoosterIdInOneListAtATime) {
    menu::BoosterSelection s(500);
    EXPECT_TRUE(s.earn(2));
    EXPECT_FALSE(s.earn(2));
    // With 500 gold the price is no obstacle; the id is refused because it was already earned.
    EXPECT_EQ(s.buy(2), menu::BoosterSelection::Buy::Refused);
    EXPECT_EQ(s.buy(1), menu::BoosterSelection::Buy::Bought);
    EXPECT_FALSE(s.earn(1));
    EXPECT_EQ(s.boosters(), std::vector<std::int32_t>{1});
    EXPECT_EQ(s.freeBoosters(), std::vector<std::int32_t>{2});
    // The new amount replaces the 466 left after the purchase; nothing is refunded on top.
    s.reset(480);
    EXPECT_TRUE(s.boosters().empty());
    EXPECT_TRUE(s.freeBoosters().empty());
    EXPECT_EQ(s.coin(), 480);
}

TEST(MenuRules, Placements) {
    EXPECT_EQ(menu::placementFor(0), "extraPowerBooster");
    EXPECT_EQ(menu::placementFor(30), "reverseTimeBooster");
    EXPECT_EQ(menu::placementFor(40), "freezeTimeBooster");
    // Ids without a placement of their own, between the known ones or past them, share one
    // fallback.
    EXPECT_EQ(menu::placementFor(7), "123456");
    EXPECT_EQ(menu::placementFor(50), "123456");
    EXPECT_EQ(menu::boosterOfPlacement("freezePullingBooster"), 1);
    // An unknown placement gives no value rather than 0, because 0 is itself a booster id.
    EXPECT_EQ(menu::boosterOfPlacement("freeGolds"), std::nullopt);
}

}  // namespace
}  // namespace game
