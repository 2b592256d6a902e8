// A UI picture: a sprite stretched over the object's rect, or a plain (rounded) colour when
// it has no sprite. It also catches presses (raycastTarget), so a full-screen dim panel keeps
// presses from the buttons behind a popup.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

class Image : public Component {
public:
    Image() : Component(BuiltIn::Image) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::Image;
    using BuiltInClass = Image;
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    float radius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }
    // Horizontal fill from the left, 0..1 (progress bars).
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);
    bool flipX() const { return flipX_; }
    void setFlipX(bool flip) { flipX_ = flip; }

    void readProperties(const Properties& p) override;

private:
    std::string sprite_;
    Color color_;
    float radius_ = 0;
    float fillAmount_ = 1;
    bool raycastTarget_ = true;
    bool flipX_ = false;
};

}  // namespace engine
