// Internal to the engine: how a UI object's rect maps to the screen. Each object's content
// space is its parent's space scaled about its pivot; a frame maps that space (y up) to the
// reference screen: screen = offset + point * factor, then y is flipped.
#pragma once

#include "engine/math.h"

namespace engine {

class GameObject;
class RectTransform;

struct UiFrame {
    Vec2 offset{0, 0};
    Vec2 factor{1, 1};
    // The rect children lay out in, in content-space coordinates (x, y = lower-left, y up).
    RectF inner{0, 0, kReferenceWidth, kReferenceHeight};

    static UiFrame screen() { return {}; }
    // The frame of `rect` placed in `parent` with its object's scale.
    static UiFrame child(const UiFrame& parent, const RectTransform& rect, Vec2 scale);
    // The rect `inner` on screen (top-left origin, y down).
    RectF screenRect() const;
};

// The frame of a UI object, walking up its UI parents (objects with a rect transform).
UiFrame frameOf(const GameObject& object);

}  // namespace engine
