/*
 * Draws a DrawList into a surface in memory with SDL's software renderer, for reading back as
 * single pixels or as a PNG. The constructor builds surface, renderer and canvas, each on top of
 * the one before; if a step fails the canvas stays null, ok() is false and draw() does nothing.
 */
#include "engine/sdl/offscreen_canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.h"
#include "engine/sdl/sdl_canvas.h"

namespace engine::sdl {

struct OffscreenCanvas::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlCanvas> canvas;

    ~Impl() {
        // The canvas goes first because its cached textures belong to the renderer, which in turn
        // draws into the surface.
        canvas.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

OffscreenCanvas::OffscreenCanvas(ContentPaths content, const FontCache& fonts, int width,
                                 int height)
    : impl_(std::make_unique<Impl>()) {
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl_->surface) impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
    if (!impl_->renderer) {
        logError(std::string("offscreen canvas: ") + SDL_GetError());
        return;
    }
    impl_->canvas = std::make_unique<SdlCanvas>(impl_->renderer, std::move(content), fonts);
}

OffscreenCanvas::~OffscreenCanvas() = default;

SdlCanvas::CacheUse OffscreenCanvas::cacheUse() const {
    return impl_->canvas ? impl_->canvas->cacheUse() : SdlCanvas::CacheUse{};
}

bool OffscreenCanvas::ok() const {
    return impl_->canvas != nullptr;
}

void OffscreenCanvas::draw(const DrawList& list) {
    if (!impl_->canvas) return;
    impl_->canvas->draw(list);
    // SDL batches render commands; the flush makes them reach the surface before its pixels are
    // read.
    SDL_RenderFlush(impl_->renderer);
}

bool OffscreenCanvas::savePng(const std::string& path) const {
    if (!impl_->surface) return false;
    if (IMG_SavePNG(impl_->surface, path.c_str()) != 0) {
        logError("cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

unsigned OffscreenCanvas::pixel(int x, int y) const {
    SDL_Surface* s = impl_->surface;
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    // pitch counts bytes per row, padding included, so the row is found in bytes first.
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    return reinterpret_cast<const Uint32*>(row)[x];
}

}  // namespace engine::sdl
