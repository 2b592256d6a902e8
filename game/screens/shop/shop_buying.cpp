// The shop's buying: a purchase or claim from the tap through the paying request, its
// retries and refusals to the rebuilt screen, and the free gold earned with a video.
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

using shop::buttonOf;
using shop::textIn;

// --- buying -----------------------------------------------------------------------------------

void ShopController::buyItem(const std::string& kind, const std::string& id, bool withAds) {
    if (busy_) {
        // A reward earned while another purchase is out waits its turn (taps cannot come:
        // their buttons are off until the answer).
        if (withAds) waiting_.push_back(Order{kind, id, withAds});
        // Any other order arriving while busy is dropped.
        return;
    }
    // Held until a refusal, a cancel or a failed refresh clears it, or until a waiting order takes
    // over. A successful sale leaves it set, as the screen is then rebuilt.
    busy_ = true;
    engine::Button* pressed = nullptr;
    engine::Text* label = nullptr;
    // Finds the widget that shows the work in progress: the video button for a reward, the first
    // gold box for the free gold, and otherwise the buy button of the popup that belongs to the
    // kind. Only the first two have a label to pass along.
    if (withAds) {
        pressed = freeGoldsWatchAdsBtn_;
        if (freeGoldsWatchAdsBtn_)
            label = textIn(freeGoldsWatchAdsBtn_->gameObject().findChild("playChip"), "reward");
    } else if (kind == "coin" && id == freeGoldId_ && !goldBoxes_.empty()) {
        pressed = buttonOf(goldBoxes_.front());
        label = textIn(goldBoxes_.front(), "cost");
    } else {
        pressed = kind == "maxHero" ? (popUpHeroMax_ ? popUpHeroMax_->buyButton() : nullptr)
                                    : (popUp_ ? popUp_->buyButton() : nullptr);
    }
    for (auto* popup : {popUp_, popUpHeroMax_})
        if (popup && popup->buyButton()) popup->buyButton()->setInteractable(false);
    furniture::WorkingButton::start(pressed, label);
    // Remembered so that refused() can stop the same button.
    working_ = pressed;

    // Shared, because the reply, the celebration and the catalogue refresh all work on this one
    // record. It takes shown_ as it stands before the sale; the reply fills in the balances after
    // it.
    auto purchase = std::make_shared<Purchase>(Purchase{kind, shown_, {}, false, {}});
    if (withAds)
        purchase->origin = "freeGoldsWatchAdsBtn";
    else if (id == freeGoldId_)
        purchase->origin = "freeGoldBox";
    // The answer may come after the screen has gone, so the callbacks test this before they touch
    // its widgets.
    std::weak_ptr<bool> alive = alive_;
    // The request carries the cost taken from the catalogue on screen, not a freshly fetched one.
    // If the server's price differs, the answer arrives in refused() as OutOfDate.
    buyWithProfile(endpoints::kShopBuy,
                   BuyShopItem{id, withAds, shop::shownCost(catalogue_, kind, id)},
                   {.needsHeroes = kind == "maxHero", .needsShop = true},
                   shop::madeIn(catalogue_, shown_, kind, id, withAds),
                   {.paid =
                        [this, alive, purchase](const Player& player, bool fromState) {
                            purchase->after = player;
                            // The hero page reads the stored list: it must show the new level.
                            if (purchase->kind == "maxHero" && !fromState) refreshStoredHeroes();
                            // Nobody is left to celebrate for, but the catalogue in the save file
                            // still has to catch up with the sale.
                            if (alive.expired()) {
                                refreshCatalogue(this, alive, purchase);
                                return;
                            }
                            afterSale(purchase);
                        },
                    .refused =
                        [this, alive](const PurchaseRefusal& refusal) {
                            if (!alive.expired()) refused(refusal);
                        }});
}

