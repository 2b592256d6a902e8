// Scene loading: background loads held at 0.9, activation in the next frame, kept objects,
// kept singletons, immediate reloads, references resolved by name before awake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/properties.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "temp_content.h"

namespace {

using engine::Harness;
using engine::Task;

// Shared by the components below, which the engine builds from layout data, so a test cannot hand
// them a list of its own. Being global, it keeps one order across objects and outlives the engine
// of each test. The fixture empties it before each test.
std::vector<std::string> gTrace;

// Records its lifecycle and what its references held when it woke.
class Screen : public engine::Component {
public:
    // Reads the label and names the references. The three pointers are filled before awake, from
    // paths such as "Canvas/Title", and the target may come later in the layout or be a template,
    // as Row is. A pointer whose name leads nowhere stays null.
    void readProperties(const engine::Properties& p) override {
        p.read("label", label_);
        p.ref("title", title_);
        p.ref("row", row_);
        p.ref("keeper", keeper_);
    }
    void awake() override {
        // Only references that were found add a word, so "awake menu title=Menu row keeper" means
        // that all three were set. The title's text is read here, so it must have been loaded by
        // then.
        gTrace.push_back("awake " + label_ + (title_ ? " title=" + title_->text() : "") +
                         (row_ ? " row" : "") + (keeper_ ? " keeper" : ""));
    }
    void start() override { gTrace.push_back("start " + label_); }
    void onDestroy() override { gTrace.push_back("destroy " + label_); }
    std::string label_;
    engine::Text* title_ = nullptr;
    engine::GameObject* row_ = nullptr;
    engine::GameObject* keeper_ = nullptr;
};

// A kept singleton: the first one is kept, later copies remove themselves when they wake.
class Keeper : public engine::Component {
public:
    void awake() override {
        // For a later copy, keepAsSingleton runs the copy's onDestroy before it returns false, so
        // "keeper destroyed" is written ahead of the line below. In the traces that pair means
        // that the duplicate went, not the kept one.
        if (!keepAsSingleton<Keeper>()) {
            gTrace.push_back("duplicate keeper removed");
            return;
        }
        gTrace.push_back("keeper kept");
    }
    void onDestroy() override { gTrace.push_back("keeper destroyed"); }
    int loads = 0;
};

const char* kMenu = R"({
  "objects": [
    { "name": "Keeper", "components": [ { "type": "Keeper" } ] },
    { "name": "Canvas", "rect": { "stretch": true }, "children": [
        { "name": "Title", "rect": { "size": [400, 80] },
          "components": [ { "type": "Text", "text": "Menu" } ] } ] },
    { "name": "MenuScreen", "components": [
        { "type": "Screen", "label": "menu", "title": "Canvas/Title", "row": "Row", "keeper": "Keeper" } ] }
  ],
  "templates": [ { "name": "Row", "rect": { "size": [100, 20] } } ]
})";

const char* kShop = R"({
  "objects": [
    { "name": "Keeper", "components": [ { "type": "Keeper" } ] },
    { "name": "ShopScreen", "components": [ { "type": "Screen", "label": "shop", "keeper": "Keeper" } ] }
  ]
})";

class Scenes : public ::testing::Test {
protected:
    // `content` must stay declared before `game`, because this initialiser already calls
    // content.root().
    Scenes()
        : game({.setup =
                    [](engine::Engine& e) {
                        e.registry().add<Screen>("Screen");
                        e.registry().add<Keeper>("Keeper");
                        e.scenes().registerScene("Menu");
                        e.scenes().registerScene("Shop");
                    },
                .extraContent = {content.root()}}) {
        gTrace.clear();
    }
    void SetUp() override {
        content.scene("Menu", kMenu);
        content.scene("Shop", kShop);
    }
    enginetest::TempContent content;
    Harness game;
};

