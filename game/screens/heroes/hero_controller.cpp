/*
 * Builds a page for one hero from the stored records and wires its buttons to the calls in
 * hero_requests. A buy or an upgrade goes through a popup first, a selection is sent directly. The
 * `stored` callback of a buy or upgrade starts the effect and the flash, fetches the heroes again
 * and then waits for the flash before the scene changes; a refusal goes to showRefusal() instead.
 * beginLeaving() lets through only the first exit to another scene. The alive_ token goes with
 * each request whose callbacks use the page.
 */
#include "game/screens/heroes/hero_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"
#include "engine/ui_system.h"
#include "game/furniture/back_key.h"
#include "game/furniture/sounds.h"
#include "game/furniture/speech_bubble.h"
#include "game/rules/heroes.h"
#include "game/screens/heroes/hero_list_controller.h"
#include "game/screens/heroes/hero_requests.h"
#include "game/screens/heroes/hero_rules.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/hero_keys.h"

namespace game {

namespace {

// Both are handed to placeCopy() for the one state widget that placeStateWidget() puts under
// UIBtn_.
constexpr engine::Vec2 kWidgetPosition{0, 0};
constexpr engine::Vec2 kWidgetScale{1.5f, 1.5f};
constexpr engine::Color kLockedFigure{0.3f, 0.3f, 0.35f, 1};

// Stands where the price would be, on the button and in the popup, while the tutorial's upgrade is
// pending.
constexpr const char* kFreeUpgrade = "FREE";
// How long the tutorial's upgraded hero stays on view before the main menu opens.
constexpr double kTutorialLevelSeconds = 1.6;

// The escapes are the UTF-8 bytes of the quote marks around the word. A hex escape swallows every
// hex digit that follows it, so a word beginning with a digit or with A to F would need the
// literal split after the opening mark.
constexpr const char* kUpgradeSpeech =
    "You see your hero's name & it's power, let's upgrade him\n"
    "Tap on the \xC2\xABUPGRADE\xC2\xBB button to upgrade it";

// A null object gives null, so callers test one result for both a missing object and a missing
// button.
engine::Button* buttonOf(engine::GameObject* o) {
    return o ? o->getComponent<engine::Button>() : nullptr;
}

// An index outside the list leaves the image as it was: with three sprites, 0 to 2 set one, while
// -1 and 3 do nothing.
void setSprite(engine::Image* image, const std::vector<std::string>& sprites, int index) {
    if (image && index >= 0 && static_cast<std::size_t>(index) < sprites.size())
        image->setSprite(sprites[static_cast<std::size_t>(index)]);
}

void setText(engine::Text* text, const std::string& value) {
    if (text) text->setText(value);
}

}  // namespace

// start() relies on these fields, so this has to run before it. The code further down tests the
// references for null before using them directly, which lets the page work without its optional
// parts.
void HeroController::readProperties(const engine::Properties& p) {
    p.ref("UIBtn", UIBtn_);
    p.ref("selectImage", selectImage_);
    p.ref("chosenImage", chosenImage_);
    p.ref("buyWithCoin", buyWithCoin_);
    p.ref("unlockImage", unlockImage_);
    p.ref("heroAvatar", heroAvatar_);
    p.ref("heroFigure", heroFigure_);
    p.ref("heroNameText", heroNameText_);
    p.ref("heroPowerText", heroPowerText_);
    p.ref("heroStrength", heroStrength_);
    p.ref("strengthBarFill", strengthBarFill_);
    p.read("strengthBarFull", strengthBarFull_);
    p.ref("unlockBarImage", unlockBarImage_);
    p.ref("upgradeBtn", upgradeBtn_);
    p.read("charSprites", charSprites_);
    p.read("upgradeBtnSprites", upgradeBtnSprites_);
    p.read("lockedImage", lockedImage_);
    p.ref("panelImg", panelImg_);
    p.ref("tutorialPanelImg", tutorialPanelImg_);
    p.ref("popUpBuyHeroObj", popUpBuyHeroObj_);
    p.ref("popUpBuyHeroName", popUpBuyHeroName_);
    p.ref("popUpBuyHeroImage", popUpBuyHeroImage_);
    p.ref("popUpBuyHeroBuyBtn", popUpBuyHeroBuyBtn_);
    p.ref("popUpBuyHeroCancelBtn", popUpBuyHeroCancelBtn_);
    p.ref("popUpUpgradeHeroObj", popUpUpgradeHeroObj_);
    p.ref("popUpUpgradeHeroName", popUpUpgradeHeroName_);
    p.ref("popUpUpgradeHeroImage", popUpUpgradeHeroImage_);
    p.ref("popUpUpgradeHeroPowerFrom", popUpUpgradeHeroPowerFrom_);
    p.ref("popUpUpgradeHeroPowerTo", popUpUpgradeHeroPowerTo_);
    p.ref("popUpUpgradeHeroStrFrom", popUpUpgradeHeroStrFrom_);
    p.ref("popUpUpgradeHeroStrTo", popUpUpgradeHeroStrTo_);
    p.ref("popUpUpgradeHeroDiff", popUpUpgradeHeroDiff_);
    p.ref("popUpUpgradeHeroBuyBtn", popUpUpgradeHeroBuyBtn_);
    p.ref("popUpUpgradeHeroCancelBtn", popUpUpgradeHeroCancelBtn_);
    p.ref("upgradeFlash", upgradeFlash_);
    p.read("flashSeconds", flashSeconds_);
    p.read("buyCharacterClip", buyCharacterClip_);
    p.read("popUpClip", popUpClip_);
    p.read("upgradeCharClip", upgradeCharClip_);
    p.ref("generalSpeech", generalSpeech_);
}

// Requests carry this token next to callbacks that capture `this`, so the page gives up its hold
// on it when it goes away. The `always` callbacks capture no `this` and do not depend on the page.
void HeroController::onDestroy() {
    alive_.reset();
}

// ----------------------------------------------------------------------------------------------
// Opening the page

void HeroController::start() {
    // The order of the set-up matters: hero_ and player_ come first, tutorialPending_ is worked
    // out from both, and the methods that fill the page read all three.
    sceneController_ = SceneController::Instance();
    if (auto* shop = buttonOf(find("shopBtn"))) shop->onClick().replace([this] { shopScece(); });
    // The back button (and the Back key, once, on the press) plays its own sound.
    if (auto* back = findComponent<furniture::BackButton>("backBtn"))
        back->onBack([this] { leaveToHeroList(); });

    // Either record may be missing. Without a profile a default Player stands in; without a hero
    // list there is nothing to choose from, and the page returns to the hero list below.
    auto heros = LocalStorage::readHerosData();
    auto player = LocalStorage::readPlayerData();
    player_ = player ? player->player : Player{};
    showBalances(engine(), player_);
    auto hero = chooseHero(heros ? heros->heros : std::vector<Hero>{}, player_);
    if (!hero) {
        engine::logWarning("Hero page: no stored hero to show; back to the hero list");
        if (beginLeaving()) sceneController_->loadHeroListScene();
        return;
    }
    // The page keeps its own copy. In the tutorial onUpgradeCharComplete() raises the level in
    // this copy, for display only.
    hero_ = *hero;
    tutorialStateData_ = LocalStorage::readTutorialStateData();
    // The tutorial's upgrade is offered on a hero the player owns; on any other page the
    // tutorial waits until the player comes back with the boy.
    tutorialPending_ =
        tutorialStateData_ && !tutorialStateData_->isHeroPage && ownsHero(player_, hero_.name);
    // showHero() goes first. It prepares upgradePriceText_, which setUpUpgradeButton() shows, and
    // it sets the avatar that placeStateWidget() replaces with the locked sprite for a locked
    // hero.
    showHero();
    setUpUpgradeButton();
    placeStateWidget();
    if (popUpBuyHeroCancelBtn_)
        popUpBuyHeroCancelBtn_->onClick().replace([this] { cancelBuyHeroPopup(); });
    // The popup is made ready whatever the hero's state, although on this page only the for-sale
    // widget opens it.
    if (popUpBuyHeroBuyBtn_) {
        setChildText(&popUpBuyHeroBuyBtn_->gameObject(), std::to_string(hero_.costAmount));
        // The handler holds its own copy of the id, which buyCharacter() compares with hero_
        // before it sends anything.
        const std::string id = hero_.id;
        popUpBuyHeroBuyBtn_->onClick().replace([this, id] { buyCharacter(id); });
    }
}

// Answers presses on an upgrade button that is switched off. An interactable button is left to its
// own click handler, and nothing is answered once the page is leaving.
void HeroController::update() {
    if (!input().pointerPressed() || !upgradeBtn_ || !upgradeBtn_->activeInHierarchy()) return;
    auto* button = upgradeBtn_->getComponent<engine::Button>();
    if (!button || button->interactable() || leaving_) return;
    // The hit may be a child of the button, such as its label or coin, so the search climbs the
    // parents until it meets the button's object or runs out of them.
    for (engine::GameObject* o = engine().ui().hitTest(input().pointer()); o; o = o->parent())
        if (o == upgradeBtn_) return refuseUpgradeTap();
}

void HeroController::refuseUpgradeTap() {
    furniture::playSound(engine(), furniture::kWarningSound);
    // The unlock bar shows the level that is needed, so it is the better thing to point at when it
    // is visible.
    engine::GameObject* target =
        unlockBarImage_ && unlockBarImage_->activeInHierarchy() ? unlockBarImage_ : upgradeBtn_;
    // A second tap can come while the target is still enlarged. The running task is stopped and
    // the old rest scale put back before the new one is read; otherwise a target caught at 1.1
    // would take 1.1 as its rest scale and grow with each quick tap.
    nudge_.stop();
    if (nudgeTarget_) nudgeTarget_->setScale(nudgeRest_);
    nudgeTarget_ = target;
    nudgeRest_ = target->scale();
    nudge_ = startTask(nudge(target));
}

engine::Task HeroController::nudge(engine::GameObject* target) {
    // Up by a tenth and back, over a fifth of a second.
    constexpr double kSeconds = 0.2;
    // A copy in the coroutine, so this nudge ends at the scale it began with whatever happens to
    // the member.
    const engine::Vec2 rest = nudgeRest_;
    for (double t = 0; t < kSeconds; t += deltaTime()) {
        // Half a sine wave: the factor is 1 at the start, 1.1 at 0.1 seconds and back near 1 at
        // 0.2. A rest scale of 1.5 therefore peaks at 1.65.
        const float bump = 1 + 0.1f * static_cast<float>(std::sin(t / kSeconds * 3.14159265));
        target->setScale({rest.x * bump, rest.y * bump});
        co_await engine::nextFrame();
    }
    // Frames rarely land exactly on the end of the wave, so the rest scale is set outright.
    target->setScale(rest);
}

// The id left in the hero list's static selectedHeroId wins, then the name in the player's
// profile; nullopt means neither is in the list. The hero is returned as a copy because start()
// passes a temporary vector that is gone after the call.
std::optional<Hero> HeroController::chooseHero(const std::vector<Hero>& heros,
                                               const Player& player) const {
    auto byId = std::find_if(heros.begin(), heros.end(), [](const Hero& h) {
        return h.id == HeroListController::selectedHeroId;
    });
    if (byId != heros.end()) return *byId;
    // Opened without a hero handed over (or one no longer stored): the player's own hero.
    auto own = std::find_if(heros.begin(), heros.end(),
                            [&](const Hero& h) { return h.name == player.heroName; });
    if (own != heros.end()) return *own;
    return std::nullopt;
}

// Fills the page and the upgrade popup in one go so that they agree: at level 3 the page reads "Lv
// 3" and the popup goes from 3 to 4. It is called again after the tutorial's upgrade to show the
// new level.
void HeroController::showHero() {
    const HeroStrengths strength = heroStrengths(hero_);
    setText(heroNameText_, heroDisplayName(hero_.name));
    setText(heroPowerText_, "Lv " + std::to_string(hero_.playerLevel));
    setText(popUpUpgradeHeroPowerFrom_, std::to_string(hero_.playerLevel));
    setText(popUpUpgradeHeroPowerTo_, std::to_string(hero_.playerLevel + 1));
    setText(heroStrength_, std::to_string(strength.current));
    setText(popUpUpgradeHeroStrFrom_, std::to_string(strength.current));
    setText(popUpUpgradeHeroStrTo_, std::to_string(strength.next));
    setText(popUpUpgradeHeroDiff_, "+ " + std::to_string(strength.gain));
    // The test also guards the division. With a full bar of 40, a strength of 30 fills 0.75 of it,
    // and 50 is held at 1.
    if (strengthBarFill_ && strengthBarFull_ > 0)
        strengthBarFill_->setFillAmount(
            std::clamp(static_cast<float>(strength.current) / strengthBarFull_, 0.0f, 1.0f));
    // The tutorial's upgrade costs nothing, and says so.
    upgradePriceText_ = tutorialPending_
                            ? std::string(kFreeUpgrade)
                            : std::to_string(rules::upgradePrice(hero_.type, hero_.playerLevel));

    // A name that has no index leaves the pictures, the popup names and the figure as they were;
    // the texts above are set either way.
    if (auto index = heroIndex(hero_.name)) {
        setSprite(heroAvatar_, charSprites_, *index);
        setSprite(popUpBuyHeroImage_, charSprites_, *index);
        setSprite(popUpUpgradeHeroImage_, charSprites_, *index);
        setText(popUpBuyHeroName_, heroDisplayName(hero_.name));
        setText(popUpUpgradeHeroName_, heroDisplayName(hero_.name));
        // The animation set is found by the hero's name, so "boy" uses "boyAnimator".
        if (heroFigure_) {
            if (auto* animator = heroFigure_->getComponent<engine::Animator>())
                animator->setAnimationSet(hero_.name + "Animator");
        }
    }
}

// Turns the result of upgradeOffer() into the button's face and, only when the upgrade is
// available, into click handlers. The face is set for every offer, so a refused or finished
// upgrade still looks right.
void HeroController::setUpUpgradeButton() {
    const UpgradeOffer offer = upgradeOffer(hero_, player_, tutorialPending_);
    if (tutorialPending_) showTutorialSpeech(true);
    // The bar is shown exactly when the offer names a level to reach, and that same test guards
    // reading the level.
    setActive(unlockBarImage_, offer.unlockLevel.has_value());
    if (offer.unlockLevel) setChildText(unlockBarImage_, std::to_string(*offer.unlockLevel));
    if (!upgradeBtn_) return;

    // The look's numeric value is the sprite's index, so the order of UpgradeLook and the order of
    // upgradeBtnSprites in the layout must agree.
    const int look = static_cast<int>(offer.look);
    setSprite(upgradeBtn_->getComponent<engine::Image>(), upgradeBtnSprites_, look);
    // The face's words follow the look: price and coin, greyed UPGRADE, or MAX.
    setActive(upgradeBtn_->findChild("coinIcon"), offer.available() && !tutorialPending_);
    setActive(upgradeBtn_->findChild("upgradeLabel"), offer.look != UpgradeLook::FullyUpgraded);
    setActive(upgradeBtn_->findChild("maxLabel"), offer.look == UpgradeLook::FullyUpgraded);
    // An offer that is not available gets an empty text, which clears a price already standing
    // there. Without a "price" child the text goes to the button object itself.
    const std::string price = offer.available() ? upgradePriceText_ : "";
    if (auto* priceText = upgradeBtn_->findChild("price"))
        setChildText(priceText, price);
    else
        setChildText(upgradeBtn_, price);

    auto* button = upgradeBtn_->getComponent<engine::Button>();
    if (button) {
        // Handlers are cleared for every offer, so a button that is not on offer ends up with
        // none; an available one gets its handler further down.
        button->setInteractable(offer.available());
        button->onClick().removeAll();
    }
    if (!offer.available()) return;
    if (popUpUpgradeHeroBuyBtn_) {
        // The popup repeats the text prepared by showHero(), so it cannot show another price than
        // the button.
        setChildText(&popUpUpgradeHeroBuyBtn_->gameObject(), upgradePriceText_);
        setActive(popUpUpgradeHeroBuyBtn_->gameObject().findChild("coinIcon"), !tutorialPending_);
    }
    const std::string id = hero_.id;
    if (button) button->onClick().replace([this, id] { showUpgradePopup(id); });
    if (popUpUpgradeHeroCancelBtn_)
        popUpUpgradeHeroCancelBtn_->onClick().replace([this] { cancelUpgradePopup(); });
    if (popUpUpgradeHeroBuyBtn_)
        popUpUpgradeHeroBuyBtn_->onClick().replace([this, id] { upgradeHero(id); });
}

// Places the one widget that fits the hero's state under UIBtn_. The selected mark gets no
// handler, since there is nothing left to ask for, and neither does the lock.
void HeroController::placeStateWidget() {
    const std::string id = hero_.id;
    switch (heroSlotState(hero_, player_)) {
        case HeroSlotState::Selected:
            placeCopy(*this, chosenImage_, UIBtn_, kWidgetPosition, kWidgetScale);
            break;
        case HeroSlotState::Owned:
            if (auto* select =
                    placeCopy(*this, selectImage_, UIBtn_, kWidgetPosition, kWidgetScale)) {
                // Kept in a member because selectCharacter() passes the button to its request and
                // playFlash() switches it off.
                selectBtn_ = buttonOf(select);
                if (selectBtn_) selectBtn_->onClick().replace([this, id] { selectCharacter(id); });
            }
            break;
        case HeroSlotState::Locked: {
            auto* lock = placeCopy(*this, unlockImage_, UIBtn_, kWidgetPosition, kWidgetScale);
            setChildText(lock, "Lv " + std::to_string(hero_.levelRequired));
            if (heroAvatar_ && !lockedImage_.empty()) heroAvatar_->setSprite(lockedImage_);
            if (heroFigure_) {
                // The figure can consist of several sprites, so the dark tint goes on each of
                // them.
                for (auto* part : heroFigure_->getComponentsInChildren<engine::SpriteRenderer>())
                    part->setColor(kLockedFigure);
            }
            break;
        }
        case HeroSlotState::ForSale:
            if (auto* price =
                    placeCopy(*this, buyWithCoin_, UIBtn_, kWidgetPosition, kWidgetScale)) {
                setChildText(price, std::to_string(hero_.costAmount));
                // This only opens the popup; the purchase is sent by the popup's own buy button.
                if (auto* b = buttonOf(price)) b->onClick().replace([this] { showBuyHeroPopup(); });
            }
            break;
    }
}

// Works with a SpeechBubble or with a plain object. A bubble is told to speak or hide; a plain
// object is switched on or off and has the text put into it. The panel follows `show` in both
// cases, and only showing makes a sound.
void HeroController::showTutorialSpeech(bool show) {
    setActive(tutorialPanelImg_, show);
    auto* bubble =
        generalSpeech_ ? generalSpeech_->getComponent<furniture::SpeechBubble>() : nullptr;
    if (!show) {
        bubble ? bubble->hide() : setActive(generalSpeech_, false);
        return;
    }
    furniture::playSound(engine(), kPopUpPageSound);
    if (bubble) {
        bubble->say(kUpgradeSpeech);
    } else {
        setActive(generalSpeech_, true);
        setChildText(generalSpeech_, kUpgradeSpeech);
    }
}

// ----------------------------------------------------------------------------------------------
// Popups

void HeroController::showBuyHeroPopup() {
    playPopUpSound(engine(), popUpClip_);
    // The popup's price, name and picture were filled during start(), so opening it needs only the
    // dim and the popup itself.
    showDim(panelImg_, true);
    showPopup(popUpBuyHeroObj_);
}

void HeroController::cancelBuyHeroPopup() {
    furniture::playSound(engine(), furniture::kClickSound);
    setActive(popUpBuyHeroObj_, false);
    showDim(panelImg_, false);
}

// The speech makes way for the popup, and cancelUpgradePopup() brings it back while the tutorial
// is pending. The id is not needed, because showHero() has already filled the popup for hero_.
void HeroController::showUpgradePopup(const std::string& /*heroId*/) {
    showTutorialSpeech(false);
    playPopUpSound(engine(), popUpClip_);
    showDim(panelImg_, true);
    showPopup(popUpUpgradeHeroObj_);
}

void HeroController::cancelUpgradePopup() {
    if (tutorialPending_) showTutorialSpeech(true);
    furniture::playSound(engine(), furniture::kClickSound);
    showDim(panelImg_, false);
    setActive(popUpUpgradeHeroObj_, false);
}

// Closes both popups because its callers do not know which one was open. Unlike the cancel methods
// it makes no sound.
void HeroController::closePopups() {
    showDim(panelImg_, false);
    setActive(popUpBuyHeroObj_, false);
    setActive(popUpUpgradeHeroObj_, false);
}

// The warning closes itself (with the click sound) before this runs. While the tutorial is
// pending its speech comes back, so that a refused upgrade can be tried again.
void HeroController::warningOkBtnClick() {
    closePopups();
    if (tutorialPending_) showTutorialSpeech(true);
}

void HeroController::showRefusal(const PurchaseRefusal& refusal) {
    // The stored profile is the server's again: the pills count to it.
    if (const auto stored = LocalStorage::readPlayerData()) {
        player_ = stored->player;
        countBalances(engine(), player_);
    }
    // The handler below runs when the player closes the warning, when `refusal` may be gone, so it
    // captures this flag by value. Any other kind of refusal leaves the page standing.
    const bool rebuild = refusal.kind == RefusalKind::OutOfDate;
    showWarning(engine(), refusal.message, [this, rebuild] {
        warningOkBtnClick();
        // The page showed a price or a level the server no longer holds: built again from
        // what was just stored.
        if (rebuild && sceneController_ && !leaving_) sceneController_->reloadScene();
    });
}

// ----------------------------------------------------------------------------------------------
// Navigation

bool HeroController::beginLeaving() {
    // The first caller gets true and shuts the gate; leaving_ is not reset, as the next scene
    // replaces the page. False also covers a missing scene controller, so after true
    // sceneController_ can be used without a check.
    if (leaving_ || !sceneController_) return false;
    leaving_ = true;
    return true;
}

void HeroController::shopScece() {
    // The gate comes before the sound, so a second tap is silent as well as without effect.
    if (!beginLeaving()) return;
    furniture::playSound(engine(), furniture::kClickSound);
    sceneController_->loadShopScene();
}

// For callers with no sound of their own. The back button plays one itself and goes straight to
// leaveToHeroList(), which avoids hearing it twice.
void HeroController::heroListScece() {
    furniture::playSound(engine(), furniture::kBackClickSound);
    leaveToHeroList();
}

void HeroController::leaveToHeroList() {
    if (beginLeaving()) sceneController_->loadHeroListScene();
}

// ----------------------------------------------------------------------------------------------
// Requests

void HeroController::selectCharacter(const std::string& heroId) {
    // The `always` callback ignores its argument and touches nothing on the page, so the selected
    // flag is set independently of it. Only `stored` and the refusal need this object.
    hero_requests::selectHero(
        heroId, alive_,
        hero_requests::holdingButton(
            selectBtn_, [this](const PurchaseRefusal& refusal) { showRefusal(refusal); },
            {.always = [](bool) { PlayerSelectedHero::IsSelected() = true; },
             .stored = [this] { onSelectCharComplete(); }}));
}

void HeroController::onSelectCharComplete() {
    // If the player has already left by another way, this neither plays a sound nor changes the
    // scene again.
    if (!beginLeaving()) return;
    furniture::playSound(engine(), furniture::kClickSound);
    sceneController_->loadMainScene();
}

void HeroController::buyCharacter(const std::string& heroId) {
    // The request is made from hero_, so an id that names another hero is turned away instead of
    // buying the wrong one.
    if (heroId != hero_.id) return;
    // Copied into a local so that the `always` callback can know it without capturing `this`.
    const bool tutorial = tutorialPending_;
    hero_requests::buyHero(
        hero_, alive_,
        hero_requests::holdingButton(popUpBuyHeroBuyBtn_,
                                     [this](const PurchaseRefusal& r) { showRefusal(r); },
                                     {.always =
                                          [tutorial](bool open) {
                                              if (tutorial) hero_requests::storeHeroTutorialDone();
                                              // An open page fetches the list itself through
                                              // loadHeros(). When it is no longer open the list is
                                              // fetched here, with an empty token and no
                                              // callbacks, so the stored heroes still catch up.
                                              if (!open) hero_requests::refreshHeroes({}, {});
                                          },
                                      .stored = [this] { obBuyCharComplete(); }}));
}

// The flash starts before the fetch, so flashEnds_ is already set when onGetHerosComplete() waits
// for it, however fast the answer comes.
void HeroController::obBuyCharComplete() {
    playEffect(buyCharacterClip_);
    playFlash();
    engine::logInfo("CHARACTER BOUGTH");
    loadHeros();
}

void HeroController::upgradeHero(const std::string& heroId) {
    const bool tutorial = tutorialPending_;
    // The tutorial's flags are stored with the upgrade's profile, before the hero list is
    // fetched again: a refresh that fails must not lose the step and replay the tutorial.
    if (heroId != hero_.id) return;
    // The callbacks follow the pattern of buyCharacter(): the local copy of the tutorial flag
    // serves the part that must work without the page, and `stored` does what the player sees.
    hero_requests::upgradeHero(
        hero_, !tutorial, alive_,
        hero_requests::holdingButton(popUpUpgradeHeroBuyBtn_,
                                     [this](const PurchaseRefusal& r) { showRefusal(r); },
                                     {.always =
                                          [tutorial](bool open) {
                                              if (tutorial) hero_requests::storeHeroTutorialDone();
                                              if (!open) hero_requests::refreshHeroes({}, {});
                                          },
                                      .stored = [this] { onUpgradeCharComplete(); }}));
}

void HeroController::onUpgradeCharComplete() {
    playEffect(upgradeCharClip_);
    playFlash();
    // The tutorial goes on to the menu from here: the page shows the level the hero reached
    // first (the server has upgraded it), instead of jumping away with the old one.
    if (tutorialPending_) {
        ++hero_.playerLevel;
        showHero();
        // Takes the later of the two ends. At time 10 with a flash of 0.9 seconds the wait moves
        // from 10.9 to 11.6; without a flash object it still becomes 11.6.
        flashEnds_ = std::max(flashEnds_, time() + kTutorialLevelSeconds);
    }
    loadHeros();
    engine::logInfo("CHARACTER UPGRADED");
}

void HeroController::loadHeros() {
    // The page calls this after a purchase or upgrade is stored, so a failure here concerns the
    // fetch alone and does not undo either.
    hero_requests::refreshHeroes(alive_,
                                 {.stored = [this] { onGetHerosComplete(); },
                                  .failed = [this](const std::string& m) { onRefreshFailed(m); }});
}

void HeroController::onGetHerosComplete() {
    // The tutorial ends in the main menu; an ordinary purchase or upgrade stays on this scene and
    // has it built again.
    if (tutorialPending_) {
        onTutorialStateSaved();
        return;
    }
    afterFlash([this] {
        if (sceneController_) sceneController_->reloadScene();
    });
}

void HeroController::onRefreshFailed(const std::string& message) {
    // The tutorial's step is stored already: the menu opens whatever the refresh said.
    if (tutorialPending_) {
        onTutorialStateSaved();
        return;
    }
    closePopups();
    // The kind is Refused, not OutOfDate, so closing the warning leaves the page in place without
    // a reload.
    showRefusal(PurchaseRefusal{message, RefusalKind::Refused});
}

// Reached after a good and after a failed fetch. The gate is tried after the wait, so the player
// can still leave by another button meanwhile, and this exit then does nothing.
void HeroController::onTutorialStateSaved() {
    afterFlash([this] {
        if (beginLeaving()) sceneController_->loadMainScene();
    });
}

// ----------------------------------------------------------------------------------------------
// Look and feel

void HeroController::playEffect(const std::string& clip) {
    // Without a scene controller or an effect source the sound is skipped and the rest of the
    // sequence goes on.
    auto* effects = sceneController_ ? sceneController_->getEffectAudioSource() : nullptr;
    if (!effects) return;
    effects->setClip(clip);
    effects->play();
}

// Switches off the upgrade and select buttons, closes the popups and then starts the flash, so
// that the success is seen on a clear page.
void HeroController::playFlash() {
    // Nothing more can be asked of a page that is about to be built again.
    if (auto* upgrade = buttonOf(upgradeBtn_)) upgrade->setInteractable(false);
    if (selectBtn_) selectBtn_->setInteractable(false);
    setActive(popUpUpgradeHeroObj_, false);
    setActive(popUpBuyHeroObj_, false);
    showDim(panelImg_, false);
    // With no flash object flashEnds_ keeps its old value, and unless something else moves it
    // ahead, afterFlash() goes on without a delay.
    if (!upgradeFlash_) return;
    setActive(upgradeFlash_, true);
    if (auto* animator = upgradeFlash_->getComponent<engine::Animator>()) animator->play("flash");
    // The wait follows this time and not the animator, so flashSeconds_ has to be at least as long
    // as the animation for it to be seen whole.
    flashEnds_ = time() + flashSeconds_;
}

void HeroController::afterFlash(std::function<void()> next) {
    startTask(waitForFlash(std::move(next)));
}

// `next` is taken by value so that the coroutine owns it across the wait; a reference would dangle
// once afterFlash() returned. The condition reads flashEnds_ at each test, so a later end is
// respected.
engine::Task HeroController::waitForFlash(std::function<void()> next) {
    co_await engine::waitUntil([this] { return time() >= flashEnds_; });
    next();
}

}  // namespace game
