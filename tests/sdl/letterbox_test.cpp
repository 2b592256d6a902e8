#include "engine/sdl/letterbox.h"

#include <gtest/gtest.h>

namespace engine::sdl {
namespace {

struct FitCase {
    float w, h;
    float x, y, scale;
};

TEST(Letterbox, FitsReferenceSpaceWithBars) {
    const FitCase cases[] = {
        {1920, 1080, 0, 0, 1},
        {1280, 720, 0, 0, 2.0f / 3},
        {3840, 2160, 0, 0, 2},
        {1000, 1000, 0, (1000 - 562.5f) / 2, 1000.0f / 1920},  // bars above and below
        {3000, 1080, 540, 0, 1},                               // bars left and right
        {0, 720, 0, 0, 0},                                     // minimised window
        {1280, -5, 0, 0, 0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Letterbox box = Letterbox::fit(c.w, c.h);
        EXPECT_NEAR(box.x, c.x, 1e-3);
        EXPECT_NEAR(box.y, c.y, 1e-3);
        EXPECT_NEAR(box.scale, c.scale, 1e-6);
    }
}

TEST(Letterbox, PointerMapsBackToReferencePixels) {
    Letterbox box = Letterbox::fit(1000, 1000);
    // The centre of the window is the centre of the reference space.
    Vec2 centre = box.toReference({500, 500});
    EXPECT_NEAR(centre.x, 960, 1e-3);
    EXPECT_NEAR(centre.y, 540, 1e-3);
    // A point drawn at a reference position is found there again.
    Vec2 p = box.toReference(box.toTarget(Vec2{123, 987}));
    EXPECT_NEAR(p.x, 123, 1e-3);
    EXPECT_NEAR(p.y, 987, 1e-3);
    // A tap on the top bar lies outside the reference space, so it hits nothing.
    EXPECT_LT(box.toReference({500, 10}).y, 0);

    Letterbox wide = Letterbox::fit(3000, 1080);
    EXPECT_NEAR(wide.toReference({540, 0}).x, 0, 1e-3);
    EXPECT_NEAR(wide.toReference({2460, 1080}).x, 1920, 1e-3);

    EXPECT_EQ(Letterbox::fit(0, 0).toReference({10, 10}), (Vec2{0, 0}));
}

}  // namespace
}  // namespace engine::sdl
