/*
 * Builds hero records from the rules' table and saves them with a made-up login and profile. The
 * whole choice is checked before the first save, so a refused one leaves the stored state alone.
 */
#include "game/screens/heroes/hero_sample.h"

#include <sstream>

#include "game/rules/heroes.h"
#include "game/screens/heroes/hero_list_controller.h"
#include "game/state/local_state/local_state.h"
#include "game/state/records/hero_keys.h"

namespace game {

std::vector<Hero> sampleServerHeroes() {
    std::vector<Hero> heros;
    for (const rules::HeroDef& d : rules::heroes()) {
        Hero h;
        h.id = rules::heroId(d);
        h.name = std::string(d.key);
        h.icon = h.name;
        h.type = d.type;
        h.strength = d.strength;
        h.upgradeStrength = d.upgradeStrength;
        h.maxUpgrade = d.maxUpgrade;
        h.levelRequired = d.levelRequired;
        h.costAmount = static_cast<std::int32_t>(d.costAmount);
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
        // "boy,tutorial" passes, while "boy,other" is refused as a whole.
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
    // These must be spelled like the rules' keys, because ownsHero compares them with Hero::name;
    // heroName has to be among them or no slot shows as Selected.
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
    // Without the extra word this save is skipped, so this function leaves tutorial flags from an
    // earlier run as they are.
    if (tutorial) LocalStorage::saveTutorialStateData([] {}, false, false, false, false);
    // The id is put together from the key here, so it has to agree with what rules::heroId gives
    // the same hero.
    HeroListController::selectedHeroId = "hero-" + key;
    return true;
}

}  // namespace game
