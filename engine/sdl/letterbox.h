// Fits the 1920 x 1080 reference space into a target of any size (window or image), keeping
// 16:9 and leaving black bars on the sides that do not fit. The same mapping places what is
// drawn and takes pointer positions back into reference pixels, so a tap lands where the
// player sees the button.
#pragma once

#include "engine/backend.h"

namespace engine::sdl {

struct Letterbox {
    float x = 0;      // target pixels left of the reference space
    float y = 0;      // target pixels above it
    float scale = 1;  // target pixels per reference pixel

    // A target of no area (a minimised window) gets scale 0: nothing is drawn and every
    // pointer maps to the reference origin.
    static Letterbox fit(float targetWidth, float targetHeight);

    RectF viewport() const { return {x, y, kReferenceWidth * scale, kReferenceHeight * scale}; }
    RectF toTarget(const RectF& reference) const;
    Vec2 toTarget(Vec2 reference) const;
    Vec2 toReference(Vec2 target) const;
};

}  // namespace engine::sdl
