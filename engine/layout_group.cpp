/*
 * Walks the children in order with a running distance from the top or left edge, writes each one's
 * anchors and offsets, then sizes its own rect to the total. It runs again on each update, so
 * positions set on the children by hand do not last.
 */
#include "engine/layout_group.h"

#include "engine/properties.h"
#include "engine/rect_transform.h"

namespace engine {

void LayoutGroup::arrange() {
    GameObject& self = gameObject();
    if (!self.rect()) return;
    float along = padding_;
    for (std::size_t i = 0; i < self.childCount(); ++i) {
        GameObject* child = self.child(i);
        if (child->destroyed() || !child->activeSelf() || !child->rect()) continue;
        RectTransform& r = *child->rect();
        Vec2 size = r.sizeDelta();
        if (vertical_) {
            // Rows span the width and stack down from the top.
            r.setAnchors({0, 1}, {1, 1});
            r.setPivot({0.5f, 1});
            // With padding 10, spacing 5 and heights of 40, the first child spans -10 to -50 and
            // the next starts at -55.
            r.setOffsetMin({padding_, -along - size.y});
            r.setOffsetMax({-padding_, -along});
            along += size.y * child->scale().y + spacing_;
        } else {
            r.setAnchors({0, 1}, {0, 1});
            r.setPivot({0, 1});
            r.setOffsetMin({along, -padding_ - size.y});
            r.setOffsetMax({along + size.x, -padding_});
            along += size.x * child->scale().x + spacing_;
        }
    }
    // The last child's spacing is taken back: two such children reach 100, and the total is 100 -
    // 5 + 10 = 105.
    float total = along - (along > padding_ ? spacing_ : 0) + padding_;
    RectTransform& own = *self.rect();
    // Our own length follows the children; our top (or left) edge stays where it is.
    if (vertical_) {
        Vec2 max = own.offsetMax();
        own.setAnchors({own.anchorMin().x, 1}, {own.anchorMax().x, 1});
        own.setOffsetMin({own.offsetMin().x, max.y - total});
    } else {
        Vec2 min = own.offsetMin();
        own.setAnchors({0, own.anchorMin().y}, {0, own.anchorMax().y});
        own.setOffsetMax({min.x + total, own.offsetMax().y});
    }
}

void LayoutGroup::readProperties(const Properties& p) {
    p.read("vertical", vertical_);
    p.read("spacing", spacing_);
    p.read("padding", padding_);
}

}  // namespace engine
