// Objects and components: look-ups by name, hierarchy order, activation hooks, destroying,
// instantiating templates, world transforms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/properties.h"
#include "engine/scene.h"
#include "engine/text.h"
#include "temp_content.h"

namespace {

using engine::GameObject;
using engine::Harness;

// All Hooks components write to this one list, so it shows the order of calls across objects. It
// outlives a single test, and the fixture therefore has to clear it.
std::vector<std::string> gHooks;

class Hooks : public engine::Component {
public:
    // The id is read before awake() runs, so even the first entry names its component.
    void readProperties(const engine::Properties& p) override { p.read("id", id); }
    void awake() override { gHooks.push_back("awake " + id); }
    void onEnable() override { gHooks.push_back("enable " + id); }
    void start() override { gHooks.push_back("start " + id); }
    void update() override { ++updates; }
    void onDisable() override { gHooks.push_back("disable " + id); }
    void onDestroy() override { gHooks.push_back("destroy " + id); }
    void onApplicationPause(bool paused) override {
        gHooks.push_back((paused ? "pause " : "resume ") + id);
    }
    void onApplicationQuit() override { gHooks.push_back("quit " + id); }
    std::string id;
    int updates = 0;
};

// A list row template that points at its own label and at an object outside the copy.
class Row : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override {
        p.ref("label", label);
        p.ref("owner", owner);
    }
    engine::Text* label = nullptr;
    GameObject* owner = nullptr;
};

// Three objects share the name "Title" and differ by the id of their Hooks: "title", "inner" and
// "root". "inner" sits under the inactive Body and does not wake when the scene opens. In the Row
// template, "Label" lies inside the copied part and "List" outside it, which puts both kinds of
// reference to the test.
const char* kLayout = R"({
  "objects": [
    { "name": "Canvas", "rect": { "stretch": true }, "children": [
        { "name": "Panel", "children": [
            { "name": "Title", "components": [ { "type": "Hooks", "id": "title" } ] },
            { "name": "Body", "active": false, "children": [
                { "name": "Title", "components": [ { "type": "Hooks", "id": "inner" } ] } ] } ] },
        { "name": "List", "rect": { "stretch": true } } ] },
    { "name": "Title", "components": [ { "type": "Hooks", "id": "root" } ] }
  ],
  "templates": [
    { "name": "Row", "rect": { "size": [300, 50] },
      "components": [ { "type": "Row", "label": "Label", "owner": "List" } ],
      "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "row" }, { "type": "Hooks", "id": "row" } ] } ] }
  ]
})";

class Objects : public ::testing::Test {
protected:
    // The layout names its components by type, so Hooks and Row must be registered before the
    // scene opens.
    Objects()
        : game({.setup =
                    [](engine::Engine& e) {
                        e.registry().add<Hooks>("Hooks");
                        e.registry().add<Row>("Row");
                    },
                .extraContent = {content.root()}}) {}
    void SetUp() override {
        // Removes what an earlier test left behind. The second clear, after opening, drops the
        // hooks of loading, so each test starts from an empty list.
        gHooks.clear();
        content.scene("Objects", kLayout);
        ASSERT_TRUE(game.open("Objects"));
        gHooks.clear();
    }
    std::string idOf(GameObject* o) {
        // A missing object and one without Hooks both give "none", which lets the tables below
        // treat a failed search as an ordinary value.
        auto* h = o ? o->getComponent<Hooks>() : nullptr;
        return h ? h->id : "none";
    }
    enginetest::TempContent content;
    Harness game;
};

TEST_F(Objects, FindByNameAndPath) {
    struct Case {
        const char* query;
        const char* id;
    };
    // The first match in depth-first order wins; a path follows direct children from any
    // object of its first name; inactive objects are found too.
    for (Case c :
         {Case{"Title", "title"}, Case{"Panel/Title", "title"}, Case{"Body/Title", "inner"},
          Case{"Canvas/Panel/Body/Title", "inner"}, Case{"Panel/Body/Title", "inner"},
          Case{"Canvas/Title", "none"}, Case{"Nope", "none"}, Case{"", "none"}}) {
        // "Title" alone gives "title", since Panel's child comes before Body's and before the root
        // object. "Canvas/Title" finds nothing, because the second name must be a direct child and
        // Panel lies between them.
        SCOPED_TRACE(c.query);
        EXPECT_EQ(idOf(game.engine().find(c.query)), c.id);
    }
    GameObject* panel = game.object("Panel");
    EXPECT_EQ(idOf(panel->findChild("Title")), "title");
    EXPECT_EQ(idOf(panel->findChild("Body/Title")), "inner");
    EXPECT_EQ(idOf(game.object("Body")->findChild("Title")), "inner");
    // The search covers what lies below the object and not the object itself, so a Title without
    // children finds no "Title".
    EXPECT_EQ(game.object("Title")->findChild("Title"), nullptr);
}

