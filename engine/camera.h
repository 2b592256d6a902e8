// The world camera: orthographic, 16:9, looking at its object's world position.
// `orthographicSize` is half the visible height in world units.
#pragma once

#include "engine/component.h"

namespace engine {

class Camera : public Component {
public:
    Camera() : Component(BuiltIn::Camera) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::Camera;
    using BuiltInClass = Camera;
    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float size) { orthographicSize_ = size; }
    Color background() const { return background_; }
    void setBackground(Color c) { background_ = c; }

    // The visible world rectangle (x, y = lower-left corner, y up).
    RectF viewRect() const;
    bool sees(Vec2 worldPoint) const { return viewRect().contains(worldPoint); }
    // World point to reference pixels (y down) and back.
    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
    // Reference pixels per world unit.
    float pixelsPerUnit() const { return kReferenceHeight / (2 * orthographicSize_); }

    void readProperties(const Properties& p) override;
    void awake() override;
    void onDestroy() override;

private:
    float orthographicSize_ = 5;
    Color background_{0.08f, 0.09f, 0.16f, 1};
};

}  // namespace engine
