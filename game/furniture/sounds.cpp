/*
 * Finds a sound's scene object by name at each call, so no pointer is kept from one scene to the
 * next.
 */
#include "game/furniture/sounds.h"

#include "engine/audio_source.h"
#include "engine/engine.h"

namespace game::furniture {

bool playSound(engine::Engine& engine, std::string_view name) {
    engine::GameObject* object = engine.find(name);
    auto* source = object ? object->getComponent<engine::AudioSource>() : nullptr;
    if (!source) return false;
    source->play();
    return true;
}

}  // namespace game::furniture
