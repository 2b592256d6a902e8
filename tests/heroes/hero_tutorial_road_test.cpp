// The tutorial's hero steps against the real server, as a new player meets them: the hero
// list's speeches, the boy's page, the free upgrade, and back to the main menu with the gold
// untouched; then the same road again, as start-up replays it for a profile that still looks
// new, which must also reach its end.
#include "game/furniture/furniture.h"
#include "game/screens/heroes/heroes_registry.h"
#include "game/state/navigation/navigation.h"
#include "tests/e2e/client_against_server.h"

namespace game::e2e {
namespace {

void registerHeroes(engine::Engine& e) {
    registerFurniture(e);
    registerHeroScreens(e);
    registerNavigation(e);
}
const bool kRegistered = (engine::Harness::setDefaultSetup(registerHeroes), true);

class HeroTutorialRoad : public ClientAgainstServer {
protected:
    // What start-up leaves behind for a new account: its profile and heroes stored, and the
    // tutorial's flags all false.
    void startTheTutorial() {
        LocalStorage::savePlayerData({}, profile());
        LocalStorage::saveHerosData({}, accepted(get<HeroResponse>(endpoints::kHero)).heros);
        LocalStorage::saveTutorialStateData({}, false, false, false, false);
    }

    // From the hero list to the main menu, the way a player taps through it.
    void walkTheHeroSteps() {
        ASSERT_TRUE(game_.open("SelectChar"));
        game_.runSeconds(1);
        EXPECT_EQ(game_.text("generalSpeech/speechText"), "You can see your heros here");
        game_.press("Canvas/Heroes/boy/portrait");  // moves the speech on only
        game_.runFrames(2);
        ASSERT_EQ(game_.sceneName(), "SelectChar");
        ASSERT_TRUE(game_.press("Canvas/Heroes/boy/portrait"));
        ASSERT_TRUE(runFramesUntil([&] { return game_.sceneName() == "Character"; }));
        game_.runFrames(2);
        EXPECT_TRUE(game_.active("generalSpeech"));
        ASSERT_TRUE(game_.press("upgradeBtn"));
        ASSERT_TRUE(game_.press("popUpUpgradeHeroBuyBtn"));
        ASSERT_TRUE(runFramesUntil([&] { return game_.sceneName() == "MainMenu"; }));
    }

    static void expectHeroStepsDone() {
        auto flags = LocalStorage::readTutorialStateData();
        ASSERT_TRUE(flags);
        EXPECT_TRUE(flags->isMainMenu);
        EXPECT_TRUE(flags->isHerosList);
        EXPECT_TRUE(flags->isHeroPage);
        EXPECT_FALSE(flags->isPlay);
    }

    static std::int32_t storedLevelOf(const std::string& key) {
        for (const Hero& h : LocalStorage::readHerosData()->heros)
            if (h.name == key) return h.playerLevel;
        return -1;
    }
};

TEST_F(HeroTutorialRoad, TheFreeUpgradeEndsInTheMainMenuAndCanBeReplayed) {
    signUp("newcomer");
    const Player before = profile();
    startTheTutorial();

    walkTheHeroSteps();
    expectHeroStepsDone();
    const Player upgraded = profile();
    EXPECT_EQ(upgraded.coin, before.coin);
    EXPECT_EQ(upgraded.heroLevel, 2);
    EXPECT_EQ(LocalStorage::readPlayerData()->player, upgraded);
    EXPECT_EQ(storedLevelOf("boy"), 2);

    // Start-up begins the tutorial again for a profile that still looks new.
    ASSERT_TRUE(isStartingProfile(upgraded));
    startTheTutorial();
    walkTheHeroSteps();
    expectHeroStepsDone();
    EXPECT_EQ(profile(), upgraded);
    EXPECT_EQ(LocalStorage::readPlayerData()->player, upgraded);
}

}  // namespace
}  // namespace game::e2e
