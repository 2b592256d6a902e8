#include "game/screens/social/dynamic_data.h"

#include "engine/engine.h"
#include "engine/properties.h"
#include "engine/text.h"

namespace game {

void DynamicDataList::readProperties(const engine::Properties& p) {
    p.ref("row", row_);
}

void DynamicDataList::start() {
    if (!row_) return;
    // A copy is made from the template's layout, so each copy gets its own number.
    for (int i = 1; i <= count_; ++i) {
        engine::GameObject* copy = engine().instantiate(*row_, &gameObject());
        if (!copy) return;
        copy->setActive(true);
        if (engine::GameObject* number = copy->findChild(numberText_))
            if (auto* text = number->getComponent<engine::Text>()) text->setText(std::to_string(i));
    }
}

}  // namespace game
