// A hero on the left side is its right-side twin under a parent of negative x scale: its parts
// must turn and sit as in a mirror, or a leaning figure comes apart at the joints.
#include <gtest/gtest.h>

#include <variant>

#include "engine/camera.h"
#include "engine/headless/harness.h"
#include "engine/sprite_renderer.h"

namespace {

using engine::GameObject;

TEST(Mirror, AChildTurnsTheOtherWayUnderAMirroredParent) {
    engine::Harness game;
    auto& e = game.engine();
    GameObject& figure = e.createObject("Figure");
    GameObject& arm = e.createObject("Arm", &figure);
    arm.setPosition(1, 0);
    arm.setRotation(30);
    EXPECT_FLOAT_EQ(arm.worldRotation(), 30);
    figure.setScale({-1, 1});
    EXPECT_FLOAT_EQ(arm.worldRotation(), -30);
    EXPECT_FLOAT_EQ(arm.worldPosition().x, -1);
    arm.setWorldRotation(-45);
    EXPECT_FLOAT_EQ(arm.rotation(), 45);
    figure.setScale({-1, -1});  // two mirrors make a half turn, not a mirror
    EXPECT_FLOAT_EQ(arm.worldRotation(), 45);
}

TEST(Mirror, AFlippedSpriteKeepsItsPivotOnTheObject) {
    engine::Harness game;
    auto& e = game.engine();
    GameObject& cam = e.createObject("Camera");
    cam.addComponent<engine::Camera>().setOrthographicSize(5);
    GameObject& hand = e.createObject("Hand");
    auto& sprite = hand.addComponent<engine::SpriteRenderer>();
    sprite.setSprite("hand");
    sprite.setSize({2, 1});
    sprite.setPivot({0, 0.5f});  // the wrist, at the left end
    auto rectOf = [&] {
        for (auto& c : game.drawList().commands)
            if (auto* s = std::get_if<engine::DrawSprite>(&c); s && s->sprite == "hand") return *s;
        ADD_FAILURE() << "sprite not drawn";
        return engine::DrawSprite{};
    };
    float ppu = 1080.0f / 10;
    auto plain = rectOf();
    EXPECT_NEAR(plain.dest.x, 960, 0.01);  // extends to the right of the wrist
    hand.setScale({-1, 1});
    auto mirrored = rectOf();
    EXPECT_TRUE(mirrored.flipX);
    EXPECT_NEAR(mirrored.dest.x + mirrored.dest.w, 960, 0.01);  // now to the left
    EXPECT_NEAR(mirrored.dest.w, 2 * ppu, 0.01);
    hand.setScale({1, 1});
    sprite.setFlipX(true);
    auto flipped = rectOf();
    EXPECT_NEAR(flipped.dest.x + flipped.dest.w, 960, 0.01);
}

}  // namespace
