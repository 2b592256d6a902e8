// The hero page: what it shows of one hero, the upgrade in its three looks, buying, selecting,
// refreshing the hero list, and the tutorial's free upgrade, against a scripted web API.
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/sprite_renderer.h"
#include "game/screens/heroes/hero_controller.h"
#include "game/state/navigation/scene_controller.h"
#include "hero_screen_fixture.h"

namespace game::testing {
namespace {

using HeroPage = HeroScreens;

// The escapes are the UTF-8 bytes of the « and » quotation marks. A hex escape runs on for as long
// as hex digits follow, so a word starting with A to F right after one would be swallowed; the U
// of UPGRADE ends it.
constexpr const char* kUpgradeSpeech =
    "You see your hero's name & it's power, let's upgrade him\n"
    "Tap on the \xC2\xABUPGRADE\xC2\xBB button to upgrade it";

// Adds the shared opening steps to the common fixture. The helpers that assert return void, as a
// fatal assertion needs, and such an assertion leaves only the helper: the test that called it
// runs on.
class HeroPageOpen : public HeroScreens {
protected:
    // Stores the profile and heroes, hands `heroKey` over and opens the page.
    void open(const Player& player, const std::vector<Hero>& heros, const std::string& heroKey,
              std::optional<TutorialFlags> tutorial = std::nullopt) {
        // Storage and the handed-over id are filled before the scene opens, because the page is
        // built from them.
        store(player, heros, tutorial);
        // An empty key hands over an empty id, not a bare "hero-", which stands for opening the
        // page without a chosen hero. "boy" becomes "hero-boy".
        HeroListController::selectedHeroId = heroKey.empty() ? "" : "hero-" + heroKey;
        ASSERT_TRUE(game.open("Character"));
        game.runFrames(2);
    }
    // The sprite tells the three looks apart: ui/button_primary when the upgrade is offered,
    // heroes_ui/button_grey when it is not, ui/button_gold when the hero is full.
    std::string upgradeLook() { return game.find<engine::Image>("upgradeBtn")->sprite(); }
    // Stops at the confirming tap without waiting for the reply, so the caller must have scripted
    // its replies before and decides itself what to wait for.
    void openUpgradeAndConfirm() {
        ASSERT_TRUE(game.press("upgradeBtn"));
        ASSERT_TRUE(shown("popUpUpgradeHeroObj"));
        ASSERT_TRUE(game.press("popUpUpgradeHeroBuyBtn"));
    }
};

TEST_F(HeroPageOpen, ShowsStrengthGainAndPriceOfTheNextUpgrade) {
    auto heros = serverHeroes();
    // A reference into the list, so the values set here reach the page through heros.
    Hero& boy = heroNamed(heros, "boy");
    boy.strength = 10;
    // At level 2 one gain is added: 10 + 2.5 = 12.5, shown as 12. The next level gives 10 + 5 =
    // 15. The difference shown is 3, taken between the two shown numbers, not the raw 2.5.
    boy.upgradeStrength = 2.5f;
    // The price of 170 below goes with type 2 at level 2; the rules test gets 50 for type 0 at the
    // same level.
    boy.type = 2;
    boy.playerLevel = 2;
    open(profile(9), heros, "boy");
    EXPECT_EQ(game.text("heroNameText"), "Boy");
    EXPECT_EQ(game.text("heroPowerText"), "Lv 2");
    EXPECT_EQ(game.text("heroStrength"), "12");
    EXPECT_EQ(game.text("popUpUpgradeHeroPowerFrom"), "2");
    EXPECT_EQ(game.text("popUpUpgradeHeroPowerTo"), "3");
    EXPECT_EQ(game.text("popUpUpgradeHeroStrFrom"), "12");
    EXPECT_EQ(game.text("popUpUpgradeHeroStrTo"), "15");
    EXPECT_EQ(game.text("popUpUpgradeHeroDiff"), "+ 3");
    EXPECT_EQ(game.text("upgradeBtn/price"), "170");
    EXPECT_EQ(game.text("popUpUpgradeHeroBuyBtn/price"), "170");
    EXPECT_EQ(upgradeLook(), "ui/button_primary");
    // The bar is full at a strength of 40 and uses the truncated 12, so it fills to 0.3; the raw
    // 12.5 would give 0.3125 and fail.
    EXPECT_NEAR(game.find<engine::Image>("strengthBarFill")->fillAmount(), 12.0f / 40, 1e-6);
    EXPECT_TRUE(shown("Canvas/InfoPanel/UIBtn/chosenImage"));
    EXPECT_EQ(game.object("Canvas/InfoPanel/UIBtn/chosenImage")->scale().x, 1.5f);
}

TEST_F(HeroPageOpen, BelowTheLevelTheUnlockBarNamesItAndTheButtonDoesNothing) {
    auto heros = serverHeroes();
    heroNamed(heros, "boy").playerLevel = 2;
    // One level short: going from hero level 2 to 3 needs player level 5.
    open(profile(4), heros, "boy");
    EXPECT_TRUE(shown("unlockBarImage"));
    EXPECT_EQ(game.text("unlockBarImage/unlockLevel"), "5");
    EXPECT_EQ(upgradeLook(), "heroes_ui/button_grey");
    EXPECT_EQ(game.text("upgradeBtn/price"), "");
    // The tap opens nothing, but it is heard, and the bar it waits for jumps.
    auto* warning = game.find<engine::AudioSource>("warningSound");
    ASSERT_NE(warning, nullptr);
    // Checked before the tap, so that the sound heard afterwards can only come from it.
    EXPECT_FALSE(warning->isPlaying());
    game.press("upgradeBtn");
    EXPECT_FALSE(shown("popUpUpgradeHeroObj"));
    EXPECT_TRUE(warning->isPlaying());
    game.runFrames(4);
    // Caught in the middle of the jump; the small margin over 1 keeps rounding from passing as
    // movement.
    EXPECT_GT(game.object("unlockBarImage")->scale().x, 1.01f);
    game.runSeconds(0.4);
    // Compared exactly: the jump has to end on the resting scale itself, or repeated taps could
    // leave the bar slightly too large.
    EXPECT_EQ(game.object("unlockBarImage")->scale().x, 1.0f);
}

TEST_F(HeroPageOpen, AtTheLevelTheUpgradeIsOffered) {
    auto heros = serverHeroes();
    heroNamed(heros, "boy").playerLevel = 2;
    // The other side of the boundary from the test above: level 5 is required, and exactly 5 is
    // enough.
    open(profile(5), heros, "boy");
    EXPECT_FALSE(shown("unlockBarImage"));
    EXPECT_EQ(game.text("upgradeBtn/price"), "50");
    EXPECT_TRUE(game.press("upgradeBtn"));
    EXPECT_TRUE(shown("popUpUpgradeHeroObj"));
    EXPECT_TRUE(shown("panelImg"));
    ASSERT_TRUE(game.press("popUpUpgradeHeroCancelBtn"));
    EXPECT_FALSE(shown("popUpUpgradeHeroObj"));
    EXPECT_FALSE(shown("panelImg"));
}

TEST_F(HeroPageOpen, AFullyUpgradedHeroShowsMaxWithoutAnUnlockLevel) {
    auto heros = serverHeroes();
    Hero& rostam = heroNamed(heros, "rostam");
    rostam.playerLevel = rostam.maxUpgrade;  // 3: the level rule would ask for level 7
    open(profile(12, {"boy", "rostam"}, "boy"), heros, "rostam");
    EXPECT_EQ(upgradeLook(), "ui/button_gold");
    EXPECT_TRUE(shown("upgradeBtn/maxLabel"));
    EXPECT_FALSE(shown("upgradeBtn/coinIcon"));
    EXPECT_FALSE(shown("unlockBarImage"));
    EXPECT_EQ(game.text("upgradeBtn/price"), "");
    // A full hero has nothing left to wait for, so the button is off. Below the level, by
    // contrast, a tap is still answered with the warning sound.
    EXPECT_FALSE(game.interactable("upgradeBtn"));
}

TEST_F(HeroPageOpen, AnUpgradePaysStoresRefreshesAndBuildsThePageAgain) {
    auto heros = serverHeroes();
    heroNamed(heros, "boy").playerLevel = 2;
    open(profile(5), heros, "boy");
    Player after = profile(5);
    after.coin -= 50;
    after.heroLevel = 3;
    // A copy, so the stored list keeps level 2 and the new level can only arrive with the second
    // reply.
    auto refreshed = heros;
    heroNamed(refreshed, "boy").playerLevel = 3;
    api.server.reply("/api/hero/upgrade", {.body = playerReply(after), .delaySeconds = 0.3});
    // The upgrade is answered with the player alone; the heroes' new levels come from this second
    // request, which the page makes before it is built again.
    api.server.reply("/api/hero", {.body = heroesReply(refreshed)});

    openUpgradeAndConfirm();
    EXPECT_FALSE(game.interactable("popUpUpgradeHeroBuyBtn"));
    // A second tap while the first request is open. The single upgrade counted below shows that it
    // sent nothing.
    game.press("popUpUpgradeHeroBuyBtn");
    ASSERT_TRUE(runUntil([&] { return game.text("heroPowerText") == "Lv 3"; }));
    EXPECT_EQ(storedPlayer(), after);
    EXPECT_EQ(game.text("coinAmount"), std::to_string(after.coin));
    EXPECT_EQ(game.text("upgradeBtn/price"), "");  // level 3 -> 4 needs player level 7
    EXPECT_EQ(game.text("unlockBarImage/unlockLevel"), "7");
    auto upgrades = requestsTo("/hero/upgrade");
    ASSERT_EQ(upgrades.size(), 1u);
    // fromLevel is the level before the upgrade. testMode is true on this ordinary upgrade and
    // false on the tutorial's free one, so go by the values, not by the name.
    EXPECT_EQ(upgrades[0].body, R"({"heroId":"hero-boy","testMode":true,"fromLevel":2})");
    EXPECT_EQ(SceneController::Instance()->getEffectAudioSource()->clip(), "heroUpgrade");
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Info, "CHARACTER UPGRADED"));
}

