// Sprites from content/art as textures. An SVG is rasterised at the size it is drawn, rounded
// up to a few steps so that a sprite drawn at slowly changing sizes reuses its texture; a PNG
// is loaded once at its own size. A sprite that no content folder holds is reported once.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/content_paths.h"
#include "engine/sdl/texture_cache.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine::sdl {

class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, ContentPaths content, std::size_t budgetBytes = 192u << 20);

    // The texture for `name` drawn `width` x `height` target pixels; nullptr when missing.
    SDL_Texture* get(const std::string& name, int width, int height);

    // The raster size used for a drawn size: steps of at most a quarter of the size, so the
    // texture is never more than 25% larger than what is drawn.
    static int rasterStep(int pixels);

    // Whether every pixel of a texture made here is opaque (it can then be copied without
    // blending, which the software renderer does several times faster).
    static bool isOpaque(SDL_Texture* texture);

    const TextureCache& textures() const { return textures_; }
    void setBudget(std::size_t budgetBytes) { textures_.setBudget(budgetBytes); }

private:
    enum class Kind { Missing, Svg, Png };
    Kind kindOf(const std::string& name);
    SDL_Texture* upload(SDL_Surface* surface, const std::string& key);

    SDL_Renderer* renderer_;
    ContentPaths content_;
    TextureCache textures_;
    std::unordered_map<std::string, std::pair<Kind, std::string>> files_;  // name -> kind, path
    std::unordered_set<std::string> broken_;  // files that exist but did not decode
};

}  // namespace engine::sdl
