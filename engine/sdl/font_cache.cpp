/*
 * Opens fonts on demand, one per pixel size and weight, and measures text with them. Drawing asks
 * for a font by whole pixel size, while lineWidth() measures at the nearest whole size and scales
 * the result back.
 */
#include "engine/sdl/font_cache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine::sdl {

namespace {
constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxPixelSize = 512;
constexpr std::size_t kMaxOpenFonts = 48;
}  // namespace

FontCache::FontCache() {
    initialised_ = TTF_Init() == 0;
    if (!initialised_) logError(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
}

FontCache::~FontCache() {
    for (auto& [key, font] : fonts_) {
        if (font) TTF_CloseFont(font);
    }
    if (initialised_) TTF_Quit();
}

int FontCache::clampPixelSize(float size) {
    // Written as a negation so that NaN is caught here too.
    if (!(size > 0)) return 1;
    return std::clamp(static_cast<int>(std::lround(size)), 1, kMaxPixelSize);
}

TTF_Font* FontCache::font(int pixelSize, bool bold) const {
    if (!initialised_) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // Closing them all invalidates every pointer font() has returned, so a caller must not hold
    // one across a later call.
    if (fonts_.size() >= kMaxOpenFonts) {
        // A window dragged through many sizes opens a font per size; start afresh rather
        // than keep them all.
        for (auto& [k, f] : fonts_) {
            if (f) TTF_CloseFont(f);
        }
        fonts_.clear();
    }
    const char* path = bold ? kBoldPath : kRegularPath;
    TTF_Font* font = TTF_OpenFont(path, pixelSize);
    if (!font && !warned_[bold]) {
        warned_[bold] = true;
        logError(std::string("text: cannot open font ") + path + ": " + TTF_GetError());
    }
    // A failed open is stored as null, so the file is not tried again for each text drawn.
    fonts_[key] = font;
    return font;
}

float FontCache::lineWidth(const std::string& utf8, float fontSize, bool bold) const {
    if (utf8.empty() || !(fontSize > 0)) return 0;
    int size = clampPixelSize(fontSize);
    TTF_Font* f = font(size, bold);
    int w = 0;
    int h = 0;
    if (!f || TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) {
        // Without a font, a rough average advance keeps layout sensible.
        return 0.55f * fontSize * static_cast<float>(utf8.size());
    }
    // Makes up for the rounded size: 100 pixels measured at 20 become 102 for a font size of 20.4.
    return static_cast<float>(w) * fontSize / static_cast<float>(size);
}

}  // namespace engine::sdl