TEST_F(HeroPageOpen, AFailedRefreshClosesThePopupAndShowsWhy) {
    auto heros = serverHeroes();
    heroNamed(heros, "boy").playerLevel = 2;
    open(profile(5), heros, "boy");
    Player after = profile(5);
    after.coin -= 50;
    api.server.reply("/api/hero/upgrade", {.body = playerReply(after)});
    api.server.reply("/api/hero", {.body = refusal(503, "Heroes are resting")});
    openUpgradeAndConfirm();
    ASSERT_TRUE(runUntil([&] { return shown("warningPopup"); }));
    EXPECT_EQ(game.text("warningPopup/Frame/message"), "Heroes are resting");
    EXPECT_FALSE(shown("popUpUpgradeHeroObj"));
    EXPECT_FALSE(shown("panelImg"));
    // The two stores are independent. The upgrade itself went through, so its profile is kept,
    // while the failed refresh leaves the old hero list in place and does not empty it.
    EXPECT_EQ(storedPlayer(), after);
    EXPECT_EQ(LocalStorage::readHerosData()->heros, heros);
}

TEST_F(HeroPageOpen, ARefusedUpgradeShowsTheMessageAndTheButtonComesBack) {
    // Level 3 is the lowest at which a hero at level 1 can be upgraded, so the button is open and
    // the refusal comes from the server.
    open(profile(3), serverHeroes(), "boy");
    api.server.reply("/api/hero/upgrade", {.body = refusal(403, "Not enough gold")});
    openUpgradeAndConfirm();
    ASSERT_TRUE(runUntil([&] { return shown("warningPopup"); }));
    EXPECT_EQ(game.text("warningPopup/Frame/Title/titleText"), "Ooops!");
    EXPECT_EQ(game.text("warningPopup/Frame/message"), "Not enough gold");
    EXPECT_TRUE(game.interactable("popUpUpgradeHeroBuyBtn"));
    EXPECT_EQ(storedPlayer(), profile(3));
    settle();
    // A refusal changes nothing, so no new hero list is fetched. The path has to match in full:
    // the upgrade request was sent, and yet "/hero" must find none.
    EXPECT_TRUE(requestsTo("/hero").empty());
}

