// The hero list: slot states, the buy popup, selecting and buying against a scripted web API,
// and the tutorial's hero-list step.
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "game/screens/heroes/hero_info.h"
#include "game/state/navigation/scene_controller.h"
#include "hero_screen_fixture.h"

namespace game::testing {
namespace {

using HeroList = HeroScreens;

// Builds the scene path of one hero's slot, or of a part inside it: slot("boy") gives
// "Canvas/Heroes/boy", and slot("robot", "unlockImage/level") gives
// "Canvas/Heroes/robot/unlockImage/level". An empty part adds no trailing slash, so the slot
// object itself can be looked up too.
std::string slot(const std::string& key, const std::string& part = "") {
    return "Canvas/Heroes/" + key + (part.empty() ? "" : "/" + part);
}

TEST_F(HeroList, EachSlotShowsItsStateWithTheRequiredLevelForSale) {
    auto heros = serverHeroes();
    // A full copy of a real hero, so the unknown name and id are the only things that set it
    // apart.
    Hero stranger = heros[1];
    stranger.name = "dragon";
    stranger.id = "hero-dragon";
    // Placed in the middle, not at the end: the heroes behind it must still get their slots after
    // the list has met a key it cannot place.
    heros.insert(heros.begin() + 2, stranger);  // a key the game does not know
    // Level 4 with two owned heroes brings all four states into one scene: zombie selected, boy
    // owned, pirate for sale, robot (6) and rostam (12) locked.
    store(profile(4, {"boy", "zombie"}, "zombie"), heros);
    ASSERT_TRUE(game.open("SelectChar"));
    game.runFrames(2);

    EXPECT_TRUE(shown(slot("boy", "selectImage")));
    EXPECT_TRUE(shown(slot("zombie", "chosenImage")));
    EXPECT_FALSE(game.exists(slot("zombie", "selectImage")));
    EXPECT_TRUE(shown(slot("zombie", "glow")));
    EXPECT_FALSE(shown(slot("boy", "glow")));
    // Pirate asks for level 4: equal is for sale.
    EXPECT_EQ(game.text(slot("pirate", "buyWithCoin/price")), "600");
    EXPECT_EQ(game.text(slot("robot", "unlockImage/level")), "Lv 6");
    EXPECT_EQ(game.find<engine::Image>(slot("robot", "cover"))->sprite(), "heroes_ui/locked_cover");
    EXPECT_EQ(game.text(slot("rostam", "unlockImage/level")), "Lv 12");
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Warning, "dragon"));
    // The slot carries the server's id, not the short key. That id is what the requests send and
    // what is handed to the hero page.
    EXPECT_EQ(game.find<HeroInfo>(slot("robot"))->getHeroId(), "hero-robot");
    EXPECT_EQ(game.text("coinAmount"), "1250");
    EXPECT_EQ(game.text("gemAmount"), "36");

    // The selected hero's portrait still opens its page.
    game.runSeconds(1);  // the cards have popped in
    EXPECT_TRUE(game.press(slot("zombie", "portrait")));
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "Character"; }));
    // The id is static, so it outlives the list scene and can be read once the hero page has
    // replaced it.
    EXPECT_EQ(HeroListController::selectedHeroId, "hero-zombie");
}

TEST_F(HeroList, ALockedOrForSaleHeroOpensItsPageThroughItsCover) {
    store(profile(1), serverHeroes());
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);
    EXPECT_TRUE(game.press(slot("witch", "cover")));
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "Character"; }));
    EXPECT_EQ(HeroListController::selectedHeroId, "hero-witch");
}

