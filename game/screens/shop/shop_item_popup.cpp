/*
 * Runs the shop's confirmation popup, which is reused for one offer after another. offer() binds
 * the buttons on first use, stores the two callbacks, rewrites picture, label and currency icon,
 * and opens the frame. The buy button then runs the stored callback, while cancel() closes the
 * popup first.
 */
#include "game/screens/shop/shop_item_popup.h"

#include "engine/button.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "game/furniture/sounds.h"

namespace game::shop {

namespace {
// The label's right edge makes room for the currency icon when it shows.
constexpr float kCurrencyInset = 35;
}  // namespace

void ShopItemPopup::bind() {
    // buy_ doubles as the mark that binding is done.
    if (buy_) return;
    Popup::bind();
    buy_ = button("Frame/buyBtn");
    cancel_ = button("Frame/cancelBtn");
    if (auto* o = findChild("Frame/picture")) picture_ = o->getComponent<engine::Image>();
    if (auto* o = findChild("Frame/levelImg/Text")) level_ = o->getComponent<engine::Text>();
    if (buy_) currency_ = buy_->gameObject().findChild("itemImg");
    // Remembered before offer() can change it, so a gem-priced offer gets its own icon back after
    // one priced in money.
    if (auto* icon = currency_ ? currency_->getComponent<engine::Image>() : nullptr)
        layoutCurrency_ = icon->sprite();
    if (buy_)
        buy_->onClick().replace([this] {
            furniture::playSound(engine(), furniture::kClickSound);
            if (!onBuy_) return;
            // Runs a copy, because the callback may lead to a new offer() that replaces onBuy_
            // while it is still running.
            auto run = onBuy_;
            run();
        });
    if (cancel_) cancel_->onClick().replace([this] { cancel(); });
}

void ShopItemPopup::offer(const ShopOffer& offer, std::function<void()> onBuy,
                          std::function<void()> onCancel) {
    bind();
    onBuy_ = std::move(onBuy);
    onCancel_ = std::move(onCancel);
    if (picture_ && !offer.picture.empty()) picture_->setSprite(offer.picture);
    if (level_ && !offer.levelText.empty()) level_->setText(offer.levelText);
    if (buy_) {
        buy_->setInteractable(true);
        setLabel(buy_, offer.buyLabel.empty() ? "BUY" : offer.buyLabel);
        for (auto* text : buy_->getComponentsInChildren<engine::Text>()) {
            if (auto* rect = text->gameObject().rect()) {
                rect->setOffsetMin({0, rect->offsetMin().y});
                // With the icon showing, the right edge moves in by 2 * 35 = 70; without it the
                // label gets the full width again.
                rect->setOffsetMax(
                    {offer.currencyIcon ? -kCurrencyInset * 2 : 0, rect->offsetMax().y});
            }
        }
    }
    if (currency_) currency_->setActive(offer.currencyIcon);
    if (auto* icon = currency_ ? currency_->getComponent<engine::Image>() : nullptr)
        icon->setSprite(offer.currencySprite.empty() ? layoutCurrency_ : offer.currencySprite);
    open(offer.title, "");
}

void ShopItemPopup::cancel() {
    // Passes a copy, so onCancel_ itself stays set until the next offer.
    closeAndRun(std::function<void()>(onCancel_));
}

}  // namespace game::shop
