/*
 * Stores a hand-made shop catalogue through LocalStorage on top of the hero screens' sample
 * profile. The availability flags are written by hand to suit that profile, so the two have to be
 * changed together.
 */
#include "game/screens/shop/shop_sample.h"

#include "game/screens/heroes/hero_sample.h"
#include "game/state/local_state/local_state.h"

namespace game {

void prepareShopSample() {
    // Level 5, owns the boy, the zombie and the rostam (fully upgraded).
    prepareHeroScreensSample("boy");
    SpecialItem offer;
    offer.id = "offer-ninja";
    offer.value = "ninja";
    offer.extraItems = {ExtraShopItem{"offer-gems", 0, "50"}};
    offer.cost = 4.99f;
    offer.countDownTimestamp = 2 * 86400 + 5 * 3600;
    offer.isAvailable = true;
    // The item costing 0 has to stay at the front, since madeIn takes the first gold item for the
    // free one.
    std::vector<GoldItem> golds = {{"gold-free", 50, 0, true, 0},
                                   {"gold-small", 250, 15, true, 0},
                                   {"gold-medium", 600, 30, true, 0},
                                   {"gold-large", 1400, 60, true, 0}};
    std::vector<GemItem> gems = {{"gems-small", 20, 0.99f, true},
                                 {"gems-medium", 110, 4.99f, true},
                                 {"gems-large", 240, 9.99f, true}};
    // The zombie is closed because the sample profile owns it already.
    std::vector<HeroItem> heros = {
        {"h-zombie", "zombie", 30, false}, {"h-pirate", "pirate", 60, true},
        {"h-robot", "robot", 90, true},    {"h-witch", "witch", 140, false},
        {"h-ninja", "ninja", 200, false},  {"h-rostam", "rostam", 320, false}};
    // The boy and the zombie are owned and so open here, the rostam is closed as fully upgraded,
    // and the pirate stays closed although its hero box is open.
    std::vector<MaxHeroItem> maxHeros = {
        {"m-boy", "boy", 120, true},        {"m-zombie", "zombie", 160, true},
        {"m-pirate", "pirate", 220, false}, {"m-robot", "robot", 260, false},
        {"m-witch", "witch", 300, false},   {"m-ninja", "ninja", 340, false},
        {"m-rostam", "rostam", 500, false}};
    std::vector<PackItem> packs = {{"pack-chest", "Treasure chest", 7.99f, true},
                                   {"pack-gift", "Starter gift", 2.99f, true}};
    LocalStorage::saveShopData([] {}, {offer}, gems, golds, heros, maxHeros, packs);
}

}  // namespace game
