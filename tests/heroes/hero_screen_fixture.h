// The hero screens opened headless on stored save files, with the web API scripted on
// 127.0.0.1 behind the game's real HTTP client.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/headless/harness.h"
#include "game/furniture/furniture.h"
#include "game/screens/heroes/hero_list_controller.h"
#include "game/screens/heroes/hero_sample.h"
#include "game/screens/heroes/heroes_registry.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "game/state/records/json_text.h"
#include "game/state/records/responses.h"
#include "tests/match/report_fixture.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {

// Run by the harness as its setup. Navigation is included because the tests move between scenes.
inline void registerHeroesForTests(engine::Engine& e) {
    registerFurniture(e);
    registerHeroScreens(e);
    registerNavigation(e);
}

// Returned by value, so a test can change levels and strengths without affecting the next one.
inline std::vector<Hero> serverHeroes() {
    return sampleServerHeroes();
}

// The reference points into the vector and dies when the vector grows. An unknown key fails the
// test but still returns a usable dummy.
inline Hero& heroNamed(std::vector<Hero>& heros, const std::string& key) {
    for (Hero& h : heros)
        if (h.name == key) return h;
    ADD_FAILURE() << "no hero " << key;
    static Hero none;
    return none;
}

// Equal arguments give equal profiles, so tests call it again to build the expected value.
inline Player profile(std::int32_t level, std::vector<std::string> owned = {"boy"},
                      std::string selected = "boy") {
    Player p;
    p.username = "sam";
    p.level = level;
    p.xp = 20;
    p.coin = 1250;
    p.gem = 36;
    p.heroName = std::move(selected);
    p.heroLevel = 1;
    p.unlockedHeros = std::move(owned);
    return p;
}

struct TutorialFlags {
    bool isMainMenu = false, isHerosList = false, isHeroPage = false, isPlay = false;
};

// Call before opening a scene and before setting selectedHeroId, which is cleared here. The two
// statics outlive a test, so they are reset for every run.
inline void store(const Player& player, const std::vector<Hero>& heros,
                  std::optional<TutorialFlags> tutorial = std::nullopt) {
    LocalStorage::saveAuthData({}, "hero-token", true, false, false);
    LocalStorage::savePlayerData({}, player);
    LocalStorage::saveHerosData({}, heros);
    if (tutorial)
        LocalStorage::saveTutorialStateData({}, tutorial->isMainMenu, tutorial->isHerosList,
                                            tutorial->isHeroPage, tutorial->isPlay);
    PlayerSelectedHero::IsSelected() = false;
    HeroListController::selectedHeroId.clear();
}

inline std::string playerReply(const Player& player) {
    return toJsonText(GeneralResponseWithPlayer{.status = 200, .message = "ok", .player = player});
}
// The status travels inside the JSON body, apart from the HTTP status of the scripted reply.
inline std::string refusal(std::int32_t status, const std::string& message) {
    return toJsonText(GeneralResponse{.status = status, .message = message});
}
inline std::string heroesReply(const std::vector<Hero>& heros) {
    return toJsonText(HeroResponse{.status = 200, .message = "ok", .heros = heros});
}

class HeroScreens : public ::testing::Test {
protected:
    // Requests to one endpoint (path below "/api").
    std::vector<fixtures::RecordedRequest> requestsTo(const std::string& path) const {
        // The path must match exactly: "/hero" finds list requests but not "/hero/buy".
        std::vector<fixtures::RecordedRequest> out;
        for (auto& r : api.server.requests())
            if (r.target == "/api" + path) out.push_back(r);
        return out;
    }
    bool runUntil(const std::function<bool()>& done) { return pumpUntil(game, done, 20); }
    // Lets replies that are on their way arrive (a reply that should not come, too).
    void settle() {
        // The condition is never true, so the full 0.3 is always pumped.
        pumpUntil(
            game, [] { return false; }, 0.3);
    }
    Player storedPlayer() const {
        // Without a stored profile this gives a default Player, so comparisons need no null check.
        auto p = LocalStorage::readPlayerData();
        return p ? p->player : Player{};
    }
    // False for a missing object as well as a hidden one.
    bool shown(std::string_view name) { return game.exists(name) && game.active(name); }

    // The order matters: members are destroyed in reverse, so the web API goes before the game it
    // refers to, and the data directory goes last.
    TempDataDir dir;
    engine::Harness game{{.setup = registerHeroesForTests}};
    WebApiFixture api{game};
};

}  // namespace game::testing
