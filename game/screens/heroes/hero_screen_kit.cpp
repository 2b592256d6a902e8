/*
 * Helpers that switch scene objects, fill their texts, copy templates and run the popups, sounds
 * and balance display. They get their objects from the caller or look them up by name on each
 * call, and keep nothing in between. A missing object or component makes the step that needs it do
 * nothing.
 */
#include "game/screens/heroes/hero_screen_kit.h"

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/text.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/state/records/player.h"

namespace game {

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

engine::Text* childText(engine::GameObject* object) {
    return object ? object->getComponentInChildren<engine::Text>() : nullptr;
}

void setChildText(engine::GameObject* object, const std::string& text) {
    if (auto* t = childText(object)) t->setText(text);
}

// Null comes back when the template or parent is missing or no copy could be made, so callers
// check before using it. The copy is switched on explicitly, which lets the template itself stay
// hidden.
engine::GameObject* placeCopy(const engine::Component& screen, engine::GameObject* templ,
                              engine::GameObject* parent, engine::Vec2 position,
                              engine::Vec2 scale) {
    if (!templ || !parent) return nullptr;
    engine::GameObject* copy = screen.engine().instantiate(*templ, parent);
    if (!copy) return nullptr;
    copy->setActive(true);
    copy->setPosition(position.x, position.y);
    copy->setScale(scale);
    return copy;
}

void showDim(engine::GameObject* panel, bool show) {
    if (!panel) return;
    auto* dim = panel->getComponent<furniture::DimPanel>();
    // A panel without a DimPanel is switched on or off directly; otherwise showing and hiding are
    // left to that component.
    if (!dim) return panel->setActive(show);
    show ? dim->show() : dim->hide();
}

void playPopUpSound(engine::Engine& engine, const std::string& clip) {
    engine::GameObject* o = engine.find(furniture::kPopUpSound);
    auto* source = o ? o->getComponent<engine::AudioSource>() : nullptr;
    if (!source) return;
    // One source, found by name, serves these sounds, so the clip is set before each play and
    // replaces the one used before.
    source->setClip(clip);
    source->play();
}

void showPopup(engine::GameObject* popup) {
    if (!popup) return;
    // Switched on whether or not there is an animator, so a popup without one still appears, just
    // with no "alert" animation.
    popup->setActive(true);
    if (auto* animator = popup->getComponent<engine::Animator>()) animator->play("alert");
}

// The sound does not depend on the popup. With no warningPopup in the scene, `onOk` is dropped
// without being called.
void showWarning(engine::Engine& engine, const std::string& message, std::function<void()> onOk) {
    furniture::playSound(engine, furniture::kWarningSound);
    engine::GameObject* popup = engine.find("warningPopup");
    if (auto* warning = popup ? popup->getComponent<furniture::WarningPopup>() : nullptr)
        warning->show("Ooops!", message, std::move(onOk));
}

void showBalances(engine::Engine& engine, const Player& player) {
    engine::GameObject* pills = engine.find("balancePills");
    if (auto* balances = pills ? pills->getComponent<furniture::BalancePills>() : nullptr)
        balances->set(player);
}

void countBalances(engine::Engine& engine, const Player& player) {
    engine::GameObject* pills = engine.find("balancePills");
    if (auto* balances = pills ? pills->getComponent<furniture::BalancePills>() : nullptr)
        balances->countTo(player);
}

}  // namespace game
