// The shop screen headless: its registration, a rewarded-video stand-in that plays for one
// second, a stored catalogue to open it on, and taps that scroll the list to their box first.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/headless/harness.h"
#include "engine/scroll_view.h"
#include "engine/text.h"
#include "game/furniture/furniture.h"
#include "game/screens/shop/shop_registry.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "platform/ads/stand_in_rewarded_video.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {

inline void registerShopForTests(engine::Engine& e) {
    registerFurniture(e);
    registerShop(e);
    registerNavigation(e);
}

// The video stand-in of this engine, installed as the service while it lives.
class ShopVideo {
public:
    explicit ShopVideo(engine::Engine& engine)
        : video_(engine, {"freeGolds", "extraPowerBooster"}, 1) {
        platform::RewardedVideo::setInstance(&video_);
        video_.initialize("1000002", true);
    }
    ~ShopVideo() { platform::RewardedVideo::setInstance(nullptr); }
    platform::StandInRewardedVideo& service() { return video_; }

private:
    platform::StandInRewardedVideo video_;
};

// Scrolls the shop's list so that `name` is in view when it sits in the list.
inline void reveal(engine::Harness& game, std::string_view name) {
    auto* view = game.find<engine::ScrollView>("shopScroll");
    engine::GameObject* o = game.object(name);
    if (!view || !o) return;
    bool inList = false;
    for (auto* p = o->parent(); p; p = p->parent())
        inList = inList || p == &view->gameObject();
    if (!inList) return;
    const engine::RectF port = game.rect("shopScroll");
    const engine::RectF r = game.rect(name);
    if (r.y < port.y || r.y + r.h > port.y + port.h)
        view->setScroll(view->scroll() + (r.y - port.y) - 40);
}

inline bool tap(engine::Harness& game, std::string_view name) {
    reveal(game, name);
    return game.press(name);
}

inline Player storedPlayer(std::int32_t coin = 400, std::int32_t gem = 120) {
    Player p;
    p.username = "shopper";
    p.level = 6;
    p.coin = coin;
    p.gem = gem;
    p.heroName = "boy";
    p.unlockedHeros = {"boy", "zombie"};
    return p;
}

// A catalogue as the server lists it for a level-6 player who owns boy and zombie.
inline ShopResponse sampleCatalogue() {
    ShopResponse c;
    c.status = 200;
    SpecialItem offer;
    offer.id = "special-ninja";
    offer.value = "ninja";
    offer.extraItems = {{"special-ninja-gems", 1, "50"}};
    offer.cost = 4.99f;
    offer.countDownTimestamp = 2 * 86400 + 3600;
    offer.isAvailable = true;
    c.specialItems = {offer};
    c.gems = {{"gem-100", 100, 0.99f, true},
              {"gem-550", 550, 4.99f, true},
              {"gem-1200", 1200, 9.99f, true}};
    c.golds = {{"gold-free", 100, 0, true, -1},
               {"gold-500", 500, 10, true, -1},
               {"gold-1200", 1200, 20, true, -1},
               {"gold-3000", 3000, 45, true, -1}};
    c.heros = {{"shop-zombie", "zombie", 30, false}, {"shop-pirate", "pirate", 45, true},
               {"shop-robot", "robot", 60, true},    {"shop-witch", "witch", 80, true},
               {"shop-ninja", "ninja", 100, true},   {"shop-rostam", "rostam", 130, true}};
    c.maxHeros = {{"max-boy", "boy", 40, true},        {"max-zombie", "zombie", 50, true},
                  {"max-pirate", "pirate", 60, false}, {"max-robot", "robot", 70, false},
                  {"max-witch", "witch", 80, false},   {"max-ninja", "ninja", 90, false},
                  {"max-rostam", "rostam", 100, false}};
    c.packs = {{"pack-starter", "Starter Pack", 2.99f, true},
               {"pack-booster", "Booster Pack", 4.99f, true}};
    return c;
}

inline void storeShop(const ShopResponse& catalogue, const Player& player = storedPlayer()) {
    LocalStorage::saveAuthData({}, "shop-token", true, false, true);
    LocalStorage::savePlayerData({}, player);
    storeShopCatalogue(catalogue, {});
}

}  // namespace game::testing