TEST_F(Objects, ComponentListsAreInStableSceneOrder) {
    auto ids = [](const std::vector<Hooks*>& hooks) {
        std::vector<std::string> out;
        for (auto* h : hooks)
            out.push_back(h->id);
        return out;
    };
    // Hidden objects are included by default; passing false leaves out "inner", whose parent is
    // inactive.
    EXPECT_EQ(ids(game.object("Canvas")->getComponentsInChildren<Hooks>()),
              (std::vector<std::string>{"title", "inner"}));
    EXPECT_EQ(ids(game.object("Canvas")->getComponentsInChildren<Hooks>(false)),
              (std::vector<std::string>{"title"}));
    // The search over the whole scene also includes hidden objects and follows the order of the
    // layout, one root after the other.
    EXPECT_EQ(ids(game.engine().findAll<Hooks>()),
              (std::vector<std::string>{"title", "inner", "root"}));
}

TEST_F(Objects, ShowingAndHidingDeliversHooksAndStopsUpdates) {
    GameObject* body = game.object("Body");
    auto* inner = body->findChild("Title")->getComponent<Hooks>();
    // activeSelf() is the object's own switch, while activeInHierarchy() also needs its parents to
    // be on. Here only Body is off.
    EXPECT_FALSE(body->findChild("Title")->activeInHierarchy());
    EXPECT_TRUE(body->findChild("Title")->activeSelf());
    game.runFrames(2);
    EXPECT_EQ(inner->updates, 0);

    body->setActive(true);  // first time live: awake, then enable; start before its first update
    EXPECT_EQ(gHooks, (std::vector<std::string>{"awake inner", "enable inner"}));
    // start() waits for the next frame instead of running within setActive(). It appears in the
    // list only after these frames, which also bring both updates.
    game.runFrames(2);
    EXPECT_EQ(inner->updates, 2);
    // Hiding the parent disables both components below it, parent branch first in layout order,
    // and the update count stands still at 2.
    game.object("Panel")->setActive(false);
    EXPECT_EQ(gHooks, (std::vector<std::string>{"awake inner", "enable inner", "start inner",
                                                "disable title", "disable inner"}));
    game.runFrames(2);
    EXPECT_EQ(inner->updates, 2);

    // Switched off while the branch is hidden, so showing Panel again must pass over this
    // component: neither an enable nor an update reaches it.
    inner->setEnabled(false);
    game.object("Panel")->setActive(true);
    EXPECT_EQ(gHooks.back(), "enable title") << "a switched-off component gets no enable";
    game.runFrames(1);
    EXPECT_EQ(inner->updates, 2);
    // Its object is live by now, so the enable hook follows at once, without waiting for a frame.
    inner->setEnabled(true);
    EXPECT_EQ(gHooks.back(), "enable inner");
}

TEST_F(Objects, DestroyedObjectsVanishAtOnceAndAreFreedAtTheEndOfTheFrame) {
    GameObject* panel = game.object("Panel");
    // The hooks run inside destroy() itself, disable before destroy; only the memory is kept until
    // the frame ends.
    panel->destroy();
    // "inner" never woke (its branch was hidden), so it gets no destroy notice either.
    EXPECT_EQ(gHooks, (std::vector<std::string>{"disable title", "destroy title"}));
    EXPECT_EQ(game.engine().find("Panel/Title"), nullptr);
    // Searches skip the destroyed branch right away, so the next "Title" in order is the one at
    // the root.
    EXPECT_EQ(idOf(game.engine().find("Title")), "root");
    EXPECT_TRUE(panel->destroyed());  // still readable until the frame ends
    game.runFrames(1);
    // Once the frame is over, only List is left under Canvas and only the root's Hooks in the
    // scene.
    EXPECT_EQ(game.object("Canvas")->childCount(), 1u);
    EXPECT_EQ(game.engine().findAll<Hooks>().size(), 1u);
}

