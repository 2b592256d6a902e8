// A sprite in the world: drawn centred on its object (at the pivot), `size` world units wide
// and high before the object's world scale, tinted, optionally flipped. Higher `order` draws
// on top; equal orders draw in scene order.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    SpriteRenderer() : Component(BuiltIn::SpriteRenderer) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::SpriteRenderer;
    using BuiltInClass = SpriteRenderer;
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 size) { size_ = size; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 pivot) { pivot_ = pivot; }
    bool flipX() const { return flipX_; }
    bool flipY() const { return flipY_; }
    void setFlipX(bool flip) { flipX_ = flip; }
    void setFlipY(bool flip) { flipY_ = flip; }
    int order() const { return order_; }
    void setOrder(int order) { order_ = order; }

    void readProperties(const Properties& p) override;

private:
    std::string sprite_;
    Color color_;
    Vec2 size_{1, 1};
    Vec2 pivot_{0.5f, 0.5f};
    bool flipX_ = false;
    bool flipY_ = false;
    int order_ = 0;
};

}  // namespace engine
