// A vertical list that scrolls: the object's rect is the viewport (drawing is clipped to it),
// and its `content` child (by default the first child) moves up and down. Drag it with the
// pointer or turn the wheel over it. A drag that starts on a button inside cancels that
// button's click.
#pragma once

#include "engine/component.h"

namespace engine {

class ScrollView : public Component {
public:
    ScrollView() : Component(BuiltIn::ScrollView) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::ScrollView;
    using BuiltInClass = ScrollView;
    GameObject* content() const;
    void setContent(GameObject* content) { content_ = content; }
    // Scrolled distance from the top, in reference pixels, 0..maxScroll().
    float scroll() const { return scroll_; }
    void setScroll(float pixels);
    float maxScroll() const;
    // Scroll so that 0 is the top, 1 the bottom.
    void setNormalizedPosition(float t) { setScroll(t * maxScroll()); }
    float wheelStep() const { return wheelStep_; }

    void readProperties(const Properties& p) override;
    void start() override;

    struct Access;

private:
    friend struct Access;
    GameObject* content_ = nullptr;
    float scroll_ = 0;
    float wheelStep_ = 80;
};

}  // namespace engine
