// Property reading and small behaviour of the simple widgets and renderers.
#include <algorithm>

#include "engine/button.h"
#include "engine/camera.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"

namespace engine {

namespace {

// Changes `out` only for a known lower-case word. A missing or unknown value returns false and
// leaves the earlier alignment in place.
bool readHAlign(const Properties& p, HAlign& out) {
    std::string s;
    if (!p.read("align", s)) return false;
    if (s == "left")
        out = HAlign::Left;
    else if (s == "center" || s == "centre")
        out = HAlign::Center;
    else if (s == "right")
        out = HAlign::Right;
    else
        return false;
    return true;
}

bool readVAlign(const Properties& p, VAlign& out) {
    std::string s;
    if (!p.read("valign", s)) return false;
    if (s == "top")
        out = VAlign::Top;
    else if (s == "middle")
        out = VAlign::Middle;
    else if (s == "bottom")
        out = VAlign::Bottom;
    else
        return false;
    return true;
}

}  // namespace

void Image::setFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::readProperties(const Properties& p) {
    p.read("sprite", sprite_);
    p.read("color", color_);
    p.read("radius", radius_);
    p.read("raycastTarget", raycastTarget_);
    p.read("flipX", flipX_);
    // Read into a local first so the value passes through the clamping setter: 1.5 is stored as 1,
    // -0.2 as 0.
    float fill = fillAmount_;
    if (p.read("fillAmount", fill)) setFillAmount(fill);
}

void Text::readProperties(const Properties& p) {
    p.read("text", text_);
    p.read("fontSize", fontSize_);
    p.read("bold", bold_);
    p.read("color", color_);
    // The result is ignored on purpose: a misspelt alignment keeps the current one and the
    // remaining properties are still read.
    readHAlign(p, hAlign_);
    readVAlign(p, vAlign_);
    p.read("wrap", wrap_);
    p.read("shrinkToFit", shrinkToFit_);
    p.read("raycastTarget", raycastTarget_);
}

// Returns true only when the callbacks were invoked. A button that is not interactable, or not
// active and enabled, swallows nothing and reports false.
bool Button::click() {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    onClick_.invoke();
    return true;
}

// Disabled wins over pressed, so a button disabled while held down shows the disabled tint.
// Otherwise the tint is opaque white.
Color Button::tint() const {
    if (!interactable_) return disabledTint_;
    if (pressed_) return pressedTint_;
    return {1, 1, 1, 1};
}

void Button::readProperties(const Properties& p) {
    p.read("interactable", interactable_);
    p.read("pressedTint", pressedTint_);
    p.read("disabledTint", disabledTint_);
}

void CanvasGroup::setAlpha(float alpha) {
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasGroup::readProperties(const Properties& p) {
    // Goes through setAlpha so that loaded values are held to 0..1 like those set from code.
    float a = alpha_;
    if (p.read("alpha", a)) setAlpha(a);
    p.read("interactable", interactable_);
    p.read("blocksRaycasts", blocksRaycasts_);
}

void SpriteRenderer::readProperties(const Properties& p) {
    p.read("sprite", sprite_);
    p.read("color", color_);
    p.read("size", size_);
    p.read("pivot", pivot_);
    p.read("flipX", flipX_);
    p.read("flipY", flipY_);
    p.read("order", order_);
}

// The visible world area, centred on the camera, with x and y as the lower-left corner.
// orthographicSize_ is half the height: at size 5 with the camera at y = 1, the height is 10 and
// the rect runs from y = -4 to 6. The width follows from the reference aspect ratio.
RectF Camera::viewRect() const {
    Vec3 c = gameObject().worldPosition();
    float h = 2 * orthographicSize_;
    float w = h * kReferenceWidth / kReferenceHeight;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

// The camera's position lands in the middle of the reference screen. World y grows upwards and
// screen y downwards, hence the minus: at 100 pixels per unit, a point 2 right of and 1 above the
// camera lands 200 right of the middle and 100 above it.
Vec2 Camera::worldToScreen(Vec2 world) const {
    Vec3 c = gameObject().worldPosition();
    float k = pixelsPerUnit();
    return {kReferenceWidth / 2 + (world.x - c.x) * k, kReferenceHeight / 2 - (world.y - c.y) * k};
}

// Inverse of worldToScreen: takes the offset from the screen's middle, divides by the same scale
// and flips y back. The scale must not be zero.
Vec2 Camera::screenToWorld(Vec2 screen) const {
    Vec3 c = gameObject().worldPosition();
    float k = pixelsPerUnit();
    return {c.x + (screen.x - kReferenceWidth / 2) / k,
            c.y - (screen.y - kReferenceHeight / 2) / k};
}

// The engine is handed a plain pointer to this camera, so onDestroy has to take it out again.
void Camera::awake() {
    engine().addCamera(this);
}

void Camera::onDestroy() {
    engine().removeCamera(this);
}

void Camera::readProperties(const Properties& p) {
    float size = orthographicSize_;
    // Zero or negative sizes are ignored and the previous one kept, since viewRect would otherwise
    // give an empty or inverted area.
    if (p.read("orthographicSize", size) && size > 0) orthographicSize_ = size;
    p.read("background", background_);
}

}  // namespace engine