TEST_F(Scenes, OpeningWiresReferencesBeforeAwakeAndStartsAtOnce) {
    ASSERT_TRUE(game.open("Menu"));
    EXPECT_EQ(game.sceneName(), "Menu");
    // The scene is complete when open() returns: the test has run no frame, yet start is already
    // in the trace, after the awakes.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"keeper kept", "awake menu title=Menu row keeper",
                                                "start menu"}));
    EXPECT_TRUE(game.engine().isKept(*game.object("Keeper")));
    EXPECT_EQ(game.object("Row"), nullptr) << "templates are not part of the hierarchy";
}

TEST_F(Scenes, BackgroundLoadHoldsAtNineTenthsUntilAllowedThenActivatesInTheNextFrame) {
    ASSERT_TRUE(game.open("Menu"));
    gTrace.clear();
    // Without a second argument the load waits for allowActivation(); passing true, as a later
    // test does, lets it finish by itself.
    auto load = game.engine().scenes().loadAsync("Shop");
    EXPECT_FLOAT_EQ(load->progress(), 0.0f);
    for (int i = 0; i < 30; ++i) {
        game.runFrames(1);
        EXPECT_LE(load->progress(), 0.9f);
        EXPECT_FALSE(load->isDone());
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_EQ(game.sceneName(), "Menu");
    EXPECT_TRUE(gTrace.empty()) << "nothing of the new scene runs before activation";

    load->allowActivation();
    game.runFrames(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(load->failed());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(game.sceneName(), "Shop");
    // The old screen goes before the new one wakes; the kept singleton survives and its
    // duplicate in the new scene removes itself.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"destroy menu", "keeper destroyed",
                                                "duplicate keeper removed", "awake shop keeper",
                                                "start shop"}));
    EXPECT_EQ(game.engine().findAll<Keeper>().size(), 1u);
    EXPECT_EQ(game.object("MenuScreen"), nullptr);
    game.runFrames(1);
    EXPECT_EQ(game.engine().findAll<Keeper>().size(), 1u);
}

// The navigation pattern the game's load task uses: allow activation once progress reaches
// 0.9, check once per frame.
TEST_F(Scenes, ALoadTaskOnAKeptObjectReplacesTheSceneInTheFrameAfterReachingNineTenths) {
    ASSERT_TRUE(game.open("Menu"));
    // The task runs on the Keeper because that object survives the change of scene and is still
    // there to see the load finish.
    auto* keeper = game.find<Keeper>("Keeper");
    std::vector<std::pair<std::uint64_t, float>> seen;
    // The coroutine takes its data as parameters, which are copied into its own frame. Captures
    // would live in the lambda object, a temporary that is gone after this statement, while the
    // task resumes in later frames.
    engine::TaskHandle h =
        keeper->startTask([](Keeper* k, std::vector<std::pair<std::uint64_t, float>>* out) -> Task {
            auto load = k->engine().scenes().loadAsync("Shop");
            for (;;) {
                // Recorded before the checks, so each resumption leaves one entry and the final
                // 1.0 is seen as well. The first entry has frame 0 because the task runs at once
                // up to its first co_await.
                out->emplace_back(k->engine().frameCount(), load->progress());
                if (load->isDone()) co_return;
                if (load->progress() >= 0.9f) load->allowActivation();
                co_await engine::nextFrame();
            }
        }(keeper, &seen));
    game.runFrames(5);
    EXPECT_TRUE(h.done());
    EXPECT_EQ(game.sceneName(), "Shop");
    // Requested before any frame: the layout is read at the end of frame 1, activation is
    // allowed in frame 2 and happens at the end of that frame.
    using Seen = std::vector<std::pair<std::uint64_t, float>>;
    EXPECT_EQ(seen, (Seen{{0, 0.0f}, {1, 0.0f}, {2, 0.9f}, {3, 1.0f}}));
}

TEST_F(Scenes, ReloadRunsTheSetUpAgainAtOnceAndKeepsKeptObjects) {
    ASSERT_TRUE(game.open("Menu"));
    engine::GameObject* kept = game.object("Keeper");
    gTrace.clear();
    // Reload does its work within the call: no frame runs before the trace is compared. The Keeper
    // in the reloaded layout is a duplicate and removes itself, so the pointer taken above must
    // still be the one found by name, also after two more frames.
    ASSERT_TRUE(game.engine().scenes().reload());
    EXPECT_EQ(gTrace, (std::vector<std::string>{"destroy menu", "keeper destroyed",
                                                "duplicate keeper removed",
                                                "awake menu title=Menu row keeper", "start menu"}));
    EXPECT_EQ(game.object("Keeper"), kept);
    game.runFrames(2);
    EXPECT_EQ(game.object("Keeper"), kept);
}

