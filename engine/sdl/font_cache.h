// The game's two typefaces (DejaVu Sans regular and bold) opened at each pixel size that is
// drawn, and the text metrics the engine lays out with. Metrics are taken at the reference
// size, so layout does not change with the window's size.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "engine/backend.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

class FontCache : public TextMetrics {
public:
    FontCache();
    ~FontCache() override;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font at `pixelSize` (clamped to a sane range); nullptr when the font file is
    // missing, which is logged once.
    TTF_Font* font(int pixelSize, bool bold) const;
    float lineWidth(const std::string& utf8, float fontSize, bool bold) const override;

    static int clampPixelSize(float size);

private:
    bool initialised_ = false;
    mutable std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    mutable bool warned_[2] = {false, false};
};

}  // namespace engine::sdl
