#include "game/screens/main_menu/booster_info.h"

#include "engine/properties.h"
#include "engine/text.h"

namespace game {

void BoosterInfo::readProperties(const engine::Properties& p) {
    p.read("id", id);
}

void BoosterInfo::setLabel(const std::string& text) {
    for (const char* name : {"label", "labelShadow"})
        if (auto* o = findChild(name))
            if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
    if (auto* check = findChild("activeCheck")) check->setActive(text == "Active");
}

std::string BoosterInfo::label() const {
    auto* o = findChild("label");
    auto* t = o ? o->getComponent<engine::Text>() : nullptr;
    return t ? t->text() : std::string();
}

}  // namespace game