void ShopController::refreshStoredHeroes() {
    // Runs beside the catalogue refresh and nothing waits for it; a failure is only logged and
    // does not undo the sale.
    WebApi::get<HeroResponse>(
        endpoints::kHero,
        [](HeroResponse heros) {
            // An empty list counts as a failure, so it never replaces the heroes already stored.
            if (heros.ok() && !heros.heros.empty())
                LocalStorage::saveHerosData({}, heros.heros);
            else
                engine::logWarning(heros.message);
        },
        [](WebApiError error) { engine::logError(error.detail); });
}

// Runs the purchase that waited its turn; false when none waits.
bool ShopController::nextWaiting() {
    if (waiting_.empty()) return false;
    // Copied before the pop, which destroys the queued element.
    const Order next = waiting_.front();
    waiting_.pop_front();
    // buyItem would put the order straight back in the queue if busy_ were still set; it sets the
    // flag again itself.
    busy_ = false;
    buyItem(next.kind, next.id, next.withAds);
    return true;
}

// Starts a purchase through the platform's store, despite its name: itemId goes to the store, and
// no shop-buy request is sent from here. Once the store reports Purchased, the new balances come
// from the profile, and from there the path is the same as for buyItem: afterSale, or only the
// catalogue refresh if the screen has closed.
void ShopController::onClaimCompleted(const std::string& kind, const std::string& itemId) {
    if (busy_) return;
    busy_ = true;
    engine::logInfo("Shop: claiming " + kind + " " + itemId + " through the app store");
    for (auto* popup : {popUp_, popUpHeroMax_})
        if (popup && popup->buyButton()) popup->buyButton()->setInteractable(false);
    if (heroNGemBuyBtn_) heroNGemBuyBtn_->setInteractable(false);
    auto purchase = std::make_shared<Purchase>(Purchase{kind, shown_, {}, false, {}});
    std::weak_ptr<bool> alive = alive_;
    platform::StorePurchase::instance().purchase(
        itemId, [this, alive, purchase](platform::PurchaseOutcome outcome) {
            if (outcome.result != platform::PurchaseResult::Purchased) {
                if (alive.expired()) return;
                // Cancelling is the player's own choice, so it shows no warning; the offer's
                // button comes back unless the offer is locked.
                if (outcome.result == platform::PurchaseResult::Cancelled) {
                    busy_ = false;
                    closePopups();
                    if (heroNGemBuyBtn_ && !offerLocked_) heroNGemBuyBtn_->setInteractable(true);
                    return;
                }
                // Every other result shows the store's message; refusedShow also clears busy_ and
                // gives the buttons back.
                refusedShow(outcome.message);
                return;
            }
            // The server credits a sale once it has checked the store's receipt; what it
            // credited is in the profile.
            WebApi::get<ProfileResponse>(
                endpoints::kProfile,
                [this, alive, purchase](ProfileResponse reply) {
                    // The store has already reported the sale here, so this goes to refreshFailed,
                    // which restores the screen without claiming that the purchase failed.
                    if (!reply.ok()) {
                        engine::logWarning(reply.message);
                        if (!alive.expired()) refreshFailed();
                        return;
                    }
                    purchase->after = reply.player;
                    // Saved before the test for a closed screen, so the new balances reach the
                    // save file either way.
                    LocalStorage::savePlayerData({}, reply.player);
                    if (alive.expired()) return refreshCatalogue(this, alive, purchase);
                    afterSale(purchase);
                },
                [this, alive](WebApiError error) {
                    engine::logError(error.detail);
                    if (!alive.expired()) refreshFailed();
                });
        });
}

