/*
 * Writes a booster button's text into the label and its shadow together, and derives the check
 * mark and the face from that same text, so the two cannot disagree with the label.
 */
#include "game/screens/main_menu/booster_info.h"

#include "engine/image.h"
#include "engine/properties.h"
#include "engine/text.h"

namespace game {

void BoosterInfo::readProperties(const engine::Properties& p) {
    p.read("id", id);
    p.read("activeSprite", activeSprite_);
}

void BoosterInfo::setLabel(const std::string& text) {
    for (const char* name : {"label", "labelShadow"})
        if (auto* o = findChild(name))
            if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
    const bool active = text == "Active";
    if (auto* check = findChild("activeCheck")) check->setActive(active);
    auto* face = getComponent<engine::Image>();
    if (!face || activeSprite_.empty()) return;
    // The face worn before the first swap is kept once, so that a later text other than "Active"
    // can restore it.
    if (idleSprite_.empty()) idleSprite_ = face->sprite();
    face->setSprite(active ? activeSprite_ : idleSprite_);
}

std::string BoosterInfo::label() const {
    auto* o = findChild("label");
    auto* t = o ? o->getComponent<engine::Text>() : nullptr;
    return t ? t->text() : std::string();
}

}  // namespace game
