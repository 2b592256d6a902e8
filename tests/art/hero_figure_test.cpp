// The hero figures and their animation sets, played by the engine as a match or a menu
// would: a figure is a template object of sprite parts, an animation set per hero drives its
// parts from the flags "isHappy", "isPulling" and "isPushing".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/headless/harness.h"
#include "engine/sprite_renderer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kContent = QUORVI_CONTENT_DIR;
const char* const kHeroes[] = {"boy", "zombie", "pirate", "robot", "witch", "ninja", "rostam"};
// Every figure has a "body/prop" object, but only for these heroes is it active. A hero that gains
// or loses a prop must be changed here too.
const std::set<std::string> kWithProp = {"pirate", "witch", "ninja", "rostam"};
// Paths from the root of a figure down to each part. The piece after the last slash is also the
// name of the part's picture.
const char* const kParts[] = {"back_leg",      "front_leg", "body",          "body/prop",
                              "body/back_arm", "body/head", "body/front_arm"};

// Stands in for the voice components that the match puts on a hero.
class VoiceProbe : public engine::Component {
public:
    void awake() override {
        // The names must be exactly those that the animation sets call, or the counts stay at
        // zero.
        registerOperation("pushingSound", [this] { ++calls["pushingSound"]; });
        registerOperation("happySound", [this] { ++calls["happySound"]; });
    }
    // Reading a name that was never called gives 0, so a test can look at a count before the first
    // call.
    std::map<std::string, int> calls;
};

// A missing or malformed file makes parse() throw, which fails the test that asked for it.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// A scene with all seven figures side by side, each with a voice probe.
class HeroFigures : public ::testing::Test {
protected:
    // Builds a scene file from the heroes' own template files, puts it in a temporary content
    // folder and opens it by name. The process id and the test's name are part of the folder's
    // name, so tests running side by side do not overwrite each other's scene.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quorvi_heroes_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "scenes");
        json objects = json::array();
        objects.push_back({{"name", "Main Camera"},
                           {"components", {{{"type", "Camera"}, {"orthographicSize", 5}}}}});
        // The figures stand two units apart from -6 to 6, so the row is centred on the camera's
        // zero.
        float x = -6;
        for (const char* key : kHeroes) {
            json figure = readJson(kContent / "heroes" / (std::string(key) + ".json"));
            figure["position"] = {x, 0};
            figure["components"].push_back({{"type", "VoiceProbe"}});
            objects.push_back(figure);
            x += 2;
        }
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before the harness opens the scene.
        std::ofstream(dir_ / "scenes" / "HeroFigures.json") << json{{"objects", objects}}.dump(1);
        engine::HarnessOptions options;
        options.extraContent = {dir_};
        // The scene names "VoiceProbe" as a component type, so the type must be registered under
        // that name before open() is called.
        options.setup = [](engine::Engine& e) { e.registry().add<VoiceProbe>("VoiceProbe"); };
        game_ = std::make_unique<engine::Harness>(options);
        // A fatal failure here makes GoogleTest skip the test's body, so the tests can rely on an
        // open scene.
        ASSERT_TRUE(game_->open("HeroFigures"));
        game_->runFrames(2);
    }
    void TearDown() override {
        // The harness goes first, so that nothing is still using the folder when it is deleted.
        game_.reset();
        fs::remove_all(dir_);
    }
    engine::Animator* animator(const std::string& key) {
        return game_->find<engine::Animator>(key);
    }
    engine::GameObject* part(const std::string& key, const std::string& path) {
        engine::GameObject* hero = game_->object(key);
        // A missing hero gives null, as the caller's own check expects, and is not dereferenced.
        return hero ? hero->findChild(path) : nullptr;
    }
    // Sets all three flags each time, so that none is left over from the pose before.
    void setFlags(const std::string& key, bool happy, bool pulling, bool pushing) {
        animator(key)->setBool("isHappy", happy);
        animator(key)->setBool("isPulling", pulling);
        animator(key)->setBool("isPushing", pushing);
    }

    fs::path dir_;
    std::unique_ptr<engine::Harness> game_;
};

