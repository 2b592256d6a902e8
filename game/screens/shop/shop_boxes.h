// Finding the widgets of one of the shop's boxes, for the code that fills them and the code that
// buys through them.
#pragma once

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/text.h"

namespace game::shop {

inline engine::Text* textIn(engine::GameObject* box, const char* name) {
    engine::GameObject* o = box ? box->findChild(name) : nullptr;
    return o ? o->getComponent<engine::Text>() : nullptr;
}

inline engine::Button* buttonOf(engine::GameObject* box) {
    return box ? box->getComponent<engine::Button>() : nullptr;
}

}  // namespace game::shop
