// The shop (scene "Shop"): the server's catalogue in six sections, the confirmation popups and
// every way of taking an item. Gold, heroes and maximum upgrades are bought from the game's
// server for gems; gem amounts, packs and the special offer are claimed through the device's
// app store (platform/store); the free gold is taken when its countdown is over or earned with
// a rewarded video.
//
// The screen is rebuilt from the save files whenever it opens; every purchase ends with the
// profile and the catalogue stored again and the screen rebuilt from them. Replies and timers
// that come after the screen closed still store what belongs to the account, and touch
// nothing else.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "game/state/local_state/save_records.h"
#include "game/state/records/player.h"
#include "game/state/web_api/paying_request.h"
#include "platform/ads/rewarded_video.h"

namespace engine {
class Animator;
class Button;
class Image;
class Text;
}  // namespace engine

namespace game::furniture {
class BackButton;
class BalancePills;
class WarningPopup;
}  // namespace game::furniture

namespace game {

class SceneController;

namespace shop {
class ShopItemPopup;
}

class ShopController : public engine::Component, public platform::RewardedVideoListener {
public:
    static constexpr const char* kFreeGoldsPlacement = "freeGolds";
    static constexpr const char* kFailureMessage = "Something Went Wrong, Try it later.";
    // The video card once today's video rewards are used up.
    static constexpr const char* kNoVideosTitle = "ALL WATCHED";
    static constexpr const char* kNoVideosLine = "Tomorrow";

    // The free-gold video button.
    void onWatchAdsFreeGoldClicked();
    // A gem item, pack ("gem", "pack") or the special offer ("special") chosen: the app store
    // sells it; only a real sale refreshes the profile and the catalogue.
    void onClaimCompleted(const std::string& kind, const std::string& itemId);

    void onVideoReady(const std::string& placement) override;
    void onVideoStart(const std::string& placement) override;
    void onVideoError(const std::string& message) override;
    void onVideoFinish(const std::string& placement, platform::VideoResult result) override;

    void readProperties(const engine::Properties& p) override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    struct Box;
    // One purchase or claim from its start to the rebuilt screen.
    struct Purchase {
        std::string kind;
        Player before;  // the balances shown when it began
        Player after;   // the profile stored after the sale
        bool catalogueStored = false;
        std::string origin;  // the object the coins burst from; none: the middle of the screen
    };
    struct Order {
        std::string kind;
        std::string id;
        bool withAds = false;
    };

    // --- building
    void fill(const LocalShopData& shop);
    void fillSpecial(const LocalShopData& shop);
    void fillGolds(const LocalShopData& shop);
    void lockFreeGold(std::int32_t expireTime);
    void showVideoCap();
    void showPopup(const std::string& kind, const std::string& amount, const std::string& cost,
                   std::size_t index, const std::string& id);

    // --- buying
    void buyItem(const std::string& kind, const std::string& id, bool withAds);
    void afterSale(std::shared_ptr<Purchase> purchase);
    static void refreshCatalogue(ShopController* self, std::weak_ptr<bool> alive,
                                 std::shared_ptr<Purchase> purchase);
    void onGetShopComplete(std::shared_ptr<Purchase> purchase);
    void refreshFailed();
    void refused(const PurchaseRefusal& refusal);
    void refusedShow(const std::string& message);
    bool nextWaiting();
    static void refreshStoredHeroes();
    void closePopups();
    void stopListening();
    void mainScece();

    // --- timers
    engine::Task heroNGemCountDown();
    engine::Task coinTimer(std::int32_t expireTime);
    engine::Task celebrate(std::shared_ptr<Purchase> purchase);
    void fetchReadyFreeGold();

    // Layout values
    std::vector<engine::GameObject*> gemBoxes_, goldBoxes_, heroBoxes_, maxHeroBoxes_, packBoxes_;
    std::vector<std::string> goldsSprite_, gemsSprite_, packsSprite_;
    std::string buyGemClip_, buyGoldClip_, buyPackClip_, buyHeroClip_, countClip_ = "coinCount";

    SceneController* sceneController_ = nullptr;
    furniture::BalancePills* pills_ = nullptr;
    furniture::BackButton* back_ = nullptr;
    furniture::WarningPopup* warning_ = nullptr;
    shop::ShopItemPopup* popUp_ = nullptr;
    shop::ShopItemPopup* popUpHeroMax_ = nullptr;
    engine::Button* freeGoldsWatchAdsBtn_ = nullptr;
    engine::Text* heroNGemCountDownText_ = nullptr;
    engine::GameObject* heroNGemLocked_ = nullptr;
    engine::Button* heroNGemBuyBtn_ = nullptr;
    engine::Animator* heroNGemAnimator_ = nullptr;
    engine::Text* coinTimerTxt_ = nullptr;
    engine::GameObject* goldBoxLockedImg_ = nullptr;
    engine::Animator* freeGoldAnimator_ = nullptr;

    std::int32_t heroNGemTime_ = 0;
    std::int32_t offerSecondsWhenStored_ = 0;
    bool offerLocked_ = false;
    std::string freeGoldId_ = "0";
    bool listening_ = false;
    bool busy_ = false;                  // a purchase or a claim is out: no second one
    std::deque<Order> waiting_;          // rewards earned while busy, in order
    engine::Button* working_ = nullptr;  // the button showing the working state
    LocalShopData catalogue_;            // what the screen was built from
    Player shown_;                       // the profile the balances were built from
    std::vector<Hero> heros_;            // the stored hero list: why a hero's box is closed
    engine::TaskHandle offerCountdown_, coinCountdown_, celebration_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
