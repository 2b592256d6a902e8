/*
 * Builds seven fixed heroes, then adjusts a few of them and a fixed profile so that the hero
 * screens have something to show in each state. The choice string is parsed completely before the
 * first save, which is why a rejected choice changes nothing. The saves go through LocalStorage
 * with empty callbacks, and the page's hero is handed over last through the list controller's
 * static id.
 */
#include "game/screens/heroes/hero_sample.h"

#include <sstream>

#include "game/screens/heroes/hero_list_controller.h"
#include "game/state/local_state/local_state.h"
#include "game/state/records/hero_keys.h"

namespace game {

std::vector<Hero> sampleServerHeroes() {
    struct Def {
        const char* key;
        std::int32_t type, strength;
        float perUpgrade;
        std::int32_t maxUpgrade, levelRequired, cost;
    };
    // Values follow the order of Def's fields: the pirate is type 1, strength 15, 2.5 more per
    // upgrade, at most 7 upgrades, required level 4, cost 600.
    const Def defs[] = {{"boy", 0, 10, 2.0f, 10, 1, 0},      {"zombie", 0, 12, 2.2f, 10, 2, 300},
                        {"pirate", 1, 15, 2.5f, 7, 4, 600},  {"robot", 1, 18, 2.8f, 7, 6, 1000},
                        {"witch", 2, 21, 3.5f, 5, 8, 1600},  {"ninja", 2, 24, 4.0f, 5, 10, 2400},
                        {"rostam", 3, 28, 6.0f, 3, 12, 3500}};
    std::vector<Hero> heros;
    for (const Def& d : defs) {
        Hero h;
        h.id = std::string("hero-") + d.key;
        h.name = d.key;
        h.icon = d.key;
        h.type = d.type;
        h.strength = d.strength;
        h.upgradeStrength = d.perUpgrade;
        h.maxUpgrade = d.maxUpgrade;
        h.levelRequired = d.levelRequired;
        h.costAmount = d.cost;
        h.playerLevel = 1;
        heros.push_back(h);
    }
    return heros;
}

bool prepareHeroScreensSample(const std::string& choice) {
    std::stringstream words(choice);
    std::string key;
    std::getline(words, key, ',');
    bool tutorial = false;
    for (std::string word; std::getline(words, word, ',');) {
        // "zombie,tutorial" passes with the flag set; "zombie,other" is rejected here.
        if (word != "tutorial") return false;
        tutorial = true;
    }
    if (!heroIndex(key)) return false;

    Player player;
    player.username = "Sampler";
    player.level = 5;
    player.xp = 90;
    player.coin = 1250;
    player.gem = 36;
    player.heroName = "zombie";
    player.heroLevel = 3;
    // The rostam asks for level 12 and the player is level 5; listing it here makes it owned
    // regardless.
    player.unlockedHeros = {"boy", "zombie", "rostam"};
    std::vector<Hero> heros = sampleServerHeroes();
    for (Hero& h : heros) {
        if (h.name == "boy") h.playerLevel = 2;
        if (h.name == "zombie") h.playerLevel = 3;
        if (h.name == "rostam") h.playerLevel = h.maxUpgrade;
    }
    LocalStorage::saveAuthData([] {}, "sample-token", true, false, false);
    LocalStorage::savePlayerData([] {}, player);
    LocalStorage::saveHerosData([] {}, heros);
    // Without the extra word, tutorial flags already stored are left as they are.
    if (tutorial) LocalStorage::saveTutorialStateData([] {}, false, false, false, false);
    // Must be built the same way as the ids in sampleServerHeroes, or the page gets an id that no
    // stored hero has.
    HeroListController::selectedHeroId = "hero-" + key;
    return true;
}

}  // namespace game