TEST_F(HeroList, TheBuyPopupBuysTheHeroItWasLastOpenedFor) {
    auto heros = serverHeroes();
    store(profile(10), heros);
    Player after = profile(10, {"boy", "witch"});
    // The balance comes to 1650, which no local sum would give: 1250 less the price is -350.
    // Showing 1650 later proves that the client takes the server's profile as it is.
    after.coin = 1250 - 1600 + 2000;
    api.server.reply("/api/hero/buy", {.body = playerReply(after)});
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);

    // Opened for the pirate first and cancelled, so a popup that kept its first hero would show or
    // buy the wrong one below.
    ASSERT_TRUE(game.press(slot("pirate", "buyWithCoin")));
    EXPECT_TRUE(shown("popUpBuyHeroObj"));
    EXPECT_EQ(game.text("popUpBuyHeroName"), "Pirate");
    EXPECT_EQ(game.text("popUpBuyHeroBuyBtn/price"), "600");
    ASSERT_TRUE(game.press("popUpBuyHeroCancelBtn"));
    EXPECT_FALSE(shown("popUpBuyHeroObj"));
    EXPECT_FALSE(shown("panelImg"));

    ASSERT_TRUE(game.press(slot("witch", "buyWithCoin")));
    EXPECT_EQ(game.text("popUpBuyHeroName"), "Witch");
    EXPECT_EQ(game.find<engine::Image>("popUpBuyHeroImage")->sprite(), "heroes/witch/portrait");
    ASSERT_TRUE(game.press("popUpBuyHeroBuyBtn"));
    // A second tap while the reply travels sends nothing more.
    game.press("popUpBuyHeroBuyBtn");
    ASSERT_TRUE(runUntil([&] { return storedPlayer() == after; }));
    // The count is taken only after settling; read at once, a late second request could be missed.
    settle();
    auto buys = requestsTo("/hero/buy");
    ASSERT_EQ(buys.size(), 1u);
    // The price goes out with the id as expectedCost. The body is compared as text, so field order
    // matters as well.
    EXPECT_EQ(buys[0].body, R"({"heroId":"hero-witch","expectedCost":1600})");
    EXPECT_EQ(buys[0].header("authorization"), "Bearer hero-token");

    // Built again from the new profile: the witch can be selected, the balance is the new one.
    EXPECT_EQ(game.sceneName(), "SelectChar");
    EXPECT_TRUE(shown(slot("witch", "selectImage")));
    EXPECT_FALSE(game.exists(slot("witch", "buyWithCoin")));
    EXPECT_EQ(game.text("coinAmount"), std::to_string(after.coin));
    // The sound is read from the scene controller's own source, which is not part of the list that
    // has just been built again.
    EXPECT_EQ(SceneController::Instance()->getEffectAudioSource()->clip(), "heroBuy");
}

TEST_F(HeroList, ARefusalShowsTheServersMessageAndStoresNothing) {
    store(profile(10), serverHeroes());
    api.server.reply("/api/hero/buy",
                     {.body = refusal(403, "Not enough gold"), .delaySeconds = 0.2});
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);
    ASSERT_TRUE(game.press(slot("ninja", "buyWithCoin")));
    ASSERT_TRUE(game.press("popUpBuyHeroBuyBtn"));
    // The reply's 0.2 s delay leaves time to see the button switched off while the request is
    // open.
    EXPECT_FALSE(game.interactable("popUpBuyHeroBuyBtn"));
    ASSERT_TRUE(runUntil([&] { return shown("warningPopup"); }));
    EXPECT_EQ(game.text("warningPopup/Frame/Title/titleText"), "Ooops!");
    EXPECT_EQ(game.text("warningPopup/Frame/message"), "Not enough gold");
    EXPECT_EQ(storedPlayer(), profile(10));
    // Without this the player could not try again after a refusal, since the button was switched
    // off when the request went out.
    EXPECT_TRUE(game.interactable("popUpBuyHeroBuyBtn"));

    // One tap on OK closes the warning, the buy popup behind it and the panel.
    ASSERT_TRUE(game.press("warningPopup/Frame/okBtn"));
    EXPECT_FALSE(shown("warningPopup"));
    EXPECT_FALSE(shown("popUpBuyHeroObj"));
    EXPECT_FALSE(shown("panelImg"));
}

TEST_F(HeroList, SelectingStoresTheProfileAndOpensTheMainMenu) {
    store(profile(3, {"boy", "zombie"}, "boy"), serverHeroes());
    // Differs from the stored profile in the selected hero only.
    const Player after = profile(3, {"boy", "zombie"}, "zombie");
    api.server.reply("/api/hero/select", {.body = playerReply(after), .delaySeconds = 0.3});
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);
    ASSERT_TRUE(game.press(slot("zombie", "selectImage")));
    EXPECT_FALSE(game.interactable(slot("zombie", "selectImage")));
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "MainMenu"; }));
    // Checked without another wait: the profile has to be in storage by the time the menu is open.
    EXPECT_EQ(storedPlayer(), after);
    EXPECT_TRUE(PlayerSelectedHero::IsSelected());
    auto selects = requestsTo("/hero/select");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].body, R"({"heroId":"hero-zombie"})");
}

