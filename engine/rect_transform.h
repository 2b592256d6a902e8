// Where a UI object sits inside its parent's rectangle (or the 1920 x 1080 screen at the UI
// root). Conventions as designers expect them: anchors and pivot in 0..1 of the parent with
// (0, 0) at the bottom-left; offsetMin is the lower-left corner's offset from the anchorMin
// point, offsetMax the upper-right corner's offset from the anchorMax point, in reference
// pixels, y up. sizeDelta = offsetMax - offsetMin; anchoredPosition is the pivot's offset from
// the anchor point that the pivot interpolates. The object's scale scales the rect (and its
// children) about the pivot.
#pragma once

#include "engine/math.h"

namespace engine {

class GameObject;

class RectTransform {
public:
    explicit RectTransform(GameObject& owner) : owner_(&owner) {}

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 offsetMin() const { return offsetMin_; }
    Vec2 offsetMax() const { return offsetMax_; }
    void setAnchorMin(Vec2 a) { anchorMin_ = a; }
    void setAnchorMax(Vec2 a) { anchorMax_ = a; }
    void setAnchors(Vec2 min, Vec2 max) {
        anchorMin_ = min;
        anchorMax_ = max;
    }
    void setPivot(Vec2 p) { pivot_ = p; }
    void setOffsetMin(Vec2 o) { offsetMin_ = o; }
    void setOffsetMax(Vec2 o) { offsetMax_ = o; }

    Vec2 sizeDelta() const { return offsetMax_ - offsetMin_; }
    // Keeps the pivot where it is.
    void setSizeDelta(Vec2 size);
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 position);
    // Anchors at one point with this size, the pivot at `position` from it.
    void place(Vec2 anchor, Vec2 position, Vec2 size);
    // Stretched over the parent, with insets.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // Takes the other's anchors, offsets and pivot (the owner stays).
    void copyFrom(const RectTransform& other) {
        anchorMin_ = other.anchorMin_;
        anchorMax_ = other.anchorMax_;
        pivot_ = other.pivot_;
        offsetMin_ = other.offsetMin_;
        offsetMax_ = other.offsetMax_;
    }

    // Size in the parent's units (before the object's own scale).
    Vec2 size() const;
    // The rectangle on screen in reference pixels (top-left origin, y down), after every
    // parent's rect and scale.
    RectF screenRect() const;

private:
    GameObject* owner_;
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 offsetMin_{-50, -50};
    Vec2 offsetMax_{50, 50};
};

}  // namespace engine