TEST_F(HeroPageOpen, BuyingAHeroForSaleRefreshesAndOffersItsSelection) {
    auto heros = serverHeroes();
    // The zombie asks for level 2, so this is again the boundary where an equal level is for sale.
    open(profile(2), heros, "zombie");
    EXPECT_EQ(game.text("Canvas/InfoPanel/UIBtn/buyWithCoin/price"), "300");
    EXPECT_EQ(upgradeLook(), "heroes_ui/button_grey");
    EXPECT_FALSE(game.interactable("upgradeBtn"));
    Player after = profile(2, {"boy", "zombie"});
    after.coin -= 300;
    api.server.reply("/api/hero/buy", {.body = playerReply(after)});
    // The very same list is sent back, because ownership lives in the profile. The select button
    // can therefore appear only through the new profile.
    api.server.reply("/api/hero", {.body = heroesReply(heros)});
    ASSERT_TRUE(game.press("Canvas/InfoPanel/UIBtn/buyWithCoin"));
    EXPECT_EQ(game.text("popUpBuyHeroName"), "Zombie");
    EXPECT_EQ(game.text("popUpBuyHeroBuyBtn/price"), "300");
    ASSERT_TRUE(game.press("popUpBuyHeroBuyBtn"));
    // The select button is the sign that the page has been built again; the checks after it rely
    // on that.
    ASSERT_TRUE(runUntil([&] { return game.exists("Canvas/InfoPanel/UIBtn/selectImage"); }));
    // at() throws when no request was made, which fails the test cleanly, where an index would
    // read past the end.
    EXPECT_EQ(requestsTo("/hero/buy").at(0).body, R"({"heroId":"hero-zombie","expectedCost":300})");
    EXPECT_EQ(storedPlayer(), after);
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Info, "CHARACTER BOUGTH"));
    // Owned now at level 1, player level 2: the upgrade waits for level 3.
    EXPECT_EQ(game.text("unlockBarImage/unlockLevel"), "3");
}