void ShopController::afterSale(std::shared_ptr<Purchase> purchase) {
    // Sold: the popups have nothing more to ask, and the coins fly over a clear screen.
    closePopups();
    // Back and the video button stay off while the coins fly and the catalogue loads. Only
    // refreshFailed turns Back on again; otherwise the rebuilt screen brings fresh buttons.
    if (back_) {
        if (auto* button = back_->getComponent<engine::Button>()) button->setInteractable(false);
    }
    if (freeGoldsWatchAdsBtn_) freeGoldsWatchAdsBtn_->setInteractable(false);
    const std::string& kind = purchase->kind;
    // A kind outside this list gets an empty name and plays no sound.
    const std::string clip = kind == "coin"                        ? buyGoldClip_
                             : kind == "gem"                       ? buyGemClip_
                             : kind == "hero" || kind == "maxHero" ? buyHeroClip_
                             : kind == "pack"                      ? buyPackClip_
                                                                   : std::string();
    if (!clip.empty() && sceneController_)
        if (auto* effect = sceneController_->getEffectAudioSource()) {
            effect->setClip(clip);
            effect->play();
        }
    // Started before the refresh, because onGetShopComplete checks whether the celebration is
    // running to decide who rebuilds the screen.
    celebration_ = startTask(celebrate(purchase));
    refreshCatalogue(this, alive_, std::move(purchase));
}

// Static: it also runs for a screen that has closed, and then touches only the save file.
void ShopController::refreshCatalogue(ShopController* self, std::weak_ptr<bool> alive,
                                      std::shared_ptr<Purchase> purchase) {
    // self may point to a screen that no longer exists, so each use of it comes after a check of
    // alive.
    WebApi::get<ShopResponse>(
        endpoints::kShop,
        [self, alive, purchase](ShopResponse reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                if (!alive.expired()) self->refreshFailed();
                return;
            }
            storeShopCatalogue(reply, [self, alive, purchase] {
                // Set before onGetShopComplete, which returns early during the celebration; the
                // flag then remains as the record that the new catalogue is stored.
                purchase->catalogueStored = true;
                if (!alive.expired()) self->onGetShopComplete(purchase);
            });
        },
        [self, alive](WebApiError error) {
            engine::logError(error.detail);
            if (!alive.expired()) self->refreshFailed();
        });
}

void ShopController::onGetShopComplete(std::shared_ptr<Purchase> purchase) {
    (void)purchase;
    // The celebration rebuilds the screen once it has played out.
    if (celebration_.running()) return;
    // A waiting reward goes before the reload, since the queue belongs to this screen and would be
    // lost with it.
    if (nextWaiting()) return;
    closePopups();
    // The video service must let go of this object before the scene is rebuilt.
    stopListening();
    if (sceneController_) sceneController_->reloadScene();
}

void ShopController::refreshFailed() {
    // The sale (if any) is stored; without a fresh catalogue the screen stays, usable: the
    // popups close, Back works again and the balances are those of the stored profile.
    celebration_.stop();
    // Cleared by hand because no reload follows here to start with a fresh screen.
    busy_ = false;
    closePopups();
    if (back_) {
        // The back button fires only once, so being interactable is not enough: it has to be
        // rearmed too.
        back_->rearm();
        if (auto* button = back_->getComponent<engine::Button>()) button->setInteractable(true);
    }
    if (const auto player = LocalStorage::readPlayerData()) {
        // shown_ has to follow the pills, as the next purchase takes it as its starting balance.
        shown_ = player->player;
        if (pills_) pills_->set(shown_.coin, shown_.gem);
    }
}

