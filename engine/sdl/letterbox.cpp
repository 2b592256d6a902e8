/*
 * Scales by the tighter of the two directions and centres the result, with toReference() undoing
 * toTarget().
 */
#include "engine/sdl/letterbox.h"

#include <algorithm>

namespace engine::sdl {

Letterbox Letterbox::fit(float targetWidth, float targetHeight) {
    if (!(targetWidth > 0) || !(targetHeight > 0)) return {0, 0, 0};
    // A 1920 x 1200 target gives min(1, 1.11) = 1, so x is 0 and y is 60.
    float scale = std::min(targetWidth / kReferenceWidth, targetHeight / kReferenceHeight);
    return {(targetWidth - kReferenceWidth * scale) / 2,
            (targetHeight - kReferenceHeight * scale) / 2, scale};
}

RectF Letterbox::toTarget(const RectF& r) const {
    return {x + r.x * scale, y + r.y * scale, r.w * scale, r.h * scale};
}

Vec2 Letterbox::toTarget(Vec2 p) const {
    return {x + p.x * scale, y + p.y * scale};
}

Vec2 Letterbox::toReference(Vec2 p) const {
    if (scale <= 0) return {0, 0};
    return {(p.x - x) / scale, (p.y - y) / scale};
}

}  // namespace engine::sdl
