/*
 * Draws command lists into an image in memory and checks single pixels of the result. A test fills
 * list_, calls draw() and then reads colours through at(), which takes reference positions, or
 * pixel(), which takes image positions. The image has other proportions than the reference space,
 * so letterboxing is part of what is tested. Clear colour and shapes use pure colours, which lets
 * most checks compare exactly; blended and tinted pixels get a small tolerance.
 */
#include "engine/sdl/offscreen_canvas.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/log.h"
#include "engine/sdl/font_cache.h"

namespace engine::sdl {
namespace {

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Lets a failed comparison print the colour's channels instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

ContentPaths fixtureContent() {
    return ContentPaths({QUORVI_SDL_TEST_CONTENT});
}

// A 480 x 360 image: the reference space is drawn at a quarter of its size, with bars of 45
// pixels above and below.
class CanvasTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        fonts_ = std::make_unique<FontCache>();
        // The canvas is handed the font cache by reference, so fonts_ has to be created first and
        // must outlive it.
        canvas_ = std::make_unique<OffscreenCanvas>(fixtureContent(), *fonts_, 480, 360);
        ASSERT_TRUE(canvas_->ok());
        // Opaque blue has no red in it, which the ink count in the text test relies on.
        list_.clear = {0, 0, 1, 1};
    }
    void TearDown() override {
        // The order matters: the canvas goes before the fonts it uses, and both go before SDL
        // shuts down.
        canvas_.reset();
        fonts_.reset();
        SDL_Quit();
    }

    void draw() { canvas_->draw(list_); }

    // The pixel under a reference position.
    Rgba at(float refX, float refY) const { return pixel(refX / 4, 45 + refY / 4); }
    // The canvas returns alpha in the top byte, then red, green and blue. Positions are cut down
    // to whole pixels, so the four reference units that share a pixel give the same answer.
    Rgba pixel(float x, float y) const {
        unsigned v = canvas_->pixel(static_cast<int>(x), static_cast<int>(y));
        return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                static_cast<int>(v & 0xff), static_cast<int>(v >> 24)};
    }

    std::unique_ptr<FontCache> fonts_;
    std::unique_ptr<OffscreenCanvas> canvas_;
    DrawList list_;
};

