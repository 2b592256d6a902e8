// The backend of a screenshot run: the headless backend's fixed 1/60 s frames and silent
// sound, with the real font metrics, so that text is laid out exactly as it is then drawn.
#pragma once

#include "engine/headless/headless_backend.h"
#include "engine/sdl/font_cache.h"

namespace tools {

class ScreenshotBackend : public engine::HeadlessBackend {
public:
    ScreenshotBackend(engine::ContentPaths content, const engine::sdl::FontCache& fonts)
        : HeadlessBackend(std::move(content)), fonts_(fonts) {}

    const engine::TextMetrics& textMetrics() const override { return fonts_; }

private:
    const engine::sdl::FontCache& fonts_;
};

}  // namespace tools