TEST_F(HeroPageOpen, ALockedHeroShowsItsLevelAndALockedLook) {
    open(profile(2), serverHeroes(), "ninja");
    EXPECT_EQ(game.text("Canvas/InfoPanel/UIBtn/unlockImage/level"), "Lv 10");
    EXPECT_EQ(game.find<engine::Image>("heroAvatar")->sprite(), "heroes_ui/locked_cover");
    EXPECT_FALSE(game.interactable("upgradeBtn"));
    // The bar tells when an owned hero's next upgrade opens. A locked hero shows its own level on
    // the lock instead.
    EXPECT_FALSE(shown("unlockBarImage"));
    auto* head = game.find<engine::SpriteRenderer>("heroFigure/Figure/body/head");
    ASSERT_NE(head, nullptr);
    // The figure is darkened along with the avatar; one body part stands for the whole here.
    EXPECT_LT(head->color().r, 0.5f);
}

TEST_F(HeroPageOpen, SelectingAnOwnedHeroGoesToTheMainMenu) {
    open(profile(3, {"boy", "zombie"}), serverHeroes(), "zombie");
    const Player after = profile(3, {"boy", "zombie"}, "zombie");
    api.server.reply("/api/hero/select", {.body = playerReply(after)});
    ASSERT_TRUE(game.press("Canvas/InfoPanel/UIBtn/selectImage"));
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "MainMenu"; }));
    EXPECT_EQ(storedPlayer(), after);
    EXPECT_TRUE(PlayerSelectedHero::IsSelected());
}