TEST_F(HeroList, AReplyAfterLeavingIsStoredAndTouchesNothing) {
    store(profile(3, {"boy", "zombie"}, "boy"), serverHeroes());
    const Player after = profile(3, {"boy", "zombie"}, "zombie");
    // Half a second keeps the request open while the list is being left.
    api.server.reply("/api/hero/select", {.body = playerReply(after), .delaySeconds = 0.5});
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);
    ASSERT_TRUE(game.press(slot("zombie", "selectImage")));
    game.back();
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "MainMenu"; }));
    // A separate wait, because the menu may be open before the reply is in. The reply must be
    // stored although the scene that asked for it was left.
    ASSERT_TRUE(runUntil([&] { return storedPlayer() == after; }));
    settle();
    EXPECT_EQ(game.sceneName(), "MainMenu");
    EXPECT_TRUE(PlayerSelectedHero::IsSelected());
}

TEST_F(HeroList, TheTutorialStepWaitsForATapThenLetsTheBoyBePressed) {
    // Passing default flags is what starts the tutorial here; the tests that leave the argument
    // out get no speech.
    store(profile(2), serverHeroes(), TutorialFlags{});
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);
    auto* controller = game.find<HeroListController>("HeroListController");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->speechState(), 1);
    EXPECT_TRUE(shown("generalSpeech"));
    EXPECT_EQ(game.text("generalSpeech/speechText"), "You can see your heros here");
    EXPECT_TRUE(shown("tutorialPanelImg"));
    EXPECT_TRUE(shown("tutorialScrollPanelImg"));
    // The zombie is for sale at level 2 but cannot be bought during the tutorial.
    EXPECT_FALSE(game.interactable(slot("zombie", "buyWithCoin")));
    EXPECT_FALSE(game.interactable(slot("boy", "portrait")));

    // The tap that moves the speech on lands on the boy, yet does not open his page.
    game.press(slot("boy", "portrait"));
    EXPECT_EQ(game.text("generalSpeech/speechText"),
              "Now let's upgrade your hero,so tap on the boy hero's icon");
    // The text changes with the tap itself, but the new state and the boy's portrait are checked
    // only after frames have run. This gap keeps the first tap from also opening his page.
    game.runFrames(2);
    EXPECT_EQ(controller->speechState(), 3);
    EXPECT_EQ(game.sceneName(), "SelectChar");
    EXPECT_TRUE(game.interactable(slot("boy", "portrait")));

    // The overlays let the boy's slot be pressed.
    EXPECT_TRUE(game.press(slot("boy", "portrait")));
    ASSERT_TRUE(runUntil([&] { return game.sceneName() == "Character"; }));
    EXPECT_EQ(HeroListController::selectedHeroId, "hero-boy");
}

TEST_F(HeroList, WithoutTutorialFlagsNoSpeechAndTheZombieIsForSale) {
    // Same level and heroes as in the tutorial test, so the missing flags alone account for the
    // different result.
    store(profile(2), serverHeroes());
    ASSERT_TRUE(game.open("SelectChar"));
    game.runSeconds(1);
    EXPECT_FALSE(shown("generalSpeech"));
    EXPECT_TRUE(game.interactable(slot("zombie", "buyWithCoin")));
    EXPECT_TRUE(game.interactable(slot("boy", "portrait")));
}

TEST_F(HeroList, TheToolsSampleShowsEveryStateAndRefusesWhatItDoesNotKnow) {
    EXPECT_FALSE(prepareHeroScreensSample("dragon"));
    // One unknown word spoils the whole request, even behind a known hero. The next check shows
    // that neither refusal left a profile in storage, so it has to come before the successful
    // call.
    EXPECT_FALSE(prepareHeroScreensSample("boy,loud"));
    EXPECT_FALSE(LocalStorage::readPlayerData());
    // The hero's key becomes the handed-over id, and the word "tutorial" stores fresh tutorial
    // flags.
    ASSERT_TRUE(prepareHeroScreensSample("rostam,tutorial"));
    EXPECT_EQ(HeroListController::selectedHeroId, "hero-rostam");
    EXPECT_EQ(*LocalStorage::readTutorialStateData(), LocalTutorialStateData{});
    ASSERT_TRUE(game.open("SelectChar"));
    game.runFrames(2);
    EXPECT_TRUE(shown(slot("zombie", "chosenImage")));
    EXPECT_TRUE(shown(slot("boy", "selectImage")));
    EXPECT_TRUE(shown(slot("pirate", "buyWithCoin")));
    EXPECT_TRUE(shown(slot("robot", "unlockImage")));
}

}  // namespace
}  // namespace game::testing