const Rgba kBlack{0, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kMagenta{255, 0, 255, 255};

TEST_F(CanvasTest, ClearsInsideTheLetterboxAndLeavesBlackBars) {
    draw();
    EXPECT_EQ(pixel(240, 10), kBlack);
    EXPECT_EQ(pixel(240, 350), kBlack);
    EXPECT_EQ(pixel(240, 180), kBlue);
    // The upper bar fills rows 0 to 44, so row 46 is just inside the picture.
    EXPECT_EQ(pixel(1, 46), kBlue);
}

TEST_F(CanvasTest, RectsAreScaledAndRoundedCornersStayOpen) {
    list_.commands.push_back(DrawRect{{400, 400, 400, 200}, {1, 0, 0, 1}, 0});
    // Same size as the first rectangle, but with a corner radius of 80, which is 20 pixels in the
    // image.
    list_.commands.push_back(DrawRect{{1000, 400, 400, 200}, {1, 0, 0, 1}, 80});
    // Half transparent red over blue blends.
    list_.commands.push_back(DrawRect{{0, 800, 200, 200}, {1, 0, 0, 0.5f}, 0});
    draw();
    EXPECT_EQ(at(600, 500), kRed);
    EXPECT_EQ(at(404, 404), kRed);
    EXPECT_EQ(at(396, 500), kBlue);
    EXPECT_EQ(at(1200, 500), kRed);
    // The point lies 4 units in from the corner, as (404, 404) does in the square one. From the
    // corner circle's centre at (1080, 480) it is about 107 units away, beyond the radius of 80.
    EXPECT_EQ(at(1004, 404), kBlue);  // cut off by the rounded corner
    Rgba blend = at(100, 900);
    // Half of red's 255 is about 128, and the other half stays blue. Rounding may shift either a
    // little.
    EXPECT_NEAR(blend.r, 128, 3);
    EXPECT_NEAR(blend.b, 127, 3);
}

TEST_F(CanvasTest, ClipsIntersectAndPopRestores) {
    list_.commands.push_back(PushClip{{0, 0, 960, 1080}});
    list_.commands.push_back(PushClip{{0, 0, 1920, 540}});  // only the top left quarter is open
    // Asks for the whole space, so what ends up red shows exactly what the two clips leave open.
    list_.commands.push_back(DrawRect{{0, 0, 1920, 1080}, {1, 0, 0, 1}, 0});
    list_.commands.push_back(PopClip{});
    // One pop must bring back the outer clip and not remove clipping altogether: green appears at
    // x 400 but not at x 1400.
    list_.commands.push_back(DrawRect{{0, 800, 1920, 100}, {0, 1, 0, 1}, 0});  // left half only
    list_.commands.push_back(PopClip{});
    list_.commands.push_back(PopClip{});  // unbalanced: ignored, the bars stay closed
    list_.commands.push_back(DrawRect{{-1000, -1000, 4000, 300}, {1, 1, 1, 1}, 0});
    // A clip outside the space draws nothing at all.
    list_.commands.push_back(PushClip{{3000, 0, 100, 100}});
    // The rectangle lies inside the space, so only the empty clip can keep it from showing. An
    // empty clip must not be taken for no clip.
    list_.commands.push_back(DrawRect{{0, 1000, 1920, 80}, {1, 0, 0, 1}, 0});
    list_.commands.push_back(PopClip{});
    draw();
    EXPECT_EQ(at(400, 300), kRed);
    EXPECT_EQ(at(1400, 300), kBlue);
    EXPECT_EQ(at(400, 700), kBlue);
    EXPECT_EQ(at(400, 850), kGreen);
    EXPECT_EQ(at(1400, 850), kBlue);
    EXPECT_EQ(pixel(240, 10), kBlack);  // the bar above stays black
    EXPECT_EQ(at(960, 1040), kBlue);
}

TEST_F(CanvasTest, SpritesDrawTintedAndMissingOnesShowAFrame) {
    list_.commands.push_back(DrawSprite{"green_square", {0, 0, 400, 400}});
    DrawSprite tinted{"green_square", {800, 0, 400, 400}};
    // The tint multiplies the sprite's colour: half of 255 is about 128 in green, and red stays 0.
    tinted.tint = {0.5f, 0.5f, 0.5f, 1};
    tinted.rotation = 45;
    list_.commands.push_back(tinted);
    list_.commands.push_back(DrawSprite{"no/such/sprite", {0, 600, 400, 400}});
    // A file that cannot be decoded and a name that climbs out of the content directory get the
    // same placeholder as a missing sprite.
    list_.commands.push_back(DrawSprite{"broken", {800, 600, 400, 400}});
    list_.commands.push_back(DrawSprite{"../escape", {1400, 600, 400, 400}});
    LogCapture log;
    draw();
    draw();  // the second frame comes from the caches
    std::size_t warned = 0;
    for (const LogLine& line : log.lines())
        warned += line.text.find("no/such/sprite") != std::string::npos;
    // Two frames give one warning, so the failed lookup is remembered as well. Otherwise a missing
    // sprite would fill the log at frame rate.
    EXPECT_EQ(warned, 1u);
    EXPECT_EQ(at(200, 200), kGreen);
    Rgba dim = at(1000, 200);
    EXPECT_EQ(dim.r, 0);
    EXPECT_NEAR(dim.g, 128, 2);
    // Turned by 45 degrees, the square reaches about 283 units from its centre along the axes.
    // This point is off by 198 both ways, 396 in sum, so it falls outside.
    EXPECT_EQ(at(802, 2), kBlue);  // rotated away from the corner
    EXPECT_EQ(at(2, 602), kMagenta);
    // The placeholder is only an outline: its edge is magenta and the background shows through its
    // middle.
    EXPECT_EQ(at(200, 800), kBlue);
    EXPECT_EQ(at(802, 602), kMagenta);
    EXPECT_EQ(at(1402, 602), kMagenta);
}

TEST_F(CanvasTest, TextIsDrawnAlignedInItsBox) {
    DrawText right;
    right.text = "Quorvi";
    right.fontSize = 120;
    right.bold = true;
    right.box = {0, 0, 1920, 300};
    right.hAlign = HAlign::Right;
    right.color = {1, 1, 1, 1};
    list_.commands.push_back(right);
    DrawText wrapped;
    wrapped.text = "a long line of words that must wrap inside a narrow box";
    wrapped.fontSize = 60;
    wrapped.box = {0, 400, 600, 600};
    wrapped.wrap = true;
    wrapped.vAlign = VAlign::Top;
    list_.commands.push_back(wrapped);
    // Text from outside (a name typed or sent by a server) may be anything: no crash.
    DrawText odd;
    odd.box = {0, 1000, 100, 80};
    // Broken UTF-8, nothing but line breaks, and a lone space: cases where there may be no glyph
    // to draw.
    for (const char* text : {"\xff\xfe\xc3", "\n\n", " "}) {
        odd.text = text;
        list_.commands.push_back(odd);
    }
    // Very long text at an enormous font size, which must not lead to a failed draw or a texture
    // of impossible size.
    odd.text = std::string(5000, 'W');
    odd.fontSize = 1e6f;
    list_.commands.push_back(odd);
    draw();

    // Counts pixels with strong red, which the blue background lacks. A step of 4 reference units
    // is one image pixel, so none is counted twice.
    auto inkIn = [&](float x0, float y0, float x1, float y1) {
        int ink = 0;
        for (float y = y0; y < y1; y += 4)
            for (float x = x0; x < x1; x += 4)
                if (at(x, y).r > 200) ++ink;
        return ink;
    };
    EXPECT_GT(inkIn(1400, 0, 1920, 300), 20);
    // The text must leave the left part of its box empty, which left-aligned or centred text of
    // this size could not be relied on to do.
    EXPECT_EQ(inkIn(0, 0, 900, 300), 0);
    EXPECT_GT(inkIn(0, 400, 600, 480), 5);  // first line
    EXPECT_GT(inkIn(0, 560, 600, 640), 5);  // a later line: it wrapped
    // Nothing may spill out to the right of the 600-wide box. The scan ends at y 1000, where the
    // box of the odd strings begins.
    EXPECT_EQ(inkIn(640, 400, 1920, 1000), 0);
}

// Measuring text works without a renderer, and this test does not start SDL's video either. Double
// the size gives about double the width, within 4 units, while empty text or size 0 gives exactly
// 0.
TEST(FontCacheMetrics, WidthsScaleWithSizeAndIgnoreEmptyText) {
    FontCache fonts;
    float small = fonts.lineWidth("Pull!", 40, false);
    EXPECT_GT(small, 40);
    EXPECT_NEAR(fonts.lineWidth("Pull!", 80, false), 2 * small, 4);
    EXPECT_GT(fonts.lineWidth("Pull!", 40, true), small);
    EXPECT_EQ(fonts.lineWidth("", 40, false), 0);
    EXPECT_EQ(fonts.lineWidth("x", 0, false), 0);
}

}  // namespace
}  // namespace engine::sdl
