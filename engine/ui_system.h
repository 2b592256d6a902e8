// Pointer presses, drags, the wheel, typed text and key mappings for the UI of the open scene
// and the kept objects: hit tests against the topmost visible widget under the pointer.
#pragma once

#include <vector>

#include "engine/math.h"

namespace engine {

class Button;
class Engine;
class GameObject;
class InputField;
class Input;
class ScrollView;

class UiSystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}

    // Once per frame, after input is gathered.
    void dispatch(const Input& input);
    // The object that a press at `point` would reach (the topmost raycast target there, or
    // null), and the widget that would take it.
    GameObject* hitTest(Vec2 point);
    InputField* focusedField() const { return focused_; }
    void setFocused(InputField* field);
    // Forgets widgets that are going away.
    void forget(const GameObject& object);
    // Lays out every LayoutGroup (before hit tests and drawing).
    void arrangeLayouts();

private:
    void pressBegin(Vec2 point);
    void pressMove(Vec2 point);
    void pressEnd(Vec2 point);
    void wheel(Vec2 point, float steps);
    void keys(const Input& input);

    Engine& engine_;
    Button* pressedButton_ = nullptr;
    GameObject* pressedObject_ = nullptr;
    ScrollView* dragView_ = nullptr;
    InputField* focused_ = nullptr;
    Vec2 pressStart_;
    float scrollAtPress_ = 0;
    bool dragging_ = false;
};

}  // namespace engine
