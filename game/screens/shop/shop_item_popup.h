// The shop's confirmation popup for one item (objects "popUpObj", general, and "popUpHeroMaxObj",
// maximum upgrade): a title, the item's picture, for a maximum upgrade the level it reaches, a
// buy button with an optional currency icon ("itemImg") beside its label ("Text"), and cancel.
//
// Each offer() binds buy and cancel to that item alone, replacing the earlier binding, so a
// popup opened for one item and cancelled can never buy it from a later opening. Buy keeps the
// popup open (the purchase shows its outcome); cancel and the Back key close it.
#pragma once

#include <functional>
#include <string>

#include "game/furniture/popup.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game::shop {

struct ShopOffer {
    std::string title;
    std::string picture;   // sprite; empty leaves the picture as it was
    std::string buyLabel;  // the price; empty shows "BUY"
    bool currencyIcon = false;
    std::string levelText;       // the maximum-upgrade popup's level; empty leaves it as it was
    std::string currencySprite;  // the icon's picture; empty: the layout's (a gem)
};

class ShopItemPopup : public game::furniture::Popup {
public:
    void offer(const ShopOffer& offer, std::function<void()> onBuy, std::function<void()> onCancel);
    engine::Button* buyButton() {
        bind();
        return buy_;
    }
    // Cancel's handler; the popup closes first.
    void cancel();
    void onBackKey() override { cancel(); }

protected:
    void bind() override;

private:
    engine::Button* buy_ = nullptr;
    engine::Button* cancel_ = nullptr;
    engine::Image* picture_ = nullptr;
    engine::Text* level_ = nullptr;
    engine::GameObject* currency_ = nullptr;
    std::string layoutCurrency_;
    std::function<void()> onBuy_;
    std::function<void()> onCancel_;
};

}  // namespace game::shop
