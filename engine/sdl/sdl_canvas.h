// Draws a DrawList onto any SDL_Renderer: the window's, or a software renderer on an image for
// screenshots and tests. The reference space is letterboxed into the renderer's output with
// black bars; rounded rectangles are triangle meshes with a feathered edge; sprites and texts
// are cached textures made at the size they are drawn, so they stay sharp in any window.
//
// Not done here: presenting (the caller decides when the frame is shown).
#pragma once

#include <cstddef>
#include <memory>

#include "engine/backend.h"
#include "engine/content_paths.h"

struct SDL_Renderer;

namespace engine::sdl {

class FontCache;
struct Letterbox;

class SdlCanvas {
public:
    SdlCanvas(SDL_Renderer* renderer, ContentPaths content, const FontCache& fonts);
    ~SdlCanvas();
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    void draw(const DrawList& list);

    // What the texture caches hold now, for memory measurements.
    struct CacheUse {
        std::size_t spriteBytes = 0, spriteTextures = 0, textBytes = 0, textTextures = 0;
    };
    CacheUse cacheUse() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
