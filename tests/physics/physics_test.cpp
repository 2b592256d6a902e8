/*
 * Runs small scenes through the headless engine to pin down how physics components behave in play:
 * falling, hinged joints, triggers, visibility notices and teardown. Each test builds its own
 * harness, opens the PhysicsArena scene before touching any object, adds bodies or listeners, and
 * then advances the game by seconds or frames. Nothing moves between those runs, so what is read
 * afterwards is the outcome of exactly the time asked for. The two listener components keep what
 * they were told, so a test can count notices as well as detect them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/physics/physics.h"
#include "engine/scene.h"

namespace {

using engine::GameObject;
using engine::Harness;
using engine::HingeJoint2D;
using engine::RigidBody2D;

// Being a component as well as a listener lets it sit on the same object as a collider. It keeps
// one tag per call, so the size of the list shows repeated notices and its content shows who
// entered.
class TriggerCounter : public engine::Component, public engine::TriggerListener {
public:
    void onTriggerEnter2D(engine::Collider2D& other) override { tags.push_back(other.tag()); }
    std::vector<std::string> tags;
};

class GoneCounter : public engine::Component, public engine::VisibilityListener {
public:
    void onBecameInvisible() override { ++gone; }
    int gone = 0;
};

// The physics component types are registered during setup, before a scene is opened, and the test
// content directory is added beside the normal content.
Harness makeArena() {
    return Harness({.setup = [](engine::Engine& e) { engine::registerPhysics(e.registry()); },
                    .extraContent = {QUORVI_TEST_CONTENT_DIR}});
}

// Uses world positions, so the result does not depend on where either object sits in the
// hierarchy.
float distance(GameObject& a, GameObject& b) {
    auto pa = a.worldPosition(), pb = b.worldPosition();
    return std::hypot(pa.x - pb.x, pa.y - pb.y);
}

TEST(Physics, ABodyFallsUnderGravityAndItsObjectFollows) {
    Harness game = makeArena();
    ASSERT_TRUE(game.open("PhysicsArena"));
    GameObject& ball = game.engine().createObject("Ball");
    ball.addComponent<RigidBody2D>();
    // Half of 9.81 is 4.905, so y must end between about -5.2 and -4.6; the margin allows for
    // motion computed in steps.
    game.runSeconds(1);
    // Free fall from rest for one second: about g / 2.
    EXPECT_NEAR(ball.y(), -9.81f / 2, 0.3f);
    EXPECT_NEAR(ball.x(), 0, 1e-4);
}

TEST(Physics, AHingedChainHangsFromItsCarrierWithoutFallingApart) {
    Harness game = makeArena();
    ASSERT_TRUE(game.open("PhysicsArena"));
    GameObject* carrier = game.object("Carrier");
    GameObject* linkTemplate = game.engine().activeScene().findTemplate("Link");
    ASSERT_TRUE(carrier && linkTemplate);
    GameObject* hangFrom = carrier;
    std::vector<GameObject*> links;
    for (int i = 0; i < 3; ++i) {
        GameObject* link = game.engine().instantiate(*linkTemplate, carrier);
        ASSERT_NE(link, nullptr);
        // With i from 0 to 2 the links start at y = 2.5, 2.0 and 1.5, half a unit apart, which is
        // the spacing the checks expect to find again after three seconds.
        link->setWorldPosition({0, 3 - 0.5f * (i + 1), 0});
        // The first link hangs from the carrier and each later one from the link before it,
        // because hangFrom moves on at the end of the pass.
        link->getComponent<HingeJoint2D>()->connect(hangFrom->getComponent<RigidBody2D>());
        links.push_back(link);
        hangFrom = link;
    }
    game.runSeconds(3);
    for (GameObject* link : links)
        EXPECT_TRUE(link->getComponent<HingeJoint2D>()->connected());
    // Each hinge holds its link a link's length below the one above.
    EXPECT_NEAR(distance(*carrier, *links[0]), 0.5f, 0.05f);
    EXPECT_NEAR(distance(*links[0], *links[1]), 0.5f, 0.05f);
    EXPECT_NEAR(links[2]->worldPosition().y, 1.5f, 0.05f);  // still hanging, not fallen
}

TEST(Physics, ATriggerTellsBothSidesOnceWhenSomethingEnters) {
    Harness game = makeArena();
    ASSERT_TRUE(game.open("PhysicsArena"));
    auto& registry = game.engine();
    GameObject& runner = registry.createObject("Runner");
    runner.setPosition(0, 0);
    auto& body = runner.addComponent<RigidBody2D>();
    // Without gravity the runner keeps to its line along x and does not drop past the wall before
    // reaching it.
    body.setGravityScale(0);
    runner.addComponent<engine::CircleCollider2D>();
    auto& runnerEars = runner.addComponent<TriggerCounter>();
    auto& wallEars = game.object("Wall")->addComponent<TriggerCounter>();
    body.setVelocity({4, 0});
    game.runSeconds(2);
    // Stops here when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(runnerEars.tags.size(), 1u);
    EXPECT_EQ(runnerEars.tags[0], "EndLine");
    EXPECT_EQ(wallEars.tags.size(), 1u);
}

TEST(Physics, LeavingEveryCameraGivesOneNoticeAndOnlyAfterBeingSeen) {
    Harness game = makeArena();
    ASSERT_TRUE(game.open("PhysicsArena"));
    GameObject& icon = game.engine().createObject("Icon");
    auto& rb = icon.addComponent<RigidBody2D>();
    rb.setGravityScale(0);
    // At 3 units a second the icon is at y = 3 after one second, 9 after three and 12 after four.
    // It passes the view's edge at 5 during the second run, and the last run shows that staying
    // outside brings no further notice.
    rb.setVelocity({0, 3});
    icon.addComponent<engine::VisibilityNotice>();
    auto& ears = icon.addComponent<GoneCounter>();
    GameObject& never = game.engine().createObject("FarAway");
    never.setPosition(100, 100);
    never.addComponent<engine::VisibilityNotice>();
    auto& neverEars = never.addComponent<GoneCounter>();
    game.runSeconds(1);
    EXPECT_EQ(ears.gone, 0);  // still on screen at y = 3 (the view is 5 high above centre)
    game.runSeconds(2);
    EXPECT_EQ(ears.gone, 1);
    game.runSeconds(1);
    EXPECT_EQ(ears.gone, 1);
    EXPECT_EQ(neverEars.gone, 0);
}

TEST(Physics, DestroyingBodiesAndChangingScenesLeavesNoDanglingJoint) {
    Harness game = makeArena();
    ASSERT_TRUE(game.open("PhysicsArena"));
    GameObject* linkTemplate = game.engine().activeScene().findTemplate("Link");
    GameObject* a = game.engine().instantiate(*linkTemplate, nullptr);
    GameObject* b = game.engine().instantiate(*linkTemplate, nullptr);
    b->getComponent<HingeJoint2D>()->connect(a->getComponent<RigidBody2D>());
    // Lets the simulation step with the joint in place before one of its two bodies is removed.
    game.runFrames(5);
    a->destroy();  // Box2D frees b's joint with a's body
    game.runFrames(5);
    EXPECT_FALSE(b->getComponent<HingeJoint2D>()->connected());
    ASSERT_TRUE(game.open("PhysicsArena"));  // the old world goes with its scene
    game.runFrames(5);
    EXPECT_NE(game.object("Carrier"), nullptr);
}

}  // namespace