void ShopController::refused(const PurchaseRefusal& refusal) {
    busy_ = false;
    // Stopped before a waiting order can start, because buyItem puts its own button in working_.
    furniture::WorkingButton::stop(working_, false);
    working_ = nullptr;
    // The stored profile and catalogue are the server's again: the pills count to them.
    if (const auto player = LocalStorage::readPlayerData()) {
        shown_ = player->player;
        if (pills_) pills_->countTo(shown_.coin, shown_.gem);
    }
    // This case keeps the popups' buy buttons off, so the outdated price cannot be tried again;
    // dismissing the warning reloads the scene.
    if (refusal.kind == RefusalKind::OutOfDate) {
        // The price on screen is not the server's: shown again, then built from the catalogue
        // just stored.
        furniture::playSound(engine(), furniture::kWarningSound);
        if (warning_)
            warning_->show("Ooops!", refusal.message, [this] {
                closePopups();
                stopListening();
                if (sceneController_) sceneController_->reloadScene();
            });
        return;
    }
    // When an order was waiting, it starts now and this refusal shows no message.
    if (nextWaiting()) return;
    // Nothing was paid: the shop's own words. A refusal speaks with the server's; an outcome
    // still unknown claims no failure.
    const bool notPaid =
        refusal.kind == RefusalKind::Failed || refusal.kind == RefusalKind::NotPaid;
    // Failed and NotPaid get the fixed text; for example, a refusal of any other kind shows
    // refusal.message unchanged.
    refusedShow(notPaid ? kFailureMessage : refusal.message);
}

// Ends an attempt with the screen still in use: the buttons are given back first, then the warning
// appears. The store path calls it directly, so it clears busy_ itself.
void ShopController::refusedShow(const std::string& message) {
    busy_ = false;
    for (auto* popup : {popUp_, popUpHeroMax_})
        if (popup && popup->buyButton()) popup->buyButton()->setInteractable(true);
    // The first gold box comes back only if its lock picture exists and is hidden; otherwise its
    // button is left as it is.
    if (!goldBoxes_.empty())
        if (auto* button = buttonOf(goldBoxes_.front());
            button && goldBoxLockedImg_ && !goldBoxLockedImg_->activeSelf())
            button->setInteractable(true);
    if (heroNGemBuyBtn_ && !offerLocked_) heroNGemBuyBtn_->setInteractable(true);
    furniture::playSound(engine(), furniture::kWarningSound);
    // The popups stay open behind the warning until it is dismissed.
    if (warning_) warning_->show("Ooops!", message, [this] { closePopups(); });
}

void ShopController::closePopups() {
    for (auto* popup : {popUp_, popUpHeroMax_})
        if (popup) popup->hide();
    if (warning_) warning_->hide();
}

void ShopController::stopListening() {
    // Makes a repeated call do nothing, so each way out of the screen can call this without asking
    // whether another already has.
    if (!listening_) return;
    listening_ = false;
    if (auto* video = platform::RewardedVideo::instance()) video->removeListener(this);
}

void ShopController::mainScece() {
    stopListening();
    if (sceneController_) sceneController_->loadMainScene();
}

// --- free gold by video -----------------------------------------------------------------------

void ShopController::onWatchAdsFreeGoldClicked() {
    // With no videos left the tap ends here, before the button is switched off.
    if (catalogue_.freeGoldVideosLeft == 0) return;
    // Off before the video is requested, so a second tap cannot ask for another.
    if (freeGoldsWatchAdsBtn_) freeGoldsWatchAdsBtn_->setInteractable(false);
    if (auto* video = platform::RewardedVideo::instance()) {
        video->show(kFreeGoldsPlacement);
    } else {
        engine::logWarning("Shop: no rewarded-video service");
    }
}

void ShopController::onVideoReady(const std::string& placement) {
    engine::logInfo("Rewarded video ready: " + placement);
}

void ShopController::onVideoStart(const std::string& placement) {
    engine::logInfo("Rewarded video started: " + placement);
}

void ShopController::onVideoError(const std::string& message) {
    engine::logWarning("Rewarded video error: " + message);
}

void ShopController::onVideoFinish(const std::string& placement, platform::VideoResult result) {
    // Both must match: a video of another placement, or one that did not finish, earns nothing
    // here.
    if (placement != kFreeGoldsPlacement || result != platform::VideoResult::Finished) return;
    engine::logInfo("Shop: free gold earned with a video");
    // Passing true for withAds makes buyItem queue the reward if another purchase is out, where a
    // plain tap would be dropped.
    buyItem("coin", freeGoldId_, true);
}

}  // namespace game
