// Stacks the active children of its object one after another (top to bottom, or left to
// right), each keeping its own height (or width), and sizes its object to hold them. Lists
// made with instantiate inside a ScrollView's content use it.
#pragma once

#include "engine/component.h"

namespace engine {

class LayoutGroup : public Component {
public:
    LayoutGroup() : Component(BuiltIn::LayoutGroup) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::LayoutGroup;
    using BuiltInClass = LayoutGroup;
    bool vertical() const { return vertical_; }
    void setVertical(bool vertical) { vertical_ = vertical; }
    float spacing() const { return spacing_; }
    void setSpacing(float spacing) { spacing_ = spacing; }
    float padding() const { return padding_; }
    void setPadding(float padding) { padding_ = padding; }
    // Lays the children out now (it also happens every frame before drawing and hit tests).
    void arrange();

    void readProperties(const Properties& p) override;
    void update() override { arrange(); }

private:
    bool vertical_ = true;
    float spacing_ = 0;
    float padding_ = 0;
};

}  // namespace engine
