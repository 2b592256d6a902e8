/*
 * Shows a hint by writing its text, activating the object and then playing its animation. The text
 * is looked up once, on the first use of any method that needs it.
 */
#include "game/furniture/speech_bubble.h"

#include "engine/animator.h"
#include "engine/text.h"

namespace game::furniture {

void SpeechBubble::bind() {
    if (bound_) return;
    bound_ = true;
    engine::GameObject* o = findChild("speechText");
    text_ = o ? o->getComponent<engine::Text>() : nullptr;
}

void SpeechBubble::say(const std::string& text) {
    bind();
    if (text_) text_->setText(text);
    gameObject().setActive(true);
    if (auto* animator = getComponent<engine::Animator>()) animator->play("pop");
}

void SpeechBubble::hide() {
    gameObject().setActive(false);
}

bool SpeechBubble::isShown() const {
    return gameObject().activeInHierarchy();
}

const std::string& SpeechBubble::text() {
    bind();
    // Static, so that the returned reference stays valid when there is no text component.
    static const std::string none;
    return text_ ? text_->text() : none;
}

}  // namespace game::furniture
