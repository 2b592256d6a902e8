/*
 * Builds the shop screen from the stored profile, hero list and catalogue, then runs its taps,
 * countdowns and purchase animation. start() loads those records before fill(), which reads them
 * to decide what each box shows. Box taps go through showPopup(), which turns a kind string into
 * an offer and a buy callback; the free gold and the special offer skip that step. busy_ holds
 * back popups and reloads while a purchase is out, and alive_ tells late replies whether the
 * screen still exists. A finished celebration or a free-gold refresh reloads the scene instead of
 * patching boxes in place.
 */
#include "game/screens/shop/shop_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/furniture/working_button.h"
#include "game/screens/shop/shop_boxes.h"
#include "game/screens/shop/shop_item_popup.h"
#include "game/screens/shop/shop_purchases.h"
#include "game/screens/shop/shop_texts.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/paying_request.h"
#include "game/state/web_api/web_api.h"
#include "platform/store/store_purchase.h"

namespace game {

namespace {

constexpr std::int32_t kLastHour = 3600;
constexpr int kFlyingIcons = 8;
constexpr double kFlySeconds = 0.75;
constexpr const char* kMoneyIcon = "shop/cash";

// A key that heroIndex() does not know gives an empty path, which setPicture() and the popup both
// take as "leave the picture as it is".
std::string portraitOf(std::string_view heroKey) {
    if (!heroIndex(heroKey)) return {};
    return "heroes/" + std::string(heroKey) + "/portrait";
}

using shop::buttonOf;
using shop::textIn;

void setText(engine::GameObject* box, const char* name, const std::string& text) {
    if (auto* t = textIn(box, name)) t->setText(text);
}

void setPicture(engine::GameObject* box, const std::string& sprite) {
    // An empty sprite is not an error: the box keeps the picture the layout gave it.
    if (sprite.empty() || !box) return;
    if (auto* o = box->findChild("picture"))
        if (auto* image = o->getComponent<engine::Image>()) image->setSprite(sprite);
}

// A locked box keeps its picture under the lock and shows no price.
void showLocked(engine::GameObject* box) {
    if (!box) return;
    if (auto* o = box->findChild("locked")) o->setActive(true);
    if (auto* o = box->findChild("priceChip")) o->setActive(false);
}

// A hero's closed box says why: a tick for a hero the player owns, a star for one fully
// upgraded, the padlock (with the level it waits for) for one not for sale yet.
void showHeroLocked(engine::GameObject* box, const shop::HeroLockLook& look) {
    showLocked(box);
    engine::GameObject* locked = box ? box->findChild("locked") : nullptr;
    if (!locked) return;
    const std::pair<const char*, shop::HeroLock> marks[] = {
        {"lockIcon", shop::HeroLock::NotForSale},
        {"ownedMark", shop::HeroLock::Owned},
        {"maxedMark", shop::HeroLock::Maxed}};
    // Sets all three marks, not just the matching one, so a mark left on in the layout is turned
    // off and at most one shows.
    for (auto [name, reason] : marks)
        if (auto* o = locked->findChild(name)) o->setActive(look.reason == reason);
    setText(locked, "lockReason", look.label);
}

// Binds a box's tap; an entry without a box is left out, and said so once per section.
template <class Item>
std::size_t shownCount(const std::vector<Item>& items,
                       const std::vector<engine::GameObject*>& boxes, const char* section) {
    // The result bounds the loops in fill() and fillGolds(), which index items and boxes with the
    // same i. With 7 entries and 6 boxes it returns 6 and warns; with 4 entries and 6 boxes it
    // returns 4 and the last two boxes are not touched.
    if (items.size() > boxes.size())
        engine::logWarning("Shop: " + std::to_string(items.size()) + " " + section +
                           " entries for " + std::to_string(boxes.size()) +
                           " boxes; the rest are not shown");
    return std::min(items.size(), boxes.size());
}

std::string sprite(const std::vector<std::string>& sprites, std::size_t index) {
    // The sprite lists come from the layout and may be shorter than the catalogue; an index past
    // the end gives an empty name instead of reading out of bounds.
    return index < sprites.size() ? sprites[index] : std::string();
}

}  // namespace

// These values must be read before start(), because fill() pairs catalogue entries with the box
// lists by position: the order of the references in the layout decides which entry lands in which
// box.
void ShopController::readProperties(const engine::Properties& p) {
    p.refs("gemBoxes", gemBoxes_);
    p.refs("goldBoxes", goldBoxes_);
    p.refs("heroBoxes", heroBoxes_);
    p.refs("maxHeroBoxes", maxHeroBoxes_);
    p.refs("packBoxes", packBoxes_);
    p.read("goldsSprite", goldsSprite_);
    p.read("gemsSprite", gemsSprite_);
    p.read("packsSprite", packsSprite_);
    p.read("buyGemClip", buyGemClip_);
    p.read("buyGoldClip", buyGoldClip_);
    p.read("buyPackClip", buyPackClip_);
    p.read("buyHeroClip", buyHeroClip_);
    p.read("countClip", countClip_);
}

void ShopController::start() {
    sceneController_ = SceneController::Instance();
    pills_ = findComponent<furniture::BalancePills>("balancePills");
    warning_ = findComponent<furniture::WarningPopup>("warningPopup");
    popUp_ = findComponent<shop::ShopItemPopup>("popUpObj");
    popUpHeroMax_ = findComponent<shop::ShopItemPopup>("popUpHeroMaxObj");
    back_ = findComponent<furniture::BackButton>("backBtn");
    if (back_) back_->onBack([this] { mainScece(); });
    freeGoldsWatchAdsBtn_ = findComponent<engine::Button>("freeGoldsWatchAdsBtn");
    heroNGemCountDownText_ = findComponent<engine::Text>("heroNGemCountDownText");
    heroNGemLocked_ = find("heroNGemLocked");
    heroNGemBuyBtn_ = findComponent<engine::Button>("heroNGemBuyBtn");
    heroNGemAnimator_ = findComponent<engine::Animator>("heroNGemCountDown");
    coinTimerTxt_ = findComponent<engine::Text>("coinTimerTxt");
    goldBoxLockedImg_ = find("goldBoxLockedImg");
    freeGoldAnimator_ = findComponent<engine::Animator>("freeGoldShimmer");

    // shown_ and heros_ must be set before fill(): heroLockLook() uses both to explain why a
    // hero's box is closed. Without a stored profile shown_ keeps its default values.
    const auto player = LocalStorage::readPlayerData();
    if (player) shown_ = player->player;
    if (const auto stored = LocalStorage::readHerosData()) heros_ = stored->heros;
    if (pills_) pills_->set(shown_.coin, shown_.gem);

    if (freeGoldsWatchAdsBtn_)
        freeGoldsWatchAdsBtn_->onClick().replace([this] { onWatchAdsFreeGoldClicked(); });
    if (auto* video = platform::RewardedVideo::instance()) {
        video->addListener(this);
        // Set only when a video service exists and this object was really added to it.
        listening_ = true;
    }
    // With no stored catalogue every section is empty: no box is filled and the special offer is
    // locked. The copy stays in catalogue_ because showVideoCap() and onDestroy() read it later.
    catalogue_ = LocalStorage::readShopData().value_or(LocalShopData{});
    fill(catalogue_);
    showVideoCap();
}

// --- building ---------------------------------------------------------------------------------

void ShopController::fill(const LocalShopData& shop) {
    for (std::size_t i = 0, n = shownCount(shop.packs, packBoxes_, "pack"); i < n; ++i) {
        const PackItem& pack = shop.packs[i];
        setText(packBoxes_[i], "name", pack.name);
        setText(packBoxes_[i], "cost", shop::costText(pack.cost));
        if (auto* button = buttonOf(packBoxes_[i])) {
            if (pack.isAvailable) {
                // The tap handler runs long after this loop, so it holds its own copy of the entry
                // rather than a reference into the catalogue.
                button->onClick().replace([this, pack, i] {
                    showPopup("pack", pack.name, shop::costText(pack.cost), i, pack.id);
                });
            } else {
                showLocked(packBoxes_[i]);
                button->setInteractable(false);
            }
        }
    }
    fillSpecial(shop);
    for (std::size_t i = 0, n = shownCount(shop.gems, gemBoxes_, "gem"); i < n; ++i) {
        const GemItem& gem = shop.gems[i];
        setText(gemBoxes_[i], "amount", std::to_string(gem.amount));
        setText(gemBoxes_[i], "cost", shop::costText(gem.cost));
        if (auto* button = buttonOf(gemBoxes_[i]))
            button->onClick().replace([this, gem, i] {
                showPopup("gem", std::to_string(gem.amount), shop::costText(gem.cost), i, gem.id);
            });
    }
    fillGolds(shop);
    for (std::size_t i = 0, n = shownCount(shop.heros, heroBoxes_, "hero"); i < n; ++i) {
        const HeroItem& hero = shop.heros[i];
        auto* button = buttonOf(heroBoxes_[i]);
        setText(heroBoxes_[i], "name", heroDisplayName(hero.name));
        setPicture(heroBoxes_[i], portraitOf(hero.name));
        if (!hero.isAvailable) {
            // The first argument tells the two hero sections apart: false here for buying the
            // hero, true below for the maximum upgrade.
            showHeroLocked(heroBoxes_[i], shop::heroLockLook(false, hero.name, shown_, heros_));
            if (button) button->setInteractable(false);
            // A closed hero gets its name, portrait and lock reason but no cost and no tap
            // handler.
            continue;
        }
        setText(heroBoxes_[i], "cost", shop::costText(hero.cost));
        if (button)
            button->onClick().replace([this, hero, i] {
                // Passes the raw hero key, not the display name, because showPopup() derives the
                // title, the portrait and the level text from it.
                showPopup("hero", hero.name, shop::costText(hero.cost), i, hero.id);
            });
    }
    for (std::size_t i = 0, n = shownCount(shop.maxHeros, maxHeroBoxes_, "max upgrade"); i < n;
         ++i) {
        const MaxHeroItem& hero = shop.maxHeros[i];
        auto* button = buttonOf(maxHeroBoxes_[i]);
        setText(maxHeroBoxes_[i], "name", heroDisplayName(hero.name));
        setPicture(maxHeroBoxes_[i], portraitOf(hero.name));
        if (!hero.isAvailable) {
            showHeroLocked(maxHeroBoxes_[i], shop::heroLockLook(true, hero.name, shown_, heros_));
            if (button) button->setInteractable(false);
            continue;
        }
        setText(maxHeroBoxes_[i], "cost", shop::costText(hero.cost));
        if (button)
            button->onClick().replace([this, hero, i] {
                showPopup("maxHero", hero.name, shop::costText(hero.cost), i, hero.id);
            });
    }
}

void ShopController::fillSpecial(const LocalShopData& shop) {
    // Every entry writes the one panel, so the last one is what shows.
    const SpecialItem* shownOffer = nullptr;
    for (const SpecialItem& offer : shop.specialItems) {
        shownOffer = &offer;
        if (auto* o = findComponent<engine::Text>("heroNGemHeroName"))
            o->setText(heroDisplayName(offer.value));
        if (auto* o = findComponent<engine::Text>("heroNGemGemAmount"))
            o->setText(offer.extraItems.empty() ? "" : "+" + offer.extraItems.front().value);
        if (auto* o = findComponent<engine::Text>("heroNGemCost"))
            o->setText(shop::costText(offer.cost));
        // The full picture changes only for a known hero; otherwise the panel keeps the sprite it
        // has.
        if (auto* o = findComponent<engine::Image>("heroNGemHeroImage");
            o && heroIndex(offer.value))
            o->setSprite("heroes/" + offer.value + "/full");
    }
    if (!shownOffer) {
        // Without an offer the panel starts locked, and update() then leaves it alone, so the zero
        // in heroNGemTime_ is never acted on.
        offerLocked_ = true;
    } else {
        offerSecondsWhenStored_ = shownOffer->countDownTimestamp;
        // Same formula as in update() and heroNGemCountDown(). With 100 seconds stored and 40 gone
        // since, it gives 100 - 40 - 1 = 59. The subtraction is done in 64 bits so that it cannot
        // overflow before the result is narrowed.
        heroNGemTime_ = static_cast<std::int32_t>(std::int64_t{offerSecondsWhenStored_} -
                                                  secondsSinceStored() - 1);
        if (!shownOffer->isAvailable) offerLocked_ = true;
        if (heroNGemBuyBtn_) {
            const std::string id = shownOffer->id;
            // The special offer goes straight to the claim with no confirmation popup. The id is
            // copied because shownOffer points into the catalogue and the handler outlives this
            // call.
            heroNGemBuyBtn_->onClick().replace([this, id] { onClaimCompleted("special", id); });
        }
        offerCountdown_ = startTask(heroNGemCountDown());
    }
    // Covers a missing offer and one marked unavailable. An offer that has merely run out of time
    // is locked by update().
    if (offerLocked_) {
        if (heroNGemLocked_) heroNGemLocked_->setActive(true);
        if (heroNGemBuyBtn_) heroNGemBuyBtn_->setInteractable(false);
    }
}

void ShopController::fillGolds(const LocalShopData& shop) {
    // Taken from the first gold entry whether or not that entry is available or has a box. An
    // empty list leaves the default id.
    if (!shop.golds.empty()) freeGoldId_ = shop.golds.front().id;
    bool freeGoldReady = false;
    for (std::size_t i = 0, n = shownCount(shop.golds, goldBoxes_, "gold"); i < n; ++i) {
        const GoldItem& gold = shop.golds[i];
        auto* button = buttonOf(goldBoxes_[i]);
        if (!gold.isAvailable) {
            showLocked(goldBoxes_[i]);
            if (button) button->setInteractable(false);
            // Only the first gold entry is the free one, so only it owns the lock image and the
            // countdown; other closed entries just show their lock.
            if (i == 0) lockFreeGold(gold.expireTime);
            continue;
        }
        setText(goldBoxes_[i], "amount", std::to_string(gold.amount));
        if (i == 0) {
            freeGoldReady = true;
            setText(goldBoxes_[i], "cost", "FREE");
            if (button)
                button->onClick().replace([this, gold] { buyItem("coin", gold.id, false); });
            continue;
        }
        setText(goldBoxes_[i], "cost", shop::costText(gold.cost));
        if (button)
            button->onClick().replace([this, gold, i] {
                showPopup("coin", std::to_string(gold.amount), shop::costText(gold.cost), i,
                          gold.id);
            });
    }
    // Set on every path, so the shimmer is also switched off when the first entry is closed or the
    // list is empty.
    if (freeGoldAnimator_) freeGoldAnimator_->setBool("ready", freeGoldReady);
}

// With no video reward left today the card says so and plays no ad: a player never watches a
// whole video to be told it pays nothing.
void ShopController::showVideoCap() {
    if (!freeGoldsWatchAdsBtn_) return;
    // Only an exact 0 counts as used up; any other figure leaves the button usable and the card's
    // texts as the layout has them.
    const bool spent = catalogue_.freeGoldVideosLeft == 0;
    freeGoldsWatchAdsBtn_->setInteractable(!spent);
    if (!spent) return;
    engine::GameObject& card = freeGoldsWatchAdsBtn_->gameObject();
    if (auto* title = textIn(&card, "videoTitle")) {
        title->setShrinkToFit(true);
        title->setText(kNoVideosTitle);
    }
    engine::GameObject* chip = card.findChild("playChip");
    if (auto* icon = chip ? chip->findChild("playIcon") : nullptr) icon->setActive(false);
    if (auto* reward = textIn(chip, "reward")) {
        reward->setShrinkToFit(true);
        reward->setText(kNoVideosLine);
    }
}

void ShopController::lockFreeGold(std::int32_t expireTime) {
    if (goldBoxLockedImg_) goldBoxLockedImg_->setActive(true);
    // A negative time means there is nothing to count: the lock stays up, the timer text is hidden
    // and no countdown starts, so this path never asks the server for a new catalogue.
    if (expireTime < 0) {
        if (coinTimerTxt_) coinTimerTxt_->gameObject().setActive(false);
        return;
    }
    if (coinTimerTxt_) coinTimerTxt_->gameObject().setActive(true);
    coinCountdown_ = startTask(coinTimer(expireTime));
    // The call returns a reference to the stored flag, so the assignment below clears it at the
    // source. The timer is then started once, not at every rebuild of the screen, until something
    // sets the flag again.
    if (LocalShopTimer::IsFirstTimeVisitShop()) {
        LocalShopTimer::IsFirstTimeVisitShop() = false;
        if (sceneController_) sceneController_->startTimePlayedTimer();
    }
}

void ShopController::showPopup(const std::string& kind, const std::string& amount,
                               const std::string& cost, std::size_t index, const std::string& id) {
    // Taps are dropped without a sound while a purchase or claim is out, so no second one can be
    // confirmed on top of it.
    if (busy_) return;
    furniture::playSound(engine(), furniture::kClickSound);
    shop::ShopOffer offer;
    shop::ShopItemPopup* popup = popUp_;
    std::function<void()> onBuy;
    if (kind == "coin") {
        // The cost becomes the label of the buy button, and true shows a currency icon beside it.
        // No currency sprite is given, so the popup falls back to the icon from its layout.
        offer = {amount + " Golds", sprite(goldsSprite_, index), cost, true, {}};
        onBuy = [this, id] { buyItem("coin", id, false); };
    } else if (kind == "gem") {
        // Gems and packs are paid for in money through the store: the confirmation names the
        // price, with the banknote the box shows.
        offer = {amount + " Gems", sprite(gemsSprite_, index), cost, true, {}, kMoneyIcon};
        onBuy = [this, id] { onClaimCompleted("gem", id); };
    } else if (kind == "hero") {
        // Here amount carries the hero key. The box index is not used, since the picture comes
        // from the key and not from a sprite list.
        offer = {heroDisplayName(amount), portraitOf(amount), cost, true, {}};
        onBuy = [this, id] { buyItem("hero", id, false); };
    } else if (kind == "maxHero") {
        // Maximum upgrades use their own popup, and only they fill in the level text.
        popup = popUpHeroMax_;
        offer = {"Max Upgrade " + heroDisplayName(amount), portraitOf(amount), cost, true,
                 shop::maxLevelText(amount)};
        onBuy = [this, id] { buyItem("maxHero", id, false); };
    } else if (kind == "pack") {
        offer = {amount, sprite(packsSprite_, index), cost, true, {}, kMoneyIcon};
        onBuy = [this, id] { onClaimCompleted("pack", id); };
    } else {
        // The kind strings passed by fill() and fillGolds() must match the branches above; an
        // unknown kind plays the click and opens nothing.
        return;
    }
    // The empty last argument means that cancelling runs no callback.
    if (popup) popup->offer(offer, std::move(onBuy), {});
}

// --- timers -----------------------------------------------------------------------------------

// Both countdowns count from the server's figure on the wall clock (shop_catalogue.h), so a
// pause, the background or a slow frame costs them nothing; they look once a frame and write
// when the second changes.
engine::Task ShopController::heroNGemCountDown() {
    const std::int32_t stored = offerSecondsWhenStored_;
    // No real time left equals this start value, so the first pass always writes the text and the
    // animator flag.
    std::int64_t shown = std::numeric_limits<std::int64_t>::min();
    // The loop has no exit of its own and goes on after the offer has run out; update() does the
    // locking.
    for (;;) {
        const std::int64_t left = std::int64_t{stored} - secondsSinceStored();
        // The panel counts the second under way as gone (it locks once 2 seconds are left).
        heroNGemTime_ = static_cast<std::int32_t>(left - 1);
        if (left != shown) {
            shown = left;
            if (heroNGemCountDownText_)
                heroNGemCountDownText_->setText(
                    shop::offerCountdownText(static_cast<std::int32_t>(left)));
            if (heroNGemAnimator_)
                heroNGemAnimator_->setBool("lastHour", left > 0 && left < kLastHour);
        }
        co_await engine::nextFrame();
    }
}

engine::Task ShopController::coinTimer(std::int32_t expireTime) {
    std::int32_t shown = -1;
    for (;;) {
        const std::int32_t left = secondsLeftNow(expireTime);
        // Written before the end test below, so the final value is shown before the new catalogue
        // is requested.
        if (left != shown && coinTimerTxt_) coinTimerTxt_->setText(shop::coinTimerText(left));
        shown = left;
        if (left <= 0) break;
        co_await engine::nextFrame();
    }
    fetchReadyFreeGold();
}

void ShopController::fetchReadyFreeGold() {
    // Once per countdown: a catalogue that still says "not yet" starts a new countdown from
    // the server's figure.
    std::weak_ptr<bool> alive = alive_;
    // The reply is stored whether or not the screen is still open, because the catalogue belongs
    // to the account. Only the inner callback touches this object, and a failed reply or request
    // is just logged.
    WebApi::get<ShopResponse>(
        endpoints::kShop,
        [this, alive](ShopResponse reply) {
            if (!reply.ok()) return engine::logWarning(reply.message);
            storeShopCatalogue(reply, [this, alive] {
                // alive must be tested first: once it has expired, reading busy_ would go through
                // a destroyed object. While a purchase is out the reload is skipped, since
                // celebrate() would be cut off by it.
                if (alive.expired() || busy_) return;
                stopListening();
                if (sceneController_) sceneController_->reloadScene();
            });
        },
        [](WebApiError error) { engine::logError(error.detail); });
}

engine::Task ShopController::celebrate(std::shared_ptr<Purchase> purchase) {
    // Only gains make icons fly. A hero paid for with gems lowers the balance, so both flags are
    // false and just the pills count.
    const bool gems = purchase->after.gem > purchase->before.gem;
    const bool coins = purchase->after.coin > purchase->before.coin;
    engine::GameObject* layer = find("flyLayer");
    // Gems fly only when gems alone have grown; a sale that adds both sends coins to the coin
    // pill.
    engine::GameObject* icon = find(gems && !coins ? "flyingGem" : "flyingCoin");
    engine::GameObject* target =
        find(gems && !coins ? "balancePills/gemPill/Icon" : "balancePills/coinPill/Icon");
    std::vector<engine::GameObject*> flying;
    // Screen rects have y down; the layer's children are placed from its bottom-left corner.
    auto centre = [](engine::GameObject* o, engine::Vec2 fallback) {
        if (!o || !o->rect()) return fallback;
        const engine::RectF r = o->rect()->screenRect();
        // Takes the middle of the rect and flips y on a 1080-high screen: a rect at y 100 with
        // height 80 has its middle at 140 and gives 1080 - 140 = 940.
        return engine::Vec2{r.x + r.w / 2, 1080 - (r.y + r.h / 2)};
    };
    const engine::Vec2 from =
        centre(purchase->origin.empty() ? nullptr : find(purchase->origin), {960, 540});
    const engine::Vec2 to = centre(target, {960, 540});
    if (layer && icon && (gems || coins))
        for (int i = 0; i < kFlyingIcons; ++i)
            if (auto* copy = engine().instantiate(*icon, layer)) {
                copy->setActive(true);
                flying.push_back(copy);
            }
    // The pills start counting at once and run alongside the flight instead of waiting for the
    // icons to land.
    if (pills_) pills_->countTo(purchase->after.coin, purchase->after.gem);
    const double begun = time();
    int ticks = 0;
    while (time() - begun < kFlySeconds + 0.1 * kFlyingIcons) {
        const double t = time() - begun;
        for (std::size_t i = 0; i < flying.size(); ++i) {
            // Each icon bursts out from the middle, then swoops to the pill.
            const double local = std::clamp((t - 0.08 * i) / kFlySeconds, 0.0, 1.0);
            // Steps of 0.785 radians are an eighth of a turn, so 8 icons spread evenly over an
            // ellipse 160 wide and 120 high to each side of the start.
            const float angle = static_cast<float>(i) * 0.785f;
            const engine::Vec2 burst{from.x + 160 * std::cos(angle),
                                     from.y + 120 * std::sin(angle)};
            const float k = static_cast<float>(local);
            // The burst is complete after a third of the flight, just as the pull towards the pill
            // begins. Squaring that pull makes it start slowly: halfway through it, an icon has
            // covered only a quarter of the way.
            const float out = std::min(1.0f, k * 3);
            const float in = std::max(0.0f, (k - 0.33f) / 0.67f);
            engine::Vec2 p{from.x + (burst.x - from.x) * out, from.y + (burst.y - from.y) * out};
            p = {p.x + (to.x - p.x) * in * in, p.y + (to.y - p.y) * in * in};
            flying[i]->setPosition(p.x, p.y);
            // Hides an icon once it has landed, while later ones are still in the air.
            flying[i]->setActive(local < 1.0);
        }
        // Plays at most 6 count sounds, 0.15 seconds apart, the last one just after 0.75 s. One
        // per frame at most, so a slow frame delays sounds rather than stacking them.
        if (t > 0.15 * ticks && ticks < 6 && sceneController_) {
            if (auto* effect = sceneController_->getEffectAudioSource())
                effect->playOneShot(countClip_, 0.6f);
            ++ticks;
        }
        co_await engine::nextFrame();
    }
    // The copies are removed before the exits below, so none stays behind on a path that does not
    // reload the scene.
    for (auto* o : flying)
        o->destroy();
    if (!purchase->catalogueStored) co_return;  // the catalogue's arrival rebuilds the screen
    // Checked before the reload: a true result ends this task with the screen left as it is.
    if (nextWaiting()) co_return;
    closePopups();
    stopListening();
    if (sceneController_) sceneController_->reloadScene();
}

// --- every frame ------------------------------------------------------------------------------

void ShopController::update() {
    // Worked out from the clock each frame, so the lock does not depend on how far the countdown
    // task has run.
    if (!offerLocked_)
        heroNGemTime_ = static_cast<std::int32_t>(std::int64_t{offerSecondsWhenStored_} -
                                                  secondsSinceStored() - 1);
    if (!offerLocked_ && heroNGemTime_ <= 1) {
        // Once set, this flag skips both blocks, so the panel is locked a single time. A stored
        // figure of 100 locks after 98 seconds, when the value is 100 - 98 - 1 = 1.
        offerLocked_ = true;
        if (heroNGemLocked_) heroNGemLocked_->setActive(true);
        if (heroNGemBuyBtn_) heroNGemBuyBtn_->setInteractable(false);
    }
}

void ShopController::onDestroy() {
    // Dropped first: the callbacks hold only weak references, so from here on any late reply finds
    // them expired and keeps away from this object.
    alive_.reset();
    stopListening();
    // A reward earned is a reward paid, screen or no screen: what still waited goes out now,
    // and only the save files hear of its answer.
    for (const Order& order : waiting_)
        buyWithProfile(
            endpoints::kShopBuy,
            BuyShopItem{order.id, order.withAds, shop::shownCost(catalogue_, order.kind, order.id)},
            {.needsShop = true}, {}, {});
    // Each order has been sent above, so emptying the queue keeps it from going out a second time.
    waiting_.clear();
}

}  // namespace game
