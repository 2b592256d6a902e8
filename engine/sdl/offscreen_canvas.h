// A 1920 x 1080 image (or any size) drawn by the software renderer: what the screenshot tool
// and pixel tests draw a DrawList into. Needs no window and no display.
#pragma once

#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/content_paths.h"
#include "engine/sdl/sdl_canvas.h"

namespace engine::sdl {

class FontCache;

class OffscreenCanvas {
public:
    // `fonts` must outlive the canvas.
    OffscreenCanvas(ContentPaths content, const FontCache& fonts,
                    int width = static_cast<int>(kReferenceWidth),
                    int height = static_cast<int>(kReferenceHeight));
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    bool ok() const;
    void draw(const DrawList& list);
    // Writes the image as PNG; false (with the reason in the log) when it cannot.
    bool savePng(const std::string& path) const;
    // The pixel at (x, y) as 0xAARRGGBB.
    unsigned pixel(int x, int y) const;
    // The canvas's texture caches (empty when the canvas could not be made).
    SdlCanvas::CacheUse cacheUse() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