TEST_F(HeroFigures, EachFigureWearsItsOwnPartsAndBreathesIdle) {
    // Three seconds without a flag set: the figures must still be in idle afterwards, and the log
    // is checked for the whole of that time.
    game_->runSeconds(3);
    for (const std::string key : kHeroes) {
        SCOPED_TRACE(key);
        ASSERT_NE(animator(key), nullptr);
        EXPECT_TRUE(animator(key)->hasAnimationSet());
        EXPECT_EQ(animator(key)->currentState(), "idle");
        for (const std::string path : kParts) {
            engine::GameObject* p = part(key, path);
            ASSERT_NE(p, nullptr) << path;
            // "body/prop" gives "prop". For "back_leg" rfind() finds no slash and returns npos,
            // and adding 1 wraps to 0, so the whole name is kept.
            const std::string name = path.substr(path.rfind('/') + 1);
            // The witch's prop must be active and the boy's must not, while every other part is
            // shown for all heroes.
            const bool shown = name != "prop" || kWithProp.count(key);
            EXPECT_EQ(p->activeInHierarchy(), shown) << path;
            if (!shown) continue;
            const auto* sprite = p->getComponent<engine::SpriteRenderer>();
            ASSERT_NE(sprite, nullptr) << path;
            EXPECT_EQ(sprite->sprite(), "heroes/" + key + "/" + name);
            // Sprite names are relative to the art folder and have no extension: "heroes/boy/head"
            // stands for art/heroes/boy/head.svg.
            EXPECT_TRUE(fs::exists(kContent / "art" / (sprite->sprite() + ".svg")))
                << sprite->sprite();
        }
    }
    EXPECT_EQ(game_->log().count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(game_->log().count(engine::LogLevel::Error), 0u);
}

TEST_F(HeroFigures, FlagsChooseTheStateWithCheeringFirstAndNoPoseLingers) {
    struct Case {
        bool happy, pulling, pushing;
        const char* state;
    };
    // The order of the rows is part of the test, since each starts from the state the last one
    // left. Happy wins when a tug flag is set as well, and clearing it with pulling still set must
    // go straight to pulling. The last row has to be idle, because the checks after the loop look
    // at the resting pose.
    const Case cases[] = {
        {true, false, false, "happy"},   {true, true, false, "happy"},
        {false, true, false, "pulling"}, {false, false, true, "pushing"},
        {false, false, false, "idle"},   {false, true, false, "pulling"},
        {true, false, true, "happy"},    {false, false, false, "idle"},
    };
    for (const std::string key : kHeroes) {
        SCOPED_TRACE(key);
        engine::GameObject* hero = game_->object(key);
        // The scene places and scales a hero; the animation must leave that alone.
        hero->setPosition({12.32f, -0.44f, 0});
        hero->setScale({4.16f, 4.16f});
        for (const Case& c : cases) {
            setFlags(key, c.happy, c.pulling, c.pushing);
            // Half a second leaves time for the change of state and for the parts to move out of
            // the old pose.
            game_->runSeconds(0.5);
            EXPECT_EQ(animator(key)->currentState(), c.state);
        }
        // Back in idle after cheering: the arms hang again and the body stands upright.
        EXPECT_LT(std::abs(part(key, "body/back_arm")->rotation()), 15.0f);
        EXPECT_LT(std::abs(part(key, "body/front_arm")->rotation()), 15.0f);
        EXPECT_LT(std::abs(part(key, "body")->rotation()), 1.0f);
        // Position and rotation must be just what was set before the eight changes of state,
        // because the animation may move only the parts below the root.
        EXPECT_FLOAT_EQ(hero->x(), 12.32f);
        EXPECT_FLOAT_EQ(hero->y(), -0.44f);
        EXPECT_FLOAT_EQ(hero->rotation(), 0.0f);
    }
}

TEST_F(HeroFigures, TugPosesLeanBackAndForwardAndMoveOverTime) {
    for (const std::string key : kHeroes) {
        SCOPED_TRACE(key);
        setFlags(key, false, true, false);
        game_->runSeconds(0.2);
        // Two samples 0.2 seconds apart must differ, which a still pose would not pass. Leaning
        // back is a positive angle and leaning forward a negative one.
        const float pullA = part(key, "body")->rotation();
        game_->runSeconds(0.2);
        const float pullB = part(key, "body")->rotation();
        EXPECT_GT(pullA, 5.0f) << "pulling leans back (against the facing)";
        EXPECT_NE(pullA, pullB) << "pulling tugs in a rhythm";
        setFlags(key, false, false, true);
        // The body goes directly from pulling to pushing, so within 0.3 seconds it must swing from
        // above 5 degrees to below -5.
        game_->runSeconds(0.3);
        EXPECT_LT(part(key, "body")->rotation(), -5.0f) << "pushing leans forward";
    }
}

// The object keeps the name "boy" throughout, and only its pictures and its prop change. The sets
// are put on one after another, so the prop must also be switched off again, as when the robot
// follows the pirate.
TEST_F(HeroFigures, OneFigureBecomesAnyHeroByItsAnimationSet) {
    engine::Animator* a = animator("boy");
    for (const std::string key : kHeroes) {
        SCOPED_TRACE(key);
        // The name of a set is the hero's key with "Animator" after it, such as "witchAnimator".
        ASSERT_TRUE(a->setAnimationSet(key + "Animator"));
        game_->runFrames(2);
        EXPECT_EQ(part("boy", "body/head")->getComponent<engine::SpriteRenderer>()->sprite(),
                  "heroes/" + key + "/head");
        EXPECT_EQ(part("boy", "front_leg")->getComponent<engine::SpriteRenderer>()->sprite(),
                  "heroes/" + key + "/front_leg");
        EXPECT_EQ(part("boy", "body/prop")->activeInHierarchy(), kWithProp.count(key) == 1);
    }
}

TEST_F(HeroFigures, TugAndCheerCallTheHerosVoice) {
    auto* probe = game_->find<VoiceProbe>("ninja");
    ASSERT_NE(probe, nullptr);
    // The idle frames that ran while the scene was set up must not have made a sound.
    EXPECT_EQ(probe->calls["pushingSound"], 0);
    setFlags("ninja", false, true, false);
    game_->runSeconds(2);
    const int pulls = probe->calls["pushingSound"];
    EXPECT_GE(pulls, 1);
    EXPECT_LE(pulls, 3) << "a voice every tug would drown the match";
    setFlags("ninja", false, false, true);
    game_->runSeconds(1);
    // Pushing calls the same operation as pulling, so the count goes on from the earlier one and
    // must have grown.
    EXPECT_GT(probe->calls["pushingSound"], pulls);
    setFlags("ninja", true, false, false);
    game_->runSeconds(1);
    EXPECT_GE(probe->calls["happySound"], 1);
}

}  // namespace
