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
    for (int i = 1; i <= count_; ++i) {
        // The number goes on the template first, so that the copy carries it.
        if (engine::GameObject* number = row_->findChild(numberText_))
            if (auto* text = number->getComponent<engine::Text>()) text->setText(std::to_string(i));
        if (engine::GameObject* copy = engine().instantiate(*row_, &gameObject()))
            copy->setActive(true);
    }
}

}  // namespace game
