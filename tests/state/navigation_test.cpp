/*
 * Drives SceneController and LoadScenes in a headless engine and checks which scene ends up open
 * and what outlives the change. A load call is only a request: the old scene stays open until
 * frames have run, so the tests ask first, then run frames, then look. The controller is a single
 * instance that lives across scenes together with its audio sources, its animator and its play
 * timer, and for that reason pointers taken before a load are compared with those after it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/animation_set.h"
#include "engine/audio_source.h"
#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/scene_manager.h"
#include "game/state/local_state/local_shop_timer.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/load_scenes.h"
#include "game/state/navigation/navigation.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"
#include "temp_data_dir.h"

namespace game {
namespace {

// Counts how often a screen's set-up ran.
int setupRuns = 0;
class SetupCounter : public engine::Component {
public:
    void start() override { ++setupRuns; }
};

// A silent WAV of `seconds`, so that the headless audio knows how long the clip plays.
void writeWav(const std::filesystem::path& path, double seconds) {
    // One channel with one byte per sample, so the sample rate is also the number of bytes per
    // second: 5 seconds make 40000 bytes.
    const std::uint32_t rate = 8000, bytes = static_cast<std::uint32_t>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    // Copies the integer as it lies in memory. WAV stores numbers in little-endian order, so this
    // relies on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size covers everything after itself: 4 bytes for "WAVE", 24 for the format chunk, 8
    // for the head of the data chunk, which makes 36, and then the samples.
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    out << "data";
    u32(bytes);
    // Unsigned 8-bit samples rest at 0x80, so silence is this value and not zero.
    out << std::string(bytes, '\x80');
}

class NavigationTest : public ::testing::Test {
protected:
    // dir_ is declared last but is still built before this body runs, so the clips can be written
    // here and are on disk before a test makes its harness.
    NavigationTest() {
        std::filesystem::create_directories(dir_.path() / "content/audio");
        writeWav(dir_.path() / "content/audio/menuMusic.wav", 20);
        writeWav(dir_.path() / "content/audio/purchase.wav", 5);
        // The counter is a global and would otherwise carry over from an earlier test in the same
        // process.
        setupRuns = 0;
    }
    engine::HarnessOptions options() {
        engine::HarnessOptions o;
        o.extraContent = {dir_.path() / "content", QUORVI_TEST_CONTENT_DIR};
        o.setup = [](engine::Engine& e) {
            e.registry().add<SetupCounter>("SetupCounter");
            e.scenes().registerScene("CountedScreen");
            registerNavigation(e);
        };
        return o;
    }
    // Runs frames until `scene` is open.
    static bool reach(engine::Harness& game, const std::string& scene) {
        // The limit makes a load that never happens come back as false instead of hanging the
        // test.
        return game.runUntil([&] { return game.sceneName() == scene; }, 5);
    }

    testing::TempDataDir dir_;
};

TEST_F(NavigationTest, EveryLoadOperationOpensItsScene) {
    engine::Harness game(options());
    ASSERT_TRUE(game.open(scenes::kFirstLoading));
    auto* nav = SceneController::Instance();
    ASSERT_NE(nav, nullptr);
    struct Case {
        void (SceneController::*load)();
        const char* scene;
    };
    // The order matters: the test starts in FirstLoading and returns there only in the last case,
    // so no case asks for the scene that is already open and the check right after the request can
    // hold.
    const Case cases[] = {
        {&SceneController::loadMainScene, "MainMenu"},
        {&SceneController::loadShopScene, "Shop"},
        {&SceneController::loadGameTutorialScene, "GameTraining"},
        {&SceneController::loadMatchMakingScene, "MatchMaking"},
        {&SceneController::loadHeroListScene, "SelectChar"},
        {&SceneController::loadCharScene, "Character"},
        {&SceneController::loadRankingScene, "Ranking"},
        {&SceneController::loadSettingScene, "Setting"},
        {&SceneController::loadFriendsScene, "Friends"},
        {&SceneController::loadProfileScene, "Profile"},
        {&SceneController::loadGameLoadingScene, "GameLoading"},
        {&SceneController::loadGameScene, "Game"},
        {&SceneController::loadGameWithBotScene, "GameWithBot"},
        {&SceneController::loadAuthScene, "Auth"},
        {&SceneController::loadLoadingScene, "FirstLoading"},
    };
    for (const Case& c : cases) {
        (nav->*c.load)();
        EXPECT_NE(game.sceneName(), c.scene) << "replaced in the frame of the request";
        ASSERT_TRUE(reach(game, c.scene)) << c.scene;
        // Screens that have their own layout by now are not placeholders any more.
        if (game.object("sceneName")) {
            EXPECT_EQ(game.text("sceneName"), c.scene);
        }
        // The same object has to survive every load, since nav is used again in the next round.
        EXPECT_EQ(SceneController::Instance(), nav) << c.scene;
    }
}

TEST_F(NavigationTest, ALaterCopyRemovesItselfAndTheFirstKeepsItsChannelsAndAnimator) {
    engine::Harness game(options());
    ASSERT_TRUE(game.open(scenes::kMainMenu));
    auto* nav = SceneController::Instance();
    ASSERT_NE(nav, nullptr);
    auto* music = nav->getAudioSource();
    auto* effect = nav->getEffectAudioSource();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(music, effect);
    EXPECT_EQ(music->clip(), "menuMusic");
    // The set is compared by identity later on, so it needs no content beyond a name.
    auto set = std::make_shared<engine::AnimationSet>();
    set->name = "ninjaAnimator";
    nav->setCurrentAnimator(set);

    nav->loadShopScene();
    ASSERT_TRUE(reach(game, "Shop"));
    // Gives the copy that comes with the new scene time to wake up and remove itself before the
    // instances are counted.
    game.runFrames(2);
    EXPECT_EQ(SceneController::Instance(), nav);
    EXPECT_EQ(game.engine().findAll<SceneController>().size(), 1u);
    EXPECT_EQ(nav->getAudioSource(), music);
    EXPECT_EQ(nav->getEffectAudioSource(), effect);
    EXPECT_EQ(nav->getCurrentAnimator(), set);
}

TEST_F(NavigationTest, CheckAuthGivesOnlyAValidLogin) {
    struct Case {
        const char* what;
        bool stored, isLogged;
        bool returned;
    };
    for (const Case& c :
         {Case{"no login stored", false, false, false}, Case{"logged out", true, false, false},
          Case{"logged in", true, true, true}}) {
        // All rounds share one data directory, so the login of the round before has to go first.
        LocalStorage::clearAuthData();
        // The logged-out case does store a token, which shows that a token alone does not count as
        // a login.
        if (c.stored) LocalStorage::saveAuthData({}, "tok", c.isLogged, false, false);
        engine::Harness game(options());
        ASSERT_TRUE(game.open(scenes::kMainMenu));
        auto auth = SceneController::Instance()->checkAuth();
        EXPECT_EQ(auth.has_value(), c.returned) << c.what;
        // Without a valid login checkAuth returns nothing and also asks for the Auth scene. The
        // half second lets that load happen and, for a valid login, shows that the scene stays
        // where it is.
        game.runSeconds(0.5);
        EXPECT_EQ(game.sceneName(), c.returned ? "MainMenu" : "Auth") << c.what;
        if (auth) {
            EXPECT_EQ(auth->token, "tok");
        }
    }
}

TEST_F(NavigationTest, ReloadRunsTheSetUpAgainWhileTheEffectKeepsPlaying) {
    engine::Harness game(options());
    ASSERT_TRUE(game.open("CountedScreen"));
    game.runFrames(1);
    ASSERT_EQ(setupRuns, 1);
    auto* effect = SceneController::Instance()->getEffectAudioSource();
    // This clip lasts 5 seconds and the test runs only a few frames, so if it is silent after the
    // reload it was cut off and did not simply end.
    effect->setClip("purchase");
    effect->play();
    game.runFrames(1);
    ASSERT_TRUE(effect->isPlaying());

    SceneController::Instance()->reloadScene();
    game.runFrames(1);
    EXPECT_EQ(setupRuns, 2);
    EXPECT_EQ(game.sceneName(), "CountedScreen");
    EXPECT_TRUE(SceneController::Instance()->getEffectAudioSource()->isPlaying());
}

TEST_F(NavigationTest, TimePlayedCountsSecondsAcrossScreens) {
    engine::Harness game(options());
    ASSERT_TRUE(game.open(scenes::kShop));
    auto* nav = SceneController::Instance();
    const int before = LocalShopTimer::TimePlayed();
    nav->startTimePlayedTimer();
    nav->startTimePlayedTimer();  // running since the singleton woke; a repeat changes nothing
    // The three runs add up to 0.95, 1.95 and 3.05 seconds. Only full seconds count, which gives 0
    // here and 3 at the end; a timer started twice would count too many. The 0.05 on either side
    // keeps the result clear of frame rounding.
    game.runSeconds(0.95);
    EXPECT_EQ(LocalShopTimer::TimePlayed(), before);
    nav->loadMainScene();
    game.runSeconds(1);
    nav->loadProfileScene();
    game.runSeconds(1.1);
    EXPECT_EQ(LocalShopTimer::TimePlayed(), before + 3);
}

TEST_F(NavigationTest, LoadScenesOpensDirectlyAndMainMenuStartsTheMusic) {
    engine::Harness game(options());
    ASSERT_TRUE(game.open("CountedScreen"));
    game.runFrames(1);
    auto* loader = game.find<LoadScenes>("LoadScenes");
    ASSERT_NE(loader, nullptr);
    // The operation is chosen by its name as text, so a misspelt one would compile; the result has
    // to be checked.
    EXPECT_TRUE(loader->invokeOperation("MainMenu"));
    ASSERT_TRUE(reach(game, "MainMenu"));
    EXPECT_TRUE(SceneController::Instance()->getAudioSource()->isPlaying());

    // Looked up again, because the loader found earlier belonged to the scene that has since been
    // replaced.
    game.find<LoadScenes>("LoadScenes")->MatchWithBot();
    // The match with the bot opens the loading screen first, not the game scene itself.
    EXPECT_TRUE(reach(game, "GameLoading"));
}

}  // namespace
}  // namespace game
