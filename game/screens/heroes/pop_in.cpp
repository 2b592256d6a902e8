/*
 * Start hides the object by scaling it to zero, then a coroutine waits out the delay and rescales
 * it once per frame along an overshooting curve until it is back at its own size.
 */
#include "game/screens/heroes/pop_in.h"

#include <algorithm>
#include <cmath>

#include "engine/properties.h"

namespace game {

namespace {

// 0 -> 1 with an overshoot of about 10 % on the way (an ease-out-back curve).
float overshoot(float t) {
    constexpr float c = 1.70158f;
    const float u = t - 1;
    // At t = 0, u is -1 and the sum is 1 - 2.70158 + 1.70158 = 0; at t = 1, u is 0 and the result
    // is exactly 1.
    return 1 + (c + 1) * u * u * u + c * u * u;
}

}  // namespace

void PopIn::readProperties(const engine::Properties& p) {
    p.read("delay", delay_);
    p.read("duration", duration_);
}

void PopIn::start() {
    // Saved before the scale is zeroed, because grow() multiplies this value.
    scale_ = gameObject().scale();
    gameObject().setScale(engine::Vec2{0, 0});
    startTask(grow());
}

engine::Task PopIn::grow() {
    if (delay_ > 0) co_await engine::wait(delay_);
    const double began = time();
    for (;;) {
        // Clamping at 1 makes the last frame land on the saved scale; a duration of 0 or less
        // skips the division and finishes at once.
        const float t =
            duration_ > 0 ? std::min(1.0f, static_cast<float>((time() - began) / duration_)) : 1;
        const float k = overshoot(t);
        gameObject().setScale(engine::Vec2{scale_.x * k, scale_.y * k});
        if (t >= 1) co_return;
        co_await engine::nextFrame();
    }
}

}  // namespace game