TEST_F(HeroPageOpen, WithoutAHandedOverHeroThePlayersOwnHeroShows) {
    // The zombie is selected and not the boy, so the fallback is seen to follow the profile and
    // not some fixed first hero.
    open(profile(3, {"boy", "zombie"}, "zombie"), serverHeroes(), "");
    EXPECT_EQ(game.find<HeroController>("HeroController")->hero().name, "zombie");
    EXPECT_EQ(game.text("heroNameText"), "Zombie");
    // A handed-over id no longer stored falls back the same way.
    HeroListController::selectedHeroId = "hero-gone";
    // The page picks its hero when it is built, so the new id takes effect only after a reload.
    // Being static, the id survives it.
    game.engine().scenes().reload();
    game.runFrames(2);
    EXPECT_EQ(game.text("heroNameText"), "Zombie");
}

TEST_F(HeroPage, WithoutAStoredHeroListThePageGoesBackToTheList) {
    // Saves the profile alone. The open() helper would store heroes as well, and their absence is
    // the point here.
    LocalStorage::savePlayerData({}, profile(3));
    HeroListController::selectedHeroId = "hero-boy";
    ASSERT_TRUE(game.open("Character"));
    // Opening succeeds first; the page then leaves by itself, hence the wait.
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "SelectChar"; }));
}

TEST_F(HeroPageOpen, AnUpgradeAnsweredAfterLeavingIsStoredAndTheListRefreshed) {
    auto heros = serverHeroes();
    heroNamed(heros, "boy").playerLevel = 2;
    open(profile(5), heros, "boy");
    Player after = profile(5);
    after.coin -= 50;
    auto refreshed = heros;
    heroNamed(refreshed, "boy").playerLevel = 3;
    // The delay makes the player leave between the request and its reply.
    api.server.reply("/api/hero/upgrade", {.body = playerReply(after), .delaySeconds = 0.5});
    api.server.reply("/api/hero", {.body = heroesReply(refreshed)});
    openUpgradeAndConfirm();
    game.back();
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "SelectChar"; }));
    // The follow-up request for the heroes must go out although the page that began the upgrade
    // was left, or the list would keep the old level.
    ASSERT_TRUE(runUntil([&] { return LocalStorage::readHerosData()->heros == refreshed; }));
    EXPECT_EQ(storedPlayer(), after);
    settle();
    // The late replies may update storage but must not move the player to another scene.
    EXPECT_EQ(game.sceneName(), "SelectChar");
}

// ---------------------------------------------------------------------------------------------
// The tutorial's last step

