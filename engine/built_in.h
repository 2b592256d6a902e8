// Internal to the engine: the engine's own components of an object, found by their kind tag
// in one pass (the draw and input passes do this for every object, every frame).
#pragma once

#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/component.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/layout_group.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"

namespace engine {

template <class T>
T* builtIn(const GameObject& o, BuiltIn kind) {
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (c->builtIn() == kind && !c->destroyed()) return static_cast<T*>(c);
    }
    return nullptr;
}

// The first live, enabled component of each kind on one object.
struct Widgets {
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    InputField* field = nullptr;
    ScrollView* scroll = nullptr;
    CanvasGroup* group = nullptr;
    LayoutGroup* layout = nullptr;
    SpriteRenderer* sprite = nullptr;

    explicit Widgets(const GameObject& o) {
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            Component* c = o.component(i);
            if (c->destroyed() || !c->enabled()) continue;
            switch (c->builtIn()) {
                case BuiltIn::Image:
                    take(image, c);
                    break;
                case BuiltIn::Text:
                    take(text, c);
                    break;
                case BuiltIn::Button:
                    take(button, c);
                    break;
                case BuiltIn::InputField:
                    take(field, c);
                    break;
                case BuiltIn::ScrollView:
                    take(scroll, c);
                    break;
                case BuiltIn::CanvasGroup:
                    take(group, c);
                    break;
                case BuiltIn::LayoutGroup:
                    take(layout, c);
                    break;
                case BuiltIn::SpriteRenderer:
                    take(sprite, c);
                    break;
                default:
                    break;
            }
        }
    }

private:
    template <class T>
    static void take(T*& slot, Component* c) {
        if (!slot) slot = static_cast<T*>(c);
    }
};

}  // namespace engine
