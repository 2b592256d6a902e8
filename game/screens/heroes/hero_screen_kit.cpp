#include "game/screens/heroes/hero_screen_kit.h"

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"
#include "game/state/records/player.h"

namespace game {

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

void play(engine::AudioSource* source) {
    if (source) source->play();
}

engine::Text* childText(engine::GameObject* object) {
    return object ? object->getComponentInChildren<engine::Text>() : nullptr;
}

void setChildText(engine::GameObject* object, const std::string& text) {
    if (auto* t = childText(object)) t->setText(text);
}

ScreenSounds ScreenSounds::find(const engine::Component& screen) {
    ScreenSounds s;
    s.click = screen.findComponent<engine::AudioSource>("buttonClickSound");
    s.back = screen.findComponent<engine::AudioSource>("backClickSound");
    s.warning = screen.findComponent<engine::AudioSource>("warningSound");
    s.popUp = screen.findComponent<engine::AudioSource>("popUpSound");
    s.popUpPage = screen.findComponent<engine::AudioSource>("popUpPageSound");
    return s;
}

void WarningPopup::show(const std::string& text, engine::AudioSource* warningSound) {
    play(warningSound);
    setActive(popup, true);
    if (popup) {
        if (auto* animator = popup->getComponent<engine::Animator>()) animator->play("alert");
    }
    if (title) title->setText("Ooops!");
    if (message) message->setText(text);
}

void WarningPopup::hide() {
    setActive(popup, false);
}

void showBalances(const engine::Component& screen, const Player& player) {
    if (auto* coin = screen.findComponent<engine::Text>("coinAmount"))
        coin->setText(std::to_string(player.coin));
    if (auto* gem = screen.findComponent<engine::Text>("gemAmount"))
        gem->setText(std::to_string(player.gem));
}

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

}  // namespace game