TEST_F(HeroPageOpen, TheTutorialOffersTheFreeUpgradeBelowTheLevelAndEndsInTheMainMenu) {
    auto heros = serverHeroes();
    // At player level 1 the boy's first upgrade would normally wait for level 3, so the offer
    // below comes from the tutorial alone.
    open(profile(1), heros, "boy", TutorialFlags{});
    EXPECT_TRUE(game.find<HeroController>("HeroController")->tutorialPending());
    EXPECT_TRUE(shown("generalSpeech"));
    EXPECT_EQ(game.text("generalSpeech/speechText"), kUpgradeSpeech);
    EXPECT_TRUE(shown("tutorialPanelImg"));
    EXPECT_FALSE(shown("unlockBarImage"));
    // The tutorial's upgrade is free, and says so on both buttons, with no coin.
    EXPECT_EQ(game.text("upgradeBtn/price"), "FREE");
    EXPECT_FALSE(shown("upgradeBtn/coinIcon"));
    EXPECT_EQ(game.text("popUpUpgradeHeroBuyBtn/price"), "FREE");
    EXPECT_FALSE(shown("popUpUpgradeHeroBuyBtn/coinIcon"));
    EXPECT_EQ(game.text("heroPowerText"), "Lv 1");

    // Cancelling brings the speech back.
    ASSERT_TRUE(game.press("upgradeBtn"));
    EXPECT_FALSE(shown("generalSpeech"));
    EXPECT_FALSE(shown("tutorialPanelImg"));
    ASSERT_TRUE(game.press("popUpUpgradeHeroCancelBtn"));
    EXPECT_TRUE(shown("generalSpeech"));
    EXPECT_TRUE(shown("tutorialPanelImg"));

    Player after = profile(1);
    // Only the hero's level changes; the coins stay as they were, since this upgrade is free.
    after.heroLevel = 2;
    api.server.reply("/api/hero/upgrade", {.body = playerReply(after)});
    // However the refresh ends, the step is stored and the menu opens.
    api.server.reply("/api/hero", {.status = 500, .body = "{}"});
    openUpgradeAndConfirm();
    // The page shows the level reached before the menu opens.
    ASSERT_TRUE(runUntil([&] { return game.text("heroPowerText") == "Lv 2"; }));
    EXPECT_EQ(game.sceneName(), "Character");
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "MainMenu"; }));
    EXPECT_EQ(requestsTo("/hero/upgrade").at(0).body,
              R"({"heroId":"hero-boy","testMode":false,"fromLevel":1})");
    EXPECT_EQ(storedPlayer(), after);
    auto flags = LocalStorage::readTutorialStateData();
    ASSERT_TRUE(flags);
    // isPlay stays false because the play step comes after the hero steps. The other three are
    // true although the test began directly on the hero page.
    EXPECT_EQ(*flags,
              (LocalTutorialStateData{
                  .isMainMenu = true, .isPlay = false, .isHerosList = true, .isHeroPage = true}));
    // The failed refresh is not tried again.
    EXPECT_EQ(requestsTo("/hero").size(), 1u);
}

TEST_F(HeroPageOpen, ARefusalDuringTheTutorialBringsTheSpeechBackOnOk) {
    open(profile(1), serverHeroes(), "boy", TutorialFlags{});
    api.server.reply("/api/hero/upgrade", {.body = refusal(409, "This hero is fully upgraded")});
    openUpgradeAndConfirm();
    ASSERT_TRUE(runUntil([&] { return shown("warningPopup"); }));
    // The speech stays hidden behind the warning; it returns only with OK, together with its
    // panel.
    EXPECT_FALSE(shown("generalSpeech"));
    ASSERT_TRUE(game.press("warningPopup/Frame/okBtn"));
    EXPECT_TRUE(shown("generalSpeech"));
    EXPECT_TRUE(shown("tutorialPanelImg"));
    EXPECT_FALSE(shown("popUpUpgradeHeroObj"));
    EXPECT_FALSE(shown("panelImg"));
    // The flags are untouched, so the step is still open and the free upgrade can be tried again.
    EXPECT_EQ(*LocalStorage::readTutorialStateData(), LocalTutorialStateData{});
}

TEST_F(HeroPageOpen, TheTutorialWaitsOnTheBoyWhenAnotherHeroIsOpened) {
    open(profile(1), serverHeroes(), "zombie", TutorialFlags{});
    // Open tutorial flags are not enough: the step belongs to the boy's page. The zombie, locked
    // at player level 1, is shown by the ordinary rules.
    EXPECT_FALSE(game.find<HeroController>("HeroController")->tutorialPending());
    EXPECT_FALSE(shown("generalSpeech"));
    EXPECT_FALSE(game.interactable("upgradeBtn"));
    EXPECT_EQ(game.text("Canvas/InfoPanel/UIBtn/unlockImage/level"), "Lv 2");
}

}  // namespace
}  // namespace game::testing
