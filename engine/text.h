// A UI text drawn in the object's rect, at its font size times the scale of its transforms.
// With shrink-to-fit on, a one-line text too wide for its rect is drawn smaller until it fits.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

class Text : public Component {
public:
    Text() : Component(BuiltIn::Text) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::Text;
    using BuiltInClass = Text;
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    float fontSize() const { return fontSize_; }
    void setFontSize(float size) { fontSize_ = size; }
    bool bold() const { return bold_; }
    void setBold(bool bold) { bold_ = bold; }
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    HAlign hAlign() const { return hAlign_; }
    VAlign vAlign() const { return vAlign_; }
    void setAlignment(HAlign h, VAlign v = VAlign::Middle) {
        hAlign_ = h;
        vAlign_ = v;
    }
    bool wrap() const { return wrap_; }
    void setWrap(bool wrap) { wrap_ = wrap; }
    bool shrinkToFit() const { return shrinkToFit_; }
    void setShrinkToFit(bool on) { shrinkToFit_ = on; }
    // Texts let presses through unless asked to catch them.
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    void readProperties(const Properties& p) override;

private:
    std::string text_;
    float fontSize_ = 36;
    bool bold_ = false;
    Color color_;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Middle;
    bool wrap_ = false;
    bool shrinkToFit_ = false;
    bool raycastTarget_ = false;
};

}  // namespace engine
