/*
 * Checks the texture cache's memory budget and the sprite cache that picks raster sizes for SVG
 * images. Both need real SDL textures, so the fixture sets up a software renderer that draws into
 * a small surface and needs no window. The caches are locals of the test bodies and are therefore
 * gone before TearDown destroys the renderer their textures belong to.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/content_paths.h"
#include "engine/sdl/sprite_cache.h"
#include "engine/sdl/texture_cache.h"

namespace engine::sdl {
namespace {

class TextureCachesTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        // The renderer draws into the surface, so it has to go first.
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
        SDL_Quit();
    }
    // The real size hardly matters: the cache goes by the byte count passed to insert(), so the
    // tests can use round numbers.
    SDL_Texture* texture() {
        return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4,
                                 4);
    }
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

TEST_F(TextureCachesTest, EvictsTheLeastRecentlyUsedBeyondTheBudget) {
    TextureCache cache(250);
    cache.insert("a", texture(), 100);
    cache.insert("b", texture(), 100);
    ASSERT_NE(cache.find("a"), nullptr);  // "a" is now the most recently used
    // This would make 300 bytes against a budget of 250. "b" goes, because the lookup above made
    // "a" newer.
    cache.insert("c", texture(), 100);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 200u);
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr);
    EXPECT_NE(cache.find("c"), nullptr);

    // Replacing an entry does not count its old bytes twice.
    cache.insert("c", texture(), 50);
    // "a" has 100 and the new "c" 50. Counting the old "c" as well would give 250.
    EXPECT_EQ(cache.bytes(), 150u);
    // One entry larger than the whole budget stays (it is being drawn), the rest goes.
    cache.insert("huge", texture(), 1000);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NE(cache.find("huge"), nullptr);
}

TEST_F(TextureCachesTest, SvgSizesRoundUpToFewSteps) {
    struct Case {
        int drawn, raster;
    };
    // The steps here are a quarter of the power of two below them: from 64 they run 80, 96, 112,
    // so 100 becomes 112. Sizes below 16 are raised to 16, and 4096 is the ceiling.
    const Case cases[] = {{1, 16},    {16, 16},     {17, 20},    {100, 112},
                          {400, 448}, {1080, 1280}, {9000, 4096}};
    for (const Case& c : cases)
        EXPECT_EQ(SpriteCache::rasterStep(c.drawn), c.raster) << c.drawn;
    for (int px = 1; px <= 4096; ++px) {
        int raster = SpriteCache::rasterStep(px);
        ASSERT_GE(raster, px);
        // Rounding up costs at most a quarter more per side, with 16 as the floor for tiny
        // sprites.
        ASSERT_LE(raster, std::max(16, px + px / 4));
    }

    SpriteCache sprites(renderer_, ContentPaths({QUORVI_SDL_TEST_CONTENT}));
    SDL_Texture* drawn400 = sprites.get("green_square", 400, 400);
    ASSERT_NE(drawn400, nullptr);
    // A sprite that grows a little (an animation) keeps its texture.
    EXPECT_EQ(sprites.get("green_square", 410, 430), drawn400);
    EXPECT_NE(sprites.get("green_square", 800, 800), drawn400);
    // The larger size is added next to the first one and does not replace it.
    EXPECT_EQ(sprites.textures().size(), 2u);
    EXPECT_EQ(sprites.get("missing", 100, 100), nullptr);
    EXPECT_EQ(sprites.get("broken", 100, 100), nullptr);
}

}  // namespace
}  // namespace engine::sdl
