/*
 * Fills one fixed slot per hero key from the stored hero list and turns taps into a page change, a
 * selection or a purchase. start() reads the records and passes each hero through buildSlot(),
 * which picks the widget and the handlers by the hero's state. Opening a hero leaves its id in
 * selectedHeroId for the hero page to find. A stored selection leads to the main menu and a stored
 * purchase to a reload, while a refusal opens a warning. Meanwhile update() moves the tutorial's
 * speeches along.
 */
#include "game/screens/heroes/hero_list_controller.h"

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/furniture/sounds.h"
#include "game/furniture/speech_bubble.h"
#include "game/screens/heroes/hero_info.h"
#include "game/screens/heroes/hero_requests.h"
#include "game/screens/heroes/hero_rules.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/hero_keys.h"

namespace game {

namespace {

constexpr engine::Vec2 kWidgetPosition{0, -130};
constexpr engine::Vec2 kWidgetScale{1, 1};
// Under the lock the portrait loses most of its colour.
constexpr engine::Color kLockedPortrait{0.42f, 0.42f, 0.5f, 1};

// stepTutorial() shows the first at once and the second after a tap.
constexpr const char* kFirstSpeech = "You can see your heros here";
constexpr const char* kSecondSpeech = "Now let's upgrade your hero,so tap on the boy hero's icon";

engine::Button* buttonOf(engine::GameObject* o) {
    return o ? o->getComponent<engine::Button>() : nullptr;
}

}  // namespace

void HeroListController::readProperties(const engine::Properties& p) {
    // The hero keys double as the layout's property names, so slots_[i] belongs to key i.
    // charSprites_ is read with the same index and must keep the same order.
    for (std::size_t i = 0; i < kHeroKeys.size(); ++i)
        p.ref(kHeroKeys[i], slots_[i]);
    p.read("charSprites", charSprites_);
    p.read("lockedImage", lockedImage_);
    p.ref("selectImage", selectImage_);
    p.ref("chosenImage", chosenImage_);
    p.ref("buyWithCoin", buyWithCoin_);
    p.ref("unlockImage", unlockImage_);
    p.ref("panelImg", panelImg_);
    p.ref("tutorialPanelImg", tutorialPanelImg_);
    p.ref("tutorialScrollPanelImg", tutorialScrollPanelImg_);
    p.ref("popUpBuyHeroObj", popUpBuyHeroObj_);
    p.ref("popUpBuyHeroName", popUpBuyHeroName_);
    p.ref("popUpBuyHeroImage", popUpBuyHeroImage_);
    p.ref("popUpBuyHeroBuyBtn", popUpBuyHeroBuyBtn_);
    p.ref("popUpBuyHeroCancelBtn", popUpBuyHeroCancelBtn_);
    p.read("buyCharacterClip", buyCharacterClip_);
    p.read("popUpClip", popUpClip_);
    p.ref("generalSpeech", generalSpeech_);
}

// The flags are read before start() because buildSlot() already asks tutorialRunning() when it
// sets up a price button.
void HeroListController::awake() {
    tutorialStateData_ = LocalStorage::readTutorialStateData();
}

void HeroListController::start() {
    sceneController_ = SceneController::Instance();
    if (auto* shop = buttonOf(find("shopBtn"))) shop->onClick().replace([this] { shopScece(); });
    // The back button (and the Back key, once, on the press) plays its own sound.
    if (auto* back = findComponent<furniture::BackButton>("backBtn"))
        back->onBack([this] { leaveToMainMenu(); });

    // With no stored profile the balances show a default Player, and with no stored list the slots
    // stay as the layout made them.
    auto heros = LocalStorage::readHerosData();
    auto player = LocalStorage::readPlayerData();
    const Player profile = player ? player->player : Player{};
    showBalances(engine(), profile);
    loadHeros(heros ? heros->heros : std::vector<Hero>{}, profile);
}

// The token travels with the requests whose callbacks capture `this`, so it is released together
// with the page.
void HeroListController::onDestroy() {
    alive_.reset();
}

void HeroListController::update() {
    if (tutorialRunning()) stepTutorial();
}

// Without stored flags there is no tutorial, so the page behaves as if this step were done.
bool HeroListController::tutorialRunning() const {
    return tutorialStateData_ && !tutorialStateData_->isHerosList;
}

// ----------------------------------------------------------------------------------------------
// The slots

HeroListController::Slot HeroListController::slotOf(int index) const {
    // Each pointer in the result can be null: a slot missing from the layout gives an empty Slot,
    // and a slot without a portrait or cover leaves just those fields unset. Callers have to test
    // what they use.
    Slot s;
    s.root = slots_[static_cast<std::size_t>(index)];
    if (!s.root) return s;
    if (auto* portrait = s.root->findChild("portrait")) {
        s.portrait = portrait->getComponent<engine::Image>();
        s.portraitBtn = portrait->getComponent<engine::Button>();
    }
    s.cover = s.root->findChild("cover");
    return s;
}

// A hero without a slot is logged and skipped, so one unknown name does not keep the others from
// showing.
void HeroListController::loadHeros(const std::vector<Hero>& heros, const Player& player) {
    for (const Hero& hero : heros) {
        auto index = heroIndex(hero.name);
        if (!index) {
            engine::logWarning("Hero list: no slot for the hero \"" + hero.name + "\"");
            continue;
        }
        buildSlot(hero, *index, player);
    }
}

void HeroListController::buildSlot(const Hero& hero, int index, const Player& player) {
    Slot slot = slotOf(index);
    if (!slot.root) return;
    // The tutorial sends the player to the boy, so his portrait opens his page in every state, and
    // his cover stays even when he is owned.
    const bool isBoy = hero.name == "boy";
    // The click handlers outlive `hero`, which refers into a list that start() drops, so they
    // capture copies.
    const std::string id = hero.id;
    if (auto* info = slot.root->getComponent<HeroInfo>()) info->setHeroId(id);
    if (slot.portrait && static_cast<std::size_t>(index) < charSprites_.size())
        slot.portrait->setSprite(charSprites_[static_cast<std::size_t>(index)]);
    // stepTutorial() switches this button off during the first speech and on again after the
    // second.
    if (isBoy) boyPortraitBtn_ = slot.portraitBtn;
    if (slot.portraitBtn && isBoy)
        slot.portraitBtn->onClick().replace([this, id] { goToHeroPage(id); });

    const HeroSlotState state = heroSlotState(hero, player);
    setActive(slot.root->findChild("glow"), state == HeroSlotState::Selected);
    if (state == HeroSlotState::Selected || state == HeroSlotState::Owned) {
        if (!isBoy) {
            // The cover lies over the portrait and would keep taps from it. It must not be touched
            // once destroyed, and the return at the end of this branch sees to that.
            if (slot.cover) slot.cover->destroy();
            if (slot.portraitBtn)
                slot.portraitBtn->onClick().replace([this, id] { goToHeroPage(id); });
        }
        if (state == HeroSlotState::Selected) {
            placeCopy(*this, chosenImage_, slot.root, kWidgetPosition, kWidgetScale);
        } else if (auto* select =
                       placeCopy(*this, selectImage_, slot.root, kWidgetPosition, kWidgetScale)) {
            if (auto* b = buttonOf(select)) {
                // Several owned heroes can show a select button at once, so each handler carries
                // its own button for the request.
                b->onClick().replace([this, b, id] { sendSelect(id, b); });
            }
        }
        return;
    }

    // Not owned: the cover takes the taps and opens the page. (An owned hero's cover, the
    // boy's, which stays, lets them through to the portrait.)
    if (auto* coverBtn = buttonOf(slot.cover)) {
        coverBtn->setEnabled(true);
        coverBtn->onClick().replace([this, id] { goToHeroPage(id); });
    }
    if (state == HeroSlotState::Locked) {
        auto* lock = placeCopy(*this, unlockImage_, slot.root, kWidgetPosition, kWidgetScale);
        setChildText(lock, "Lv " + std::to_string(hero.levelRequired));
        if (slot.cover) {
            if (auto* coverImage = slot.cover->getComponent<engine::Image>()) {
                coverImage->setSprite(lockedImage_);
                // Plain white replaces the cover's own tint, so the locked sprite appears in its
                // true colours.
                coverImage->setColor({1, 1, 1, 1});
            }
        }
        if (slot.portrait) slot.portrait->setColor(kLockedPortrait);
        return;
    }
    // Only a hero for sale gets this far; the selected, owned and locked states have returned
    // above.
    auto* price = placeCopy(*this, buyWithCoin_, slot.root, kWidgetPosition, kWidgetScale);
    const std::string priceText = std::to_string(hero.costAmount);
    setChildText(price, priceText);
    if (auto* b = buttonOf(price)) {
        const std::string key = hero.name;
        b->onClick().replace([this, key, id, priceText] { showBuyHeroPopup(key, id, priceText); });
        // The button stays off until the page is built again with this tutorial step done.
        if (key == "zombie" && tutorialRunning()) b->setInteractable(false);
    }
}

// ----------------------------------------------------------------------------------------------
// Navigation

bool HeroListController::beginLeaving() {
    // Lets only the first exit through. True also means that sceneController_ is set, so callers
    // use it without a check.
    if (leaving_ || !sceneController_) return false;
    leaving_ = true;
    return true;
}

void HeroListController::goToHeroPage(const std::string& heroId) {
    if (!beginLeaving()) return;
    furniture::playSound(engine(), furniture::kClickSound);
    // Has to be set before the scene changes, because the hero page reads it while it starts.
    selectedHeroId = heroId;
    sceneController_->loadCharScene();
}

void HeroListController::shopScece() {
    if (!beginLeaving()) return;
    furniture::playSound(engine(), furniture::kClickSound);
    sceneController_->loadShopScene();
}

// Brings its own sound, while the back button, which has one already, calls leaveToMainMenu()
// directly.
void HeroListController::mainScece() {
    furniture::playSound(engine(), furniture::kBackClickSound);
    leaveToMainMenu();
}

void HeroListController::leaveToMainMenu() {
    if (beginLeaving()) sceneController_->loadMainScene();
}

// ----------------------------------------------------------------------------------------------
// The buy popup

void HeroListController::showBuyHeroPopup(const std::string& heroKey, const std::string& heroId,
                                          const std::string& price) {
    playPopUpSound(engine(), popUpClip_);
    showDim(panelImg_, true);
    showPopup(popUpBuyHeroObj_);
    // One popup serves all the heroes, so price, handlers, name and picture are set anew at each
    // opening.
    if (popUpBuyHeroBuyBtn_) {
        setChildText(&popUpBuyHeroBuyBtn_->gameObject(), price);
        // Switched on each time, so that no earlier state of the shared button carries over to
        // another hero.
        popUpBuyHeroBuyBtn_->setInteractable(true);
        popUpBuyHeroBuyBtn_->onClick().replace([this, heroId] { buyCharacter(heroId); });
    }
    if (popUpBuyHeroCancelBtn_)
        popUpBuyHeroCancelBtn_->onClick().replace([this] { cancelPopupBuyHero(); });
    if (auto index = heroIndex(heroKey)) {
        if (popUpBuyHeroName_) popUpBuyHeroName_->setText(heroDisplayName(heroKey));
        if (popUpBuyHeroImage_ && static_cast<std::size_t>(*index) < charSprites_.size())
            popUpBuyHeroImage_->setSprite(charSprites_[static_cast<std::size_t>(*index)]);
    }
}

void HeroListController::cancelPopupBuyHero() {
    furniture::playSound(engine(), furniture::kClickSound);
    showDim(panelImg_, false);
    setActive(popUpBuyHeroObj_, false);
}

// The warning closes itself (with the click sound) before this runs.
void HeroListController::warningOkBtnClick() {
    showDim(panelImg_, false);
    setActive(popUpBuyHeroObj_, false);
}

void HeroListController::showRefusal(const PurchaseRefusal& refusal) {
    // The stored profile is the server's again: the pills count to it.
    if (const auto stored = LocalStorage::readPlayerData()) countBalances(engine(), stored->player);
    // Kept by value for the handler, which runs after this method has returned. Only an
    // out-of-date refusal reloads the scene; any other leaves the list as it is.
    const bool rebuild = refusal.kind == RefusalKind::OutOfDate;
    showWarning(engine(), refusal.message, [this, rebuild] {
        warningOkBtnClick();
        if (rebuild && sceneController_) sceneController_->reloadScene();
    });
}

// ----------------------------------------------------------------------------------------------
// Requests

void HeroListController::selectCharacter(const std::string& heroId) {
    // Has no button to offer, so the request is sent with a null one.
    sendSelect(heroId, nullptr);
}

void HeroListController::sendSelect(const std::string& heroId, engine::Button* button) {
    // The `always` callback needs nothing from the page; moving on to the menu is left to
    // `stored`, which does.
    hero_requests::selectHero(
        heroId, alive_,
        hero_requests::holdingButton(
            button, [this](const PurchaseRefusal& refusal) { showRefusal(refusal); },
            {.always = [](bool) { PlayerSelectedHero::IsSelected() = true; },
             .stored = [this] { onSelectCharComplete(); }}));
}

void HeroListController::onSelectCharComplete() {
    // A selection that completes after another exit was taken changes nothing more here.
    if (!beginLeaving()) return;
    furniture::playSound(engine(), furniture::kClickSound);
    sceneController_->loadMainScene();
}

void HeroListController::buyCharacter(const std::string& heroId) {
    // The price the popup showed is the stored hero's.
    const auto stored = LocalStorage::readHerosData();
    // Copied out so that it stays valid apart from the list. The loop runs to the end, so of two
    // entries with the same id the later one is used.
    std::optional<Hero> hero;
    if (stored)
        for (const Hero& h : stored->heros)
            if (h.id == heroId) hero = h;
    // An id that is not in the stored list sends no request.
    if (!hero) return;
    hero_requests::buyHero(
        *hero, alive_,
        hero_requests::holdingButton(popUpBuyHeroBuyBtn_,
                                     [this](const PurchaseRefusal& r) { showRefusal(r); },
                                     {.stored = [this] { onBuyCharComplete(); }}));
}

void HeroListController::onBuyCharComplete() {
    // Unlike the hero page there is no flash to wait for: the sound starts and the scene is built
    // again at once.
    if (!sceneController_) return;
    if (auto* effects = sceneController_->getEffectAudioSource()) {
        effects->setClip(buyCharacterClip_);
        effects->play();
    }
    sceneController_->reloadScene();
}

// ----------------------------------------------------------------------------------------------
// The tutorial's hero-list step

void HeroListController::stepTutorial() {
    // Moves on by at most one state a frame: 0 gives the first speech, 1 waits for a tap, 2 frees
    // the portrait and 3 rests.
    switch (speechState_) {
        case 0:
            // Otherwise a tap on the portrait would open the boy's page before the second speech
            // asks for it.
            if (boyPortraitBtn_) boyPortraitBtn_->setInteractable(false);
            showSpeech(kFirstSpeech);
            speechState_ = 1;
            break;
        case 1:
            // The boy's portrait is still off during this frame's press, so this tap only
            // moves the speech on.
            if (input().pointerPressed()) {
                showSpeech(kSecondSpeech);
                speechState_ = 2;
            }
            break;
        case 2:
            // This runs a frame after the tap at the earliest, which keeps the portrait off for
            // the whole frame of that tap.
            if (slots_[0]) {
                if (boyPortraitBtn_) boyPortraitBtn_->setInteractable(true);
                speechState_ = 3;
            }
            break;
        default:
            break;
    }
}

// Switches both panels on for each speech. A SpeechBubble takes the text itself; without one the
// plain object is made visible and the text put into it.
void HeroListController::showSpeech(const std::string& text) {
    setActive(tutorialPanelImg_, true);
    setActive(tutorialScrollPanelImg_, true);
    furniture::playSound(engine(), kPopUpPageSound);
    // The bubble pops in again with each speech.
    if (auto* bubble =
            generalSpeech_ ? generalSpeech_->getComponent<furniture::SpeechBubble>() : nullptr) {
        bubble->say(text);
        return;
    }
    setActive(generalSpeech_, true);
    setChildText(generalSpeech_, text);
}

}  // namespace game
