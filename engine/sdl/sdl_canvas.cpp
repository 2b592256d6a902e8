#include "engine/sdl/sdl_canvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/sdl/font_cache.h"
#include "engine/sdl/letterbox.h"
#include "engine/sdl/sprite_cache.h"
#include "engine/sdl/texture_cache.h"

namespace engine::sdl {

namespace {

// 16,777,216 pixels, or 64 MiB at four bytes each. The type is long long so that the area is
// compared without overflowing an int.
constexpr long long kMaxTextPixels = 16ll << 20;

// Clamping comes first because the cast would wrap: 1.2 would become 306 and end up as 50.
// Rounding makes 0.5 into 128.
Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

SDL_Color toSdl(const Color& c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

SDL_FRect toFRect(const RectF& r) {
    return {r.x, r.y, r.w, r.h};
}

// Pixels of target space covered by a rectangle, rounded outwards so that a clip never cuts
// into something drawn exactly on its edge.
SDL_Rect coverOf(const RectF& r) {
    // A span from 10.2 to 15.5 becomes 10 to 16, six pixels wide.
    int x0 = static_cast<int>(std::floor(r.x));
    int y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.w));
    int y1 = static_cast<int>(std::ceil(r.y + r.h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Rectangles that do not meet give a size of zero, never a negative one: spans 0 to 10 and 20 to
// 30 yield x0 = 20, x1 = 10 and width 0. clippedAway() recognises that.
RectF intersect(const RectF& a, const RectF& b) {
    float x0 = std::max(a.x, b.x);
    float y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w);
    float y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A rounded rectangle as a fan of triangles plus a one-pixel ring that fades to transparent,
// which gives the edge its anti-aliasing on every renderer, the software one included.
void fillRoundedRect(SDL_Renderer* renderer, const SDL_FRect& r, float radius, SDL_Color c) {
    // The cap keeps opposite corners from overlapping: a 100 x 20 rectangle asked for radius 30
    // gets 10. Below one pixel the corners would not show, so a plain fill does.
    radius = std::min({radius, r.w / 2, r.h / 2});
    if (radius < 1.0f) {
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer, &r);
        return;
    }
    // Steps per corner grow with the radius: 10 gives 4, anything up to 7.5 gives 3, and from 60
    // upwards it stays at 24.
    const int segments = std::clamp(static_cast<int>(std::ceil(radius / 2.5f)), 3, 24);
    const SDL_FPoint centres[4] = {{r.x + radius, r.y + radius},
                                   {r.x + r.w - radius, r.y + radius},
                                   {r.x + r.w - radius, r.y + r.h - radius},
                                   {r.x + radius, r.y + r.h - radius}};
    // Same colour with zero alpha, so only the opacity fades across the ring; transparent black
    // would darken the edge.
    const SDL_Color clear{c.r, c.g, c.b, 0};
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(1 + 8 * (segments + 1));
    // Vertex 0 is the hub of the fan. After it come pairs, an inner vertex and its outer twin,
    // which the index arithmetic below relies on.
    vertices.push_back({{r.x + r.w / 2, r.y + r.h / 2}, c, {0, 0}});
    for (int corner = 0; corner < 4; ++corner) {
        for (int j = 0; j <= segments; ++j) {
            // Starts at the left, and because y grows downwards the angle sweeps clockwise on
            // screen: corner 0 runs from left to top. The centres must stay in this same order, or
            // the outline would cross itself.
            float angle = static_cast<float>(std::numbers::pi) *
                          (1.0f + 0.5f * static_cast<float>(corner) +
                           0.5f * static_cast<float>(j) / static_cast<float>(segments));
            float dx = std::cos(angle);
            float dy = std::sin(angle);
            const SDL_FPoint& o = centres[corner];
            // The ring straddles the true edge, half a pixel inside and half a pixel outside, so
            // the shape keeps its nominal size.
            vertices.push_back(
                {{o.x + dx * (radius - 0.5f), o.y + dy * (radius - 0.5f)}, c, {0, 0}});
            vertices.push_back(
                {{o.x + dx * (radius + 0.5f), o.y + dy * (radius + 0.5f)}, clear, {0, 0}});
        }
    }
    const int ring = 4 * (segments + 1);
    std::vector<int> indices;
    indices.reserve(static_cast<std::size_t>(ring) * 9);
    for (int i = 0; i < ring; ++i) {
        int inner = 1 + 2 * i;
        // The modulo joins the last pair to the first. With 4 segments there are 20 pairs, and i =
        // 19 links back to vertex 1.
        int nextInner = 1 + 2 * ((i + 1) % ring);
        // One triangle fills from the hub to the outline; the next two form the quad of the fading
        // ring.
        indices.insert(indices.end(), {0, inner, nextInner});
        indices.insert(indices.end(), {inner, inner + 1, nextInner + 1});
        indices.insert(indices.end(), {inner, nextInner + 1, nextInner});
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

}  // namespace

// The caches are sized by the output: a few screens' worth of sprites and about one of texts
// hold every texture of one screen, with room for the next, at any window size. Bigger budgets
// only let textures of sizes and strings long gone (an animation's steps, a counter's values)
// pile up: measured by bench/memory, where the caches used to grow for many rounds.
constexpr std::size_t kSpriteScreens = 6;
constexpr std::size_t kTextScreens = 2;
constexpr std::size_t kMinScreenBytes = 1920u * 1080u * 4u;

struct SdlCanvas::Impl {
    SDL_Renderer* renderer;
    const FontCache& fonts;
    SpriteCache sprites;
    TextureCache texts{kTextScreens * kMinScreenBytes};
    std::size_t screenBytes = 0;
    Letterbox box;
    std::vector<RectF> clips;  // target pixels, each already intersected with the one below

    Impl(SDL_Renderer* r, ContentPaths content, const FontCache& f)
        : renderer(r), fonts(f), sprites(r, std::move(content)) {}

    bool clippedAway() const {
        return !clips.empty() && (clips.back().w <= 0 || clips.back().h <= 0);
    }

    // With no clip pushed the viewport itself is the clip, so commands reaching past the reference
    // area cannot paint over the bars.
    void applyClip() {
        RectF clip = clips.empty() ? box.viewport() : clips.back();
        SDL_Rect cover = coverOf(clip);
        SDL_RenderSetClipRect(renderer, &cover);
    }

    void operator()(const PushClip& c) {
        RectF base = clips.empty() ? box.viewport() : clips.back();
        clips.push_back(intersect(base, box.toTarget(c.rect)));
        applyClip();
    }

    void operator()(const PopClip&) {
        if (clips.empty()) return;  // an unbalanced pop must not open the bars for drawing
        clips.pop_back();
        applyClip();
    }

    void operator()(const DrawRect& d) {
        if (clippedAway() || d.color.a <= 0) return;
        // The radius is in reference units like the rectangle, so it needs the same scale.
        fillRoundedRect(renderer, toFRect(box.toTarget(d.rect)), d.radius * box.scale,
                        toSdl(d.color));
    }

    // Marks a sprite without a texture by a magenta outline at its place, at least two target
    // pixels thick so that it shows in a small window.
    void missingFrame(const SDL_FRect& r) {
        float t = std::max(2.0f, 4.0f * box.scale);
        SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
        SDL_FRect edges[4] = {{r.x, r.y, r.w, t},
                              {r.x, r.y + r.h - t, r.w, t},
                              {r.x, r.y, t, r.h},
                              {r.x + r.w - t, r.y, t, r.h}};
        SDL_RenderFillRectsF(renderer, edges, 4);
    }

    void operator()(const DrawSprite& d) {
        if (clippedAway() || d.tint.a <= 0) return;
        SDL_FRect dst = toFRect(box.toTarget(d.dest));
        if (!(dst.w > 0) || !(dst.h > 0)) return;
        SDL_Texture* texture = sprites.get(d.sprite, static_cast<int>(std::ceil(dst.w)),
                                           static_cast<int>(std::ceil(dst.h)));
        if (!texture) {
            missingFrame(dst);
            return;
        }
        SDL_Color tint = toSdl(d.tint);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        bool copy = tint.a == 255 && d.rotation == 0 && SpriteCache::isOpaque(texture);
        SDL_SetTextureBlendMode(texture, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_FPoint pivot{d.pivot.x * dst.w, d.pivot.y * dst.h};
        int flip = (d.flipX ? SDL_FLIP_HORIZONTAL : 0) | (d.flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer, texture, nullptr, &dst, d.rotation, &pivot,
                          static_cast<SDL_RendererFlip>(flip));
    }

    SDL_Texture* textTexture(const DrawText& d, int pixelSize, int wrapWidth) {
        SDL_Color c = toSdl(d.color);
        bool multiline = d.wrap || d.text.find('\n') != std::string::npos;
        // The key must hold everything that changes the pixels. Bold "Hi" in red at 24 pixels
        // gives "Hi", the separator and "24b255,0,0". Alpha is left out because it is applied when
        // drawing.
        std::string key = d.text;
        key += '\x1f';
        key += std::to_string(pixelSize) + (d.bold ? "b" : "r") + std::to_string(c.r) + ',' +
               std::to_string(c.g) + ',' + std::to_string(c.b);
        // Wrap width and alignment shape only texts of several lines. Leaving them out otherwise
        // lets a single line keep its texture when its box changes.
        if (multiline) {
            key +=
                '|' + std::to_string(wrapWidth) + '|' + std::to_string(static_cast<int>(d.hAlign));
        }
        if (SDL_Texture* t = texts.find(key)) return t;

        TTF_Font* font = fonts.font(pixelSize, d.bold);
        if (!font) return nullptr;
        // A text far larger than any screen (a runaway string) would need a texture of
        // gigabytes; its area is about that of its one-line form.
        int lineW = 0;
        int lineH = 0;
        if (TTF_SizeUTF8(font, d.text.c_str(), &lineW, &lineH) != 0 ||
            static_cast<long long>(lineW) * lineH > kMaxTextPixels) {
            return nullptr;
        }
        // Rendered opaque, so a text that fades in or out reuses one texture.
        SDL_Color opaque{c.r, c.g, c.b, 255};
        SDL_Surface* surface = nullptr;
        if (multiline) {
            int align = d.hAlign == HAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                        : d.hAlign == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_LEFT;
            // The alignment is state on the font, so it is set before each wrapped render.
            TTF_SetFontWrappedAlign(font, align);
            // A wrap width of 0 breaks only at the newlines in the text.
            surface = TTF_RenderUTF8_Blended_Wrapped(font, d.text.c_str(), opaque,
                                                     static_cast<Uint32>(wrapWidth));
        } else {
            surface = TTF_RenderUTF8_Blended(font, d.text.c_str(), opaque);
        }
        if (!surface) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        // Must be read before the surface is freed.
        std::size_t bytes = static_cast<std::size_t>(surface->w) * surface->h * 4;
        SDL_FreeSurface(surface);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texts.insert(key, texture, bytes);
    }

    void operator()(const DrawText& d) {
        if (clippedAway() || d.text.empty() || d.color.a <= 0) return;
        int pixelSize = FontCache::clampPixelSize(d.fontSize * box.scale);
        if (pixelSize < 2) return;
        SDL_FRect area = toFRect(box.toTarget(d.box));
        // At least 1 for a wrapped text, since 0 would turn wrapping by width off.
        int wrapWidth = d.wrap ? std::max(1, static_cast<int>(std::floor(area.w))) : 0;
        SDL_Texture* texture = textTexture(d, pixelSize, wrapWidth);
        if (!texture) return;
        int w = 0;
        int h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        float x = area.x;
        // A text wider than its box spills evenly on both sides: 140 pixels in a box of 100 moves
        // x by -20.
        if (d.hAlign == HAlign::Center) x += (area.w - static_cast<float>(w)) / 2;
        if (d.hAlign == HAlign::Right) x += area.w - static_cast<float>(w);
        float y = area.y;
        if (d.vAlign == VAlign::Middle) y += (area.h - static_cast<float>(h)) / 2;
        if (d.vAlign == VAlign::Bottom) y += area.h - static_cast<float>(h);
        // Whole pixels keep glyph edges crisp.
        SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(w), static_cast<float>(h)};
        SDL_SetTextureAlphaMod(texture, toSdl(d.color).a);
        SDL_RenderCopyF(renderer, texture, nullptr, &dst);
    }
};

namespace {

// Textures come and go as the caches turn over. glibc raises its mmap threshold after each
// large block it frees, so that later blocks of that size come from the heap, which then
// cannot shrink past whatever still sits above them: the process keeps the high-water mark of
// every texture it ever made. A fixed threshold keeps texture-sized blocks in mappings of
// their own, given back when freed (bench/memory shows the difference).
void keepLargeBlocksReturnable() {
#if defined(__GLIBC__)
    static const bool once = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    (void)once;
#endif
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, ContentPaths content, const FontCache& fonts)
    : impl_(std::make_unique<Impl>(renderer, std::move(content), fonts)) {
    keepLargeBlocksReturnable();
    IMG_Init(IMG_INIT_PNG);
}

SdlCanvas::~SdlCanvas() = default;

SdlCanvas::CacheUse SdlCanvas::cacheUse() const {
    return {impl_->sprites.textures().bytes(), impl_->sprites.textures().size(),
            impl_->texts.bytes(), impl_->texts.size()};
}

void SdlCanvas::draw(const DrawList& list) {
    Impl& im = *impl_;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(im.renderer, &width, &height);
    im.box = Letterbox::fit(static_cast<float>(width), static_cast<float>(height));
    const std::size_t screen = std::max(
        kMinScreenBytes, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (screen != im.screenBytes) {
        im.screenBytes = screen;
        im.sprites.setBudget(kSpriteScreens * screen);
        im.texts.setBudget(kTextScreens * screen);
    }

    SDL_RenderSetClipRect(im.renderer, nullptr);
    SDL_SetRenderDrawBlendMode(im.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(im.renderer, 0, 0, 0, 255);
    SDL_RenderClear(im.renderer);
    if (im.box.scale <= 0) return;

    SDL_Color clear = toSdl(list.clear);
    SDL_SetRenderDrawColor(im.renderer, clear.r, clear.g, clear.b, 255);
    SDL_FRect viewport = toFRect(im.box.viewport());
    SDL_RenderFillRectF(im.renderer, &viewport);

    SDL_SetRenderDrawBlendMode(im.renderer, SDL_BLENDMODE_BLEND);
    im.clips.clear();
    im.applyClip();
    for (const DrawCommand& command : list.commands)
        std::visit(im, command);
    im.clips.clear();
    SDL_RenderSetClipRect(im.renderer, nullptr);
}

}  // namespace engine::sdl
