// The rope's chain, the strength icons and the scenery components, headless with the physics:
// in the bot match itself and, for the odd cases, in a small arena scene.

#include <gtest/gtest.h>

#include <cmath>

#include "bot_match_fixture.h"
#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/sprite_renderer.h"
#include "game/match/scenery/generate_rope.h"
#include "game/match/scenery/scenery.h"
#include "game/match/scenery/scenery_registry.h"
#include "game/match/scenery/strength_icon.h"

namespace game::testing {
namespace {

std::size_t children(engine::Harness& game, const char* name) {
    return game.object(name)->childCount();
}

// A hero so weak (and so a bot so weak) that the bot's pulls barely move the rope.
Profile weakHero() {
    Profile p;
    p.strength = 2;
    return p;
}

std::size_t linesWith(engine::Harness& game, std::string_view fragment) {
    std::size_t n = 0;
    for (const auto& line : game.log().lines())
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

TEST(RopeChain, FiveLinksHangFromTheRopeAndTheMarkerSwingsOnAPull) {
    DataDir dir;
    BotMatch match(weakHero());
    auto& game = match.game();
    auto* rope = game.find<GenerateRope>("RopeChain");
    ASSERT_NE(rope, nullptr);
    ASSERT_EQ(rope->links().size(), 5u);
    for (auto* link : rope->links())
        EXPECT_TRUE(link->getComponent<engine::HingeJoint2D>()->connected());
    auto* marker = game.find<engine::HingeJoint2D>("ropePennant");
    ASSERT_TRUE(marker->connected());
    EXPECT_EQ(marker->connectedBody(), rope->lastRopeLink()->getComponent<engine::RigidBody2D>());
    EXPECT_FALSE(marker->autoConfigureConnectedAnchor());

    // Hanging still, straight below the rope, the marker turned as the last link is.
    game.runSeconds(2);
    const float ropeY = game.object("Rope")->worldPosition().y;
    auto* end = game.object("ropePennant");
    EXPECT_NEAR(end->worldPosition().x, game.object("Rope")->worldPosition().x, 0.02);
    EXPECT_NEAR(end->worldPosition().y, ropeY - 0.95f, 0.05);
    EXPECT_FLOAT_EQ(end->worldRotation(), rope->lastRopeLink()->worldRotation());

    // A pull's worth of rope movement, a few pulls at once so that it shows clearly.
    const float before = end->worldPosition().x - game.object("Rope")->worldPosition().x;
    match.setRope(match.rope() + 0.2f);
    game.runSeconds(0.15);
    const float after = end->worldPosition().x - game.object("Rope")->worldPosition().x;
    EXPECT_LT(after, before - 0.01) << "the marker lags behind the pull";
    EXPECT_GT(std::fabs(end->worldRotation()), 0.5f);
    game.runSeconds(6);
    EXPECT_NEAR(end->worldPosition().x, game.object("Rope")->worldPosition().x, 0.05);
}

TEST(StrengthIcons, EachAcceptedPullRaisesOneOnThePullersSideUntilNoCameraSeesIt) {
    DataDir dir;
    BotMatch match(weakHero());
    auto& game = match.game();
    EXPECT_EQ(children(game, "playerStrengthIcons"), 0u);
    game.press("pullBtn");
    ASSERT_EQ(children(game, "playerStrengthIcons"), 1u);
    engine::GameObject* icon = game.object("playerStrengthIcons")->child(0);
    const engine::Vec3 start = icon->worldPosition();
    game.runSeconds(0.5);
    EXPECT_NEAR(icon->worldPosition().y - start.y, 1.5, 0.1);  // 3 units a second, up
    EXPECT_GE(icon->worldPosition().x, start.x);
    EXPECT_LE(icon->worldPosition().x - start.x, 0.26);
    // It fades on its way up and is gone within its lifetime, seen or not.
    game.runSeconds(0.3);
    ASSERT_EQ(children(game, "playerStrengthIcons"), 1u);
    EXPECT_LT(icon->getComponent<engine::SpriteRenderer>()->color().a, 0.5f);
    EXPECT_TRUE(game.runUntil([&] { return children(game, "playerStrengthIcons") == 0; }, 0.3));

    // The bot's pulls raise icons on its own side.
    EXPECT_TRUE(game.runUntil([&] { return children(game, "rivalStrengthIcons") > 0; }, 5));
}

TEST(StrengthIcons, AFastTapperNeverHasMoreThanTwentyAlive) {
    DataDir dir;
    BotMatch match;
    auto& game = match.game();
    auto* icons = game.find<GenerateStrengthIcon>("playerStrengthIcons");
    for (int i = 0; i < 60; ++i)
        icons->generate();
    EXPECT_EQ(icons->alive(), GenerateStrengthIcon::kMaxAlive);
    game.runFrames(1);
    EXPECT_EQ(children(game, "playerStrengthIcons"), GenerateStrengthIcon::kMaxAlive);
}

TEST(EndLine, TheMarkerReachingAnEndLineShowsTheDialog) {
    DataDir dir;
    BotMatch match;
    auto& game = match.game();
    EXPECT_FALSE(game.active("endLineDialog"));
    // Pull by pull up to just short of the line, then onto it: the marker's edge touches the
    // line's trigger a little before the rope itself crosses and ends the match.
    while (match.rope() < 1.5f) {
        match.setRope(match.rope() + 0.04f);
        game.runFrames(2);
    }
    game.runSeconds(1);
    EXPECT_FALSE(game.active("endLineDialog"));
    match.setRope(2.12f);
    EXPECT_TRUE(game.runUntil([&] { return game.active("endLineDialog"); }, 1));
}

engine::Harness arena() {
    return engine::Harness({.setup = [](engine::Engine& e) { registerScenery(e.registry()); },
                            .extraContent = {QUORVI_SCENERY_CONTENT_DIR}});
}

TEST(RopeChain, OneLinkHangsFromTheCarrierAndHoldsTheEnd) {
    auto game = arena();
    ASSERT_TRUE(game.open("SceneryArena"));
    auto* rope = game.find<GenerateRope>("oneLink");
    ASSERT_EQ(rope->links().size(), 1u);
    engine::GameObject* link = rope->lastRopeLink();
    EXPECT_EQ(link->parent(), game.object("oneLink"));
    EXPECT_EQ(link->getComponent<engine::HingeJoint2D>()->connectedBody(),
              game.find<engine::RigidBody2D>("oneLink"));
    EXPECT_EQ(game.find<engine::HingeJoint2D>("oneLink/end")->connectedBody(),
              link->getComponent<engine::RigidBody2D>());
    game.runSeconds(2);
    EXPECT_NEAR(game.object("oneLink/end")->worldPosition().y, 3 - 0.75, 0.05);
}

TEST(RopeChain, NoLinksLogsOnceAndLeavesTheEndAlone) {
    auto game = arena();
    ASSERT_TRUE(game.open("SceneryArena"));
    game.runSeconds(1);
    EXPECT_TRUE(game.find<GenerateRope>("noLinks")->links().empty());
    EXPECT_EQ(linesWith(game, "has no links"), 1u);
    EXPECT_FLOAT_EQ(game.object("noLinks/end")->worldRotation(), 10);
}

TEST(Scenery, GameplayStartsAtItsSpotAndMovementStaysWithinTheLimits) {
    auto game = arena();
    ASSERT_TRUE(game.open("SceneryArena"));
    game.runFrames(1);
    auto* walker = game.object("walker");
    EXPECT_FLOAT_EQ(walker->x(), -1.31f);
    EXPECT_FLOAT_EQ(walker->y(), -2.148134f);
    auto* gameplay = walker->getComponent<Gameplay>();
    gameplay->Movement();
    EXPECT_NEAR(walker->x(), -1.31 + 6.0 / 60, 1e-4);
    for (int i = 0; i < 60; ++i)
        gameplay->Movement();
    EXPECT_FLOAT_EQ(walker->x(), 2.5f);
    EXPECT_FLOAT_EQ(walker->position().z, 0);

    auto* anim = walker->getComponent<engine::Animator>();
    EXPECT_TRUE(anim->getBool("isPulled"));
    EXPECT_FALSE(anim->getBool("isIdle"));
    EXPECT_FALSE(anim->getBool("isUpset"));
}

}  // namespace
}  // namespace game::testing
