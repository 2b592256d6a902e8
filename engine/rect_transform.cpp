/*
 * Turns anchors, offsets and pivots into rectangles. frameOf climbs through the parents to the
 * screen, then builds one frame per rect on the way back with UiFrame::child. A frame keeps its
 * rectangle unscaled in inner and gathers scaling in factor and offset, so a point p lands at
 * offset + p * factor. size and screenRect walk the parents again on each call.
 */
#include "engine/rect_transform.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/ui_frame.h"

namespace engine {

namespace {

struct Corners {
    Vec2 min, max;
};

Corners cornersIn(const RectF& parent, const RectTransform& r) {
    Vec2 aMin{parent.x + r.anchorMin().x * parent.w, parent.y + r.anchorMin().y * parent.h};
    Vec2 aMax{parent.x + r.anchorMax().x * parent.w, parent.y + r.anchorMax().y * parent.h};
    return {aMin + r.offsetMin(), aMax + r.offsetMax()};
}

}  // namespace

UiFrame UiFrame::child(const UiFrame& parent, const RectTransform& rect, Vec2 scale) {
    Corners c = cornersIn(parent.inner, rect);
    Vec2 size = c.max - c.min;
    Vec2 pivot{c.min.x + size.x * rect.pivot().x, c.min.y + size.y * rect.pivot().y};
    UiFrame f;
    f.factor = {parent.factor.x * scale.x, parent.factor.y * scale.y};
    // Keeps the pivot fixed on screen while scaling. With parent factor 1 and offset 0, a pivot at
    // 100 and scale 2 give offset -100 and factor 2: 100 stays at 100 and 150 moves to 200.
    f.offset = {parent.offset.x + pivot.x * parent.factor.x * (1 - scale.x),
                parent.offset.y + pivot.y * parent.factor.y * (1 - scale.y)};
    f.inner = {c.min.x, c.min.y, size.x, size.y};
    return f;
}

RectF UiFrame::screenRect() const {
    float x0 = offset.x + inner.x * factor.x, x1 = offset.x + (inner.x + inner.w) * factor.x;
    float y0 = offset.y + inner.y * factor.y, y1 = offset.y + (inner.y + inner.h) * factor.y;
    // A negative scale swaps the corners, so they are sorted before the width and height are
    // taken.
    float left = std::min(x0, x1), right = std::max(x0, x1);
    float bottom = std::min(y0, y1), top = std::max(y0, y1);
    return {left, kReferenceHeight - top, right - left, top - bottom};
}

UiFrame frameOf(const GameObject& object) {
    const GameObject* parent = object.parent();
    // A parent without a rect ends the climb: the object is then laid out against the whole
    // screen, whatever lies further up.
    UiFrame base = parent && parent->rect() ? frameOf(*parent) : UiFrame::screen();
    if (!object.rect()) return base;
    return UiFrame::child(base, *object.rect(), object.scale());
}

void RectTransform::setSizeDelta(Vec2 size) {
    // Read first, because it depends on both offsets that are about to change.
    Vec2 position = anchoredPosition();
    offsetMin_ = {position.x - size.x * pivot_.x, position.y - size.y * pivot_.y};
    offsetMax_ = offsetMin_ + size;
}

Vec2 RectTransform::anchoredPosition() const {
    Vec2 s = sizeDelta();
    return {offsetMin_.x + s.x * pivot_.x, offsetMin_.y + s.y * pivot_.y};
}

void RectTransform::setAnchoredPosition(Vec2 position) {
    Vec2 delta = position - anchoredPosition();
    offsetMin_ = offsetMin_ + delta;
    offsetMax_ = offsetMax_ + delta;
}

void RectTransform::place(Vec2 anchor, Vec2 position, Vec2 size) {
    anchorMin_ = anchorMax_ = anchor;
    // Zero offsets put the pivot on the anchor, so setSizeDelta grows the rect around that point.
    offsetMin_ = {0, 0};
    offsetMax_ = {0, 0};
    setSizeDelta(size);
    setAnchoredPosition(position);
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    offsetMin_ = {left, bottom};
    offsetMax_ = {-right, -top};
}

Vec2 RectTransform::size() const {
    const GameObject* parent = owner_->parent();
    RectF p = parent && parent->rect() ? frameOf(*parent).inner : UiFrame::screen().inner;
    return {p.w * (anchorMax_.x - anchorMin_.x) + sizeDelta().x,
            p.h * (anchorMax_.y - anchorMin_.y) + sizeDelta().y};
}

RectF RectTransform::screenRect() const {
    return frameOf(*owner_).screenRect();
}

}  // namespace engine
