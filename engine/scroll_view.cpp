/*
 * Scrolls by moving the content up from the viewport's top edge. Changes of position go through
 * setScroll(), which clamps against a range measured anew each time, so content that has grown or
 * shrunk is taken into account.
 */
#include "engine/scroll_view.h"

#include <algorithm>

#include "engine/layout_group.h"
#include "engine/properties.h"
#include "engine/rect_transform.h"

namespace engine {

GameObject* ScrollView::content() const {
    if (content_ && !content_->destroyed()) return content_;
    GameObject& self = gameObject();
    for (std::size_t i = 0; i < self.childCount(); ++i)
        if (!self.child(i)->destroyed()) return self.child(i);
    return nullptr;
}

float ScrollView::maxScroll() const {
    GameObject* c = content();
    if (!c || !c->rect() || !gameObject().rect()) return 0;
    // Arranging comes first because it can change the size read next. Content 900 high at scale 1
    // in a viewport of 600 gives a range of 300.
    if (auto* layout = c->getComponent<LayoutGroup>()) layout->arrange();
    float contentHeight = c->rect()->size().y * c->scale().y;
    float viewHeight = gameObject().rect()->size().y;
    return std::max(0.0f, contentHeight - viewHeight);
}

void ScrollView::setScroll(float pixels) {
    scroll_ = std::clamp(pixels, 0.0f, maxScroll());
    GameObject* c = content();
    if (!c || !c->rect()) return;
    // The content hangs from the viewport's top edge and moves up as it scrolls.
    RectTransform& r = *c->rect();
    Vec2 size = r.sizeDelta();
    r.setAnchors({r.anchorMin().x, 1}, {r.anchorMax().x, 1});
    r.setPivot({r.pivot().x, 1});
    Vec2 position = r.anchoredPosition();
    r.setAnchoredPosition({position.x, scroll_});
    (void)size;
}

void ScrollView::readProperties(const Properties& p) {
    p.ref("content", content_);
    p.read("wheelStep", wheelStep_);
}

void ScrollView::start() {
    // Clamps and applies a position set before the start.
    setScroll(scroll_);
}

}  // namespace engine