TEST_F(Scenes, MissingOrBrokenScenesLeaveTheOpenSceneAndSayWhy) {
    ASSERT_TRUE(game.open("Menu"));
    content.scene("Broken", "{ \"objects\": [ ");
    content.scene("NotALayout", "[1, 2]");
    for (const char* name : {"Nowhere", "Broken", "NotALayout"}) {
        SCOPED_TRACE(name);
        game.log().clear();
        EXPECT_FALSE(game.engine().scenes().load(name));
        EXPECT_EQ(game.sceneName(), "Menu");
        // Exactly one error per name, which is why the log is cleared in each round. MenuScreen
        // must still exist, so a layout has to be accepted before the open scene is taken down.
        EXPECT_EQ(game.log().count(engine::LogLevel::Error), 1u);
        EXPECT_NE(game.object("MenuScreen"), nullptr);
    }
    // A failed background load still becomes done, so a task waiting on isDone() comes to an end;
    // it then has to ask failed() to tell the two outcomes apart.
    auto load = game.engine().scenes().loadAsync("Nowhere", true);
    game.runFrames(2);
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(load->failed());
    EXPECT_EQ(game.sceneName(), "Menu");
}

TEST_F(Scenes, UnknownTypesAndDanglingReferencesAreReportedNotFatal) {
    // Four problems in one layout: an unknown component type, a title that does not exist, a title
    // that exists but carries no Text, and a component with no type. B also comes after C, so C's
    // reference can be looked up only once B has been built.
    content.scene("Odd", R"({ "objects": [
        { "name": "A", "components": [ { "type": "NoSuchThing" }, { "type": "Screen", "label": "odd", "title": "Ghost" } ] },
        { "name": "C", "components": [ { "type": "Screen", "label": "odd2", "title": "B" } ] },
        { "name": "B", "components": [ { "value": 1 } ] } ] })");
    ASSERT_TRUE(game.open("Odd"));
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Warning, "NoSuchThing"));
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Warning, "Ghost"));
    EXPECT_TRUE(
        game.log().contains(engine::LogLevel::Warning, "\"B\" (for title) has no component"));
    // Both screens still wake and start. The entries have no "title=", so their pointers stayed
    // null.
    EXPECT_EQ(gTrace,
              (std::vector<std::string>{"awake odd", "awake odd2", "start odd", "start odd2"}));
}

TEST_F(Scenes, SetUpCodeRunsAfterBuildingAndBeforeAwake) {
    std::vector<std::string> order;
    // Registering Menu a second time replaces the plain entry made by the fixture. The callback
    // copies the trace as it stands, so the single expected line shows that no component had woken
    // yet. The three roots are Keeper, Canvas and MenuScreen; Row is a template and does not
    // count.
    game.engine().scenes().registerScene("Menu", [&](engine::Scene& s) {
        order.push_back("setup sees " + std::to_string(s.rootCount()) + " roots");
        order.insert(order.end(), gTrace.begin(), gTrace.end());
    });
    ASSERT_TRUE(game.open("Menu"));
    EXPECT_EQ(order, std::vector<std::string>{"setup sees 3 roots"});
}

TEST_F(Scenes, LayoutFilesCanBeRegisteredUnderAnotherName) {
    game.engine().scenes().registerScene("Store", "scenes/Shop.json", {});
    ASSERT_TRUE(game.open("Store"));
    EXPECT_EQ(game.sceneName(), "Store");
    EXPECT_NE(game.object("ShopScreen"), nullptr);
    EXPECT_TRUE(game.engine().scenes().has("Store"));
    EXPECT_FALSE(game.engine().scenes().has("Nowhere"));
}

