/*
 * Turns a sprite name and drawn size into a texture. get() resolves the name through kindOf(),
 * looks in the texture cache and, on a miss, decodes the file and passes it to upload(). Missing
 * names and undecodable files are remembered too, so they cost no disk access on later frames. The
 * cache owns the returned texture and a later get() may evict it, so use it at once.
 */
#include "engine/sdl/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <bit>

#include "engine/log.h"

namespace engine::sdl {

namespace {
constexpr int kMaxRaster = 4096;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, ContentPaths content, std::size_t budgetBytes)
    : renderer_(renderer), content_(std::move(content)), textures_(budgetBytes) {}

int SpriteCache::rasterStep(int pixels) {
    if (pixels <= 16) return 16;
    pixels = std::min(pixels, kMaxRaster);
    // A quarter of the largest power of two not above the size: 8 steps per octave.
    int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(pixels))) / 4;
    step = std::max(step, 4);
    // For 100 the step is 64 / 4 = 16, giving 112. Sizes above the limit end at 4096.
    return (pixels + step - 1) / step * step;
}

SpriteCache::Kind SpriteCache::kindOf(const std::string& name) {
    if (auto it = files_.find(name); it != files_.end()) return it->second.first;
    std::pair<Kind, std::string> found{Kind::Missing, {}};
    // An SVG wins over a PNG of the same name.
    if (auto svg = content_.find("art/" + name + ".svg")) {
        found = {Kind::Svg, svg->string()};
    } else if (auto png = content_.find("art/" + name + ".png")) {
        found = {Kind::Png, png->string()};
    } else {
        logWarning("sprite not found: " + name);
    }
    files_[name] = found;
    return found.first;
}

// Takes over the surface and frees it even when no texture can be made.
SDL_Texture* SpriteCache::upload(SDL_Surface* surface, const std::string& key) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    std::size_t bytes = static_cast<std::size_t>(surface->w) * surface->h * 4;
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return textures_.insert(key, texture, bytes);
}

SDL_Texture* SpriteCache::get(const std::string& name, int width, int height) {
    Kind kind = kindOf(name);
    if (kind == Kind::Missing) return nullptr;
    // kindOf() has just filled this entry, so the lookup adds nothing.
    const std::string& path = files_[name].second;
    if (broken_.count(path)) return nullptr;

    std::string key = name;
    int w = 0;
    int h = 0;
    if (kind == Kind::Svg) {
        // Each side is stepped on its own: 100 x 30 becomes 112 x 32. A PNG is keyed by name
        // alone.
        w = rasterStep(std::max(width, 1));
        h = rasterStep(std::max(height, 1));
        key += '@' + std::to_string(w) + 'x' + std::to_string(h);
    }
    if (SDL_Texture* t = textures_.find(key)) return t;

    SDL_Surface* surface = nullptr;
    if (kind == Kind::Svg) {
        if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(rw, w, h);
            // The SVG loader leaves the stream open.
            SDL_RWclose(rw);
        }
    } else {
        surface = IMG_Load(path.c_str());
    }
    if (!surface) {
        logWarning("sprite " + name + " cannot be read from " + path + ": " + IMG_GetError());
        broken_.insert(path);
        return nullptr;
    }
    return upload(surface, key);
}

}  // namespace engine::sdl
