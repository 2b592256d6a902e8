#include "game/furniture/back_key.h"

#include <cstdint>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/properties.h"
#include "engine/ui_system.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/state/navigation/scene_controller.h"

namespace game::furniture {

namespace {

// Who gets the Back press of the current frame, decided by the first caller in the frame.
struct BackFrame {
    const engine::Engine* engine = nullptr;
    std::uint64_t frame = 0;
    bool forScreen = false;
};

BackFrame& backFrame() {
    static BackFrame current;
    return current;
}

}  // namespace

bool takeBackKey(engine::Engine& engine) {
    if (!engine.input().backPressed()) return false;
    BackFrame& f = backFrame();
    if (f.engine == &engine && f.frame == engine.frameCount()) {
        const bool mine = f.forScreen;
        f.forScreen = false;
        return mine;
    }
    f = {&engine, engine.frameCount(), false};
    Popup* topmost = nullptr;
    for (Popup* p : engine.findAll<Popup>())
        if (p->isShown()) topmost = p;  // scene order: the last one draws on top
    if (topmost) {
        topmost->onBackKey();
        return false;
    }
    return true;
}

void BackButton::readProperties(const engine::Properties& p) {
    p.read("scene", scene_);
}

void BackButton::awake() {
    button_ = getComponent<engine::Button>();
}

void BackButton::onBack(std::function<void()> handler) {
    handler_ = std::move(handler);
}

bool BackButton::pressedOnMe() const {
    if (!input().pointerPressed() || (button_ && !button_->interactable())) return false;
    for (engine::GameObject* o = engine().ui().hitTest(input().pointer()); o; o = o->parent()) {
        if (o == &gameObject()) return true;
        // A button inside this one takes its own presses.
        if (o->getComponent<engine::Button>() && o->getComponent<engine::Button>() != button_)
            return false;
    }
    return false;
}

void BackButton::update() {
    const bool pressed = pressedOnMe();
    // The Back key is taken even when the press came by pointer, so one frame never acts twice.
    const bool key = takeBackKey(engine());
    if (pressed || (key && (!button_ || button_->interactable()))) fire();
}

void BackButton::fire() {
    if (spent_) return;
    spent_ = true;
    playSound(engine(), kBackClickSound);
    if (handler_) {
        std::function<void()> run = handler_;
        run();
        return;
    }
    if (auto* navigation = SceneController::Instance()) navigation->startLoadTask(scene_);
}

}  // namespace game::furniture