TEST_F(Scenes, ALayoutExtendsAnotherByItsDifferences) {
    // "rename" takes effect before "set", which addresses Heading, the new name of Title. "parent"
    // places Subtitle inside Canvas, and Screen2 can refer to it although Screen2 is listed first.
    content.scene("Menu2", R"({ "extends": "Menu",
        "remove": ["MenuScreen"],
        "rename": { "Title": "Heading" },
        "set": { "Heading": { "Text": { "text": "Second" } } },
        "objects": [
            { "name": "Screen2", "components": [ { "type": "Screen", "label": "two", "title": "Subtitle" } ] },
            { "parent": "Canvas", "name": "Subtitle", "components": [ { "type": "Text", "text": "Sub" } ] } ],
        "keys": { "Enter": "Title" } })");
    ASSERT_TRUE(game.open("Menu2"));
    EXPECT_EQ(game.object("MenuScreen"), nullptr);
    EXPECT_EQ(game.text("Canvas/Heading"), "Second");
    EXPECT_EQ(game.text("Canvas/Subtitle"), "Sub");
    EXPECT_EQ(gTrace,
              (std::vector<std::string>{"keeper kept", "awake two title=Sub", "start two"}));
    EXPECT_EQ(game.object("Canvas/Title"), nullptr);
    ASSERT_EQ(game.engine().activeScene().keyMappings().size(), 1u);
    // The base itself is untouched.
    ASSERT_TRUE(game.open("Menu"));
    EXPECT_EQ(game.text("Canvas/Title"), "Menu");

    // An extension naming what its base lacks is an error, not a half-built scene.
    content.scene("Bad", R"({ "extends": "Menu", "remove": ["Ghost"] })");
    content.scene("Loop", R"({ "extends": "Loop" })");
    // Loop extends itself. It must end in one error like Bad, rather than being followed for ever,
    // and Menu stays open in both cases.
    for (const char* name : {"Bad", "Loop"}) {
        game.log().clear();
        EXPECT_FALSE(game.engine().scenes().load(name));
        EXPECT_EQ(game.log().count(engine::LogLevel::Error), 1u) << name;
        EXPECT_EQ(game.sceneName(), "Menu");
    }
}

TEST_F(Scenes, AnExtensionPlacesItsObjectsNamesThemByPathAndDropsKeys) {
    // Both A and B have a child called label, so the name alone would be ambiguous; the path in
    // "set" below tells them apart.
    content.scene("Base", R"({ "keys": { "Enter": "A", "Back": "B" }, "objects": [
        { "name": "Canvas", "rect": { "stretch": true }, "children": [
            { "name": "A", "children": [ { "name": "label", "components": [ { "type": "Text", "text": "a" } ] } ] },
            { "name": "B", "children": [ { "name": "label", "components": [ { "type": "Text", "text": "b" } ] } ] } ] } ] })");
    // Objects are added after the existing children unless "before" names a sibling; at the top
    // level it names a root. A null key target removes the base's mapping, so of Enter and Back
    // one is left.
    content.scene("Ext", R"({ "extends": "Base",
        "set": { "B/label": { "Text": { "text": "second" } } },
        "objects": [ { "parent": "Canvas", "name": "First", "before": "A" },
                     { "parent": "Canvas", "name": "Last" },
                     { "name": "Root", "before": "Canvas" } ],
        "keys": { "Back": null } })");
    ASSERT_TRUE(game.open("Ext"));
    EXPECT_EQ(game.text("Canvas/A/label"), "a");
    EXPECT_EQ(game.text("Canvas/B/label"), "second");
    engine::GameObject* canvas = game.object("Canvas");
    ASSERT_EQ(canvas->childCount(), 4u);
    EXPECT_EQ(canvas->child(0)->name(), "First");
    EXPECT_EQ(canvas->child(3)->name(), "Last");
    EXPECT_EQ(game.engine().activeScene().root(0)->name(), "Root");
    ASSERT_EQ(game.engine().activeScene().keyMappings().size(), 1u);

    content.scene("BadBefore", R"({ "extends": "Base",
        "objects": [ { "parent": "Canvas", "name": "X", "before": "Ghost" } ] })");
    content.scene("BadPath", R"({ "extends": "Base", "set": { "A/Ghost": { "Text": {} } } })");
    for (const char* name : {"BadBefore", "BadPath"}) {
        game.log().clear();
        EXPECT_FALSE(game.engine().scenes().load(name));
        EXPECT_EQ(game.log().count(engine::LogLevel::Error), 1u) << name;
    }
}

