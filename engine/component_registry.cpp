/*
 * Builds components from the names used in scene layouts: the constructor maps each built-in name
 * to a factory, and create looks the name up and calls it.
 */
#include "engine/component_registry.h"

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/layout_group.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"

namespace engine {

ComponentRegistry::ComponentRegistry() {
    add<Animator>("Animator");
    add<AudioSource>("AudioSource");
    add<Button>("Button");
    add<Camera>("Camera");
    add<CanvasGroup>("CanvasGroup");
    add<Image>("Image");
    add<InputField>("InputField");
    add<LayoutGroup>("LayoutGroup");
    add<ScrollView>("ScrollView");
    add<SpriteRenderer>("SpriteRenderer");
    add<Text>("Text");
}

void ComponentRegistry::addFactory(std::string name, Factory factory) {
    // Assigning through the subscript replaces an existing factory, so registering a name twice
    // keeps the later one.
    factories_[std::move(name)] = std::move(factory);
}

bool ComponentRegistry::has(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view name) const {
    auto it = factories_.find(name);
    // Each call runs the factory again, and the caller owns the result.
    return it == factories_.end() ? nullptr : it->second();
}

}  // namespace engine
