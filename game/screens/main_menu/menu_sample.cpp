/*
 * Writes a ready-made state into local storage and the start-up flags, so that the main menu has
 * something to show. All words are parsed before the first save, which is why an unknown word can
 * return false with nothing changed.
 */
#include "game/screens/main_menu/menu_sample.h"

#include <sstream>

#include "game/state/local_state/local_state.h"

namespace game {

bool prepareMainMenuSample(const std::string& extras) {
    bool rewards = false, tutorial = false, promo = false;
    std::stringstream words(extras);
    for (std::string word; std::getline(words, word, ',');) {
        if (word == "rewards")
            rewards = true;
        else if (word == "tutorial")
            tutorial = true;
        else if (word == "promo")
            promo = true;
        else if (!word.empty())
            return false;
    }
    const auto login = LocalStorage::readAuthData();
    // A stored login keeps its token; the sample one only fills in when there is none.
    LocalStorage::saveAuthData([] {}, login ? login->token : "sample-token", true, false, !promo);
    GoldItem freeGold;
    freeGold.id = "gold-free";
    freeGold.amount = 50;
    freeGold.isAvailable = true;
    GemItem gems;
    gems.id = "gems-small";
    gems.amount = 20;
    gems.cost = 0.99f;
    gems.isAvailable = true;
    LocalStorage::saveShopData([] {}, {}, {gems}, {freeGold}, {}, {}, {});
    if (tutorial) LocalStorage::saveTutorialStateData([] {}, false, false, false, false);
    if (rewards) {
        PlayerRewarsPopup::IsShown() = true;
        PlayerRewarsPopup::NewLevel() = 13;
        PlayerRewarsPopup::NewHeros() = {"rostam", "witch"};
    }
    PlayerGameData::IsFirstTime() = false;
    return true;
}

}  // namespace game