TEST_F(Scenes, PrefabsAreSharedObjectsWithTheNodeLaidOver) {
    // The badge prefab contains dot, so prefabs nest, while loop contains itself and would never
    // end without a limit on depth.
    content.write("prefabs/badge.json",
                  R"({ "name": "badge", "rect": { "size": [200, 80], "position": [5, 5] },
        "components": [ { "type": "Text", "text": "Badge", "fontSize": 20 } ],
        "children": [ { "name": "Inner", "prefab": "dot" } ] })");
    content.write("prefabs/dot.json", R"({ "name": "dot", "rect": { "size": [10, 10] } })");
    content.write("prefabs/loop.json",
                  R"({ "name": "loop", "children": [ { "prefab": "loop" } ] })");
    // The gold node lies over its prefab: its own values win, and its children are added to those
    // of the prefab. It also gains a Screen whose title is the object itself. The other nodes take
    // badge unchanged, name a missing prefab, and name the endless one; the last two are logged as
    // errors while the scene still opens.
    content.scene("Badges", R"({ "objects": [
        { "name": "Canvas", "rect": { "stretch": true }, "children": [
            { "prefab": "badge", "name": "gold", "rect": { "position": [50, 0] },
              "components": [ { "type": "Text", "text": "Gold" }, { "type": "Screen", "label": "b", "title": "gold" } ],
              "children": [ { "name": "Extra" } ] },
            { "prefab": "badge" },
            { "prefab": "missing" },
            { "prefab": "loop" } ] } ],
        "templates": [ { "prefab": "badge", "name": "rowBadge" } ] })");
    ASSERT_TRUE(game.open("Badges"));
    // The node's text wins, the prefab's font size stays; the rect keeps the prefab's size.
    auto* gold = game.find<engine::Text>("gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->text(), "Gold");
    EXPECT_EQ(gold->fontSize(), 20);
    EXPECT_EQ(gTrace.front(), "awake b title=Gold");
    EXPECT_FLOAT_EQ(game.rect("gold").w, 200);
    EXPECT_FLOAT_EQ(game.object("gold")->position().x, 50);
    EXPECT_NE(game.object("gold/Inner"), nullptr);
    EXPECT_NE(game.object("gold/Extra"), nullptr);
    EXPECT_EQ(game.text("badge"), "Badge");
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Error, "prefab \"missing\" not found"));
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Error, "nests too deep"));
    // A copy of an object built from a prefab is the same object again.
    auto* copy = game.engine().instantiate(*game.engine().activeScene().findTemplate("rowBadge"));
    // Templates are not in the hierarchy, hence findTemplate. The copy brings its children along,
    // here Inner, which itself came from a nested prefab.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getComponent<engine::Text>()->text(), "Badge");
    EXPECT_NE(copy->findChild("Inner"), nullptr);
}

TEST_F(Scenes, AComponentSwitchedOffInTheLayoutStaysOffUntilSwitchedOn) {
    content.scene("Off", R"({ "objects": [
        { "name": "Canvas", "rect": { "stretch": true }, "children": [
            { "name": "cover", "rect": { "size": [100, 100] },
              "components": [ { "type": "Image" }, { "type": "Button", "enabled": false } ] } ] } ] })");
    ASSERT_TRUE(game.open("Off"));
    auto* button = game.find<engine::Button>("cover");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->enabled());
    int clicks = 0;
    // The handler is added while the button is off and stays attached. The first press must not be
    // saved up: after switching on, one press makes the count 1, not 2.
    button->onClick().add([&] { ++clicks; });
    game.press("cover");
    EXPECT_EQ(clicks, 0);
    button->setEnabled(true);
    game.press("cover");
    EXPECT_EQ(clicks, 1);
}

}  // namespace
