/*
 * Each frame the glow's active state is matched to the field's focus, and while focused its alpha
 * swings between 60% and 100% of the alpha read in start().
 */
#include "game/screens/account/focus_glow.h"

#include <cmath>

#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/properties.h"

namespace game {

namespace {
constexpr double kPulsePerSecond = 1.4;
}

void FocusGlow::readProperties(const engine::Properties& p) {
    p.ref("glow", glow_);
}

void FocusGlow::start() {
    field_ = getComponent<engine::InputField>();
    if (glow_) {
        glowImage_ = glow_->getComponent<engine::Image>();
        if (glowImage_) baseAlpha_ = glowImage_->color().a;
        glow_->setActive(false);
    }
}

void FocusGlow::update() {
    if (!glow_ || !field_) return;
    const bool focused = field_->focused();
    if (glow_->activeSelf() != focused) glow_->setActive(focused);
    if (!focused || !glowImage_) return;
    // The sine is moved into 0..1, so the alpha factor stays in 0.6..1: a wave of 0.5 gives 0.8.
    const double wave = 0.5 + 0.5 * std::sin(time() * kPulsePerSecond * 2 * 3.14159265358979);
    engine::Color c = glowImage_->color();
    c.a = baseAlpha_ * static_cast<float>(0.6 + 0.4 * wave);
    glowImage_->setColor(c);
}

}  // namespace game