TEST_F(Objects, InstantiatedCopiesPointIntoThemselvesAndWakeWhereTheyLand) {
    engine::Scene& scene = game.engine().activeScene();
    GameObject* row = scene.findTemplate("Row");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(gHooks.empty()) << "templates never wake";
    GameObject* list = game.object("List");
    std::vector<GameObject*> copies;
    for (int i = 0; i < 3; ++i)
        copies.push_back(game.engine().instantiate(*row, list));
    ASSERT_EQ(list->childCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* r = copies[i]->getComponent<Row>();
        ASSERT_NE(r->label, nullptr);
        // A reference to something inside the template is redirected to the copy's own child. The
        // owner lies outside it, so all three copies keep pointing at the same List.
        EXPECT_EQ(&r->label->gameObject(), copies[i]->findChild("Label"));
        EXPECT_EQ(r->owner, list);
        EXPECT_EQ(copies[i]->parent(), list);
        // New copies are added at the end, so their places follow the order in which they were
        // made.
        EXPECT_EQ(copies[i]->siblingIndex(), static_cast<std::size_t>(i));
    }
    // Changing one copy's text must leave the first copy at "row": the copies share no component.
    copies[1]->findChild("Label")->getComponent<engine::Text>()->setText("second");
    EXPECT_EQ(copies[0]->findChild("Label")->getComponent<engine::Text>()->text(), "row");
    // Each copy wakes within instantiate(), because List is active. No "start" appears, since no
    // frame has run yet.
    EXPECT_EQ(gHooks, (std::vector<std::string>{"awake row", "enable row", "awake row",
                                                "enable row", "awake row", "enable row"}));
    // A copy of a copy, and of a hidden scene object, keep the original's current state.
    copies[2]->setPosition(5, 6);
    // Without a parent argument the copy becomes a root object. It keeps x = 5, which was set on
    // the source after that was made.
    GameObject* again = game.engine().instantiate(*copies[2]);
    EXPECT_EQ(again->x(), 5);
    EXPECT_EQ(again->parent(), nullptr);
    // The source's own inactive switch is copied too, so this copy stays hidden even under an
    // active parent.
    GameObject* body = game.engine().instantiate(*game.object("Body"), list);
    EXPECT_FALSE(body->activeSelf());

    GameObject& made = game.engine().createObject("made in code");
    // Only objects that come from a scene or a template can be copied; for one made in code the
    // result is null, which callers have to expect.
    EXPECT_EQ(game.engine().instantiate(made), nullptr);
}

TEST_F(Objects, ApplicationNoticesReachEveryLiveComponent) {
    // The pause comes in through the frame's input and the resume through a direct call; both must
    // produce the same notices.
    game.nextInput().appPaused = true;  // as a backend reports it
    game.runFrames(1);
    game.engine().notifyApplicationPause(false);
    game.engine().quit();
    // The second call adds nothing: each live component is told once. "inner" is not in the list,
    // since it never woke.
    game.engine().quit();
    EXPECT_EQ(gHooks, (std::vector<std::string>{"pause title", "pause root", "resume title",
                                                "resume root", "quit title", "quit root"}));
    EXPECT_TRUE(game.engine().quitRequested());
}

TEST(Transforms, ChildrenFollowTheirParentsPositionRotationAndScale) {
    Harness game;
    engine::Engine& e = game.engine();
    GameObject& parent = e.createObject("parent");
    GameObject& child = e.createObject("child", &parent);
    parent.setPosition({10, 0, 1});
    parent.setRotation(90);
    parent.setScale({2, 2});
    child.setPosition({1, 0, 0.5f});
    // The child's offset (1, 0) is doubled to (2, 0), turned by 90 degrees to (0, 2) and added to
    // (10, 0), which gives (10, 2). Depth is simply added, 1 + 0.5 = 1.5, without the scale.
    EXPECT_NEAR(child.worldPosition().x, 10, 1e-5);
    EXPECT_NEAR(child.worldPosition().y, 2, 1e-5);
    EXPECT_NEAR(child.worldPosition().z, 1.5, 1e-5);
    EXPECT_NEAR(child.worldRotation(), 90, 1e-5);
    EXPECT_EQ(child.worldScale(), (engine::Vec2{2, 2}));

    // The local position has to be worked out backwards: (4, 4) less (10, 0) is (-6, 4), turned
    // back by 90 degrees (4, 6), and halved (2, 3).
    child.setWorldPosition({4, 4, 0});
    EXPECT_NEAR(child.worldPosition().x, 4, 1e-4);
    EXPECT_NEAR(child.worldPosition().y, 4, 1e-4);

    // Moving to another parent may keep the place in the world.
    GameObject& other = e.createObject("other");
    other.setPosition({-3, 0, 0});
    // With true the world position is kept and the local one adjusted: 4 - (-3) = 7.
    child.setParent(&other, true);
    EXPECT_NEAR(child.worldPosition().x, 4, 1e-4);
    EXPECT_NEAR(child.position().x, 7, 1e-4);
    EXPECT_EQ(parent.childCount(), 0u);
    // The request is ignored and the old parent stays. Accepting it would make a loop in the tree,
    // and a walk up the parents would not end.
    child.setParent(&child);  // never under itself
    EXPECT_EQ(child.parent(), &other);
}

}  // namespace
