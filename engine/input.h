// This frame's input, as the backend gathered it: the pointer (mouse or touch), the Back key,
// keys and typed text. Pointer positions are in reference pixels (1920 x 1080, y down).
#pragma once

#include <algorithm>
#include <string>

#include "engine/backend.h"

namespace engine {

class Input {
public:
    bool pointerPressed() const { return state_.pointerPressed; }
    bool pointerReleased() const { return state_.pointerReleased; }
    bool pointerDown() const { return state_.pointerDown; }
    Vec2 pointer() const { return state_.pointer; }
    float wheel() const { return state_.wheel; }
    bool backPressed() const { return state_.backPressed; }
    bool backHeld() const { return state_.backHeld; }
    bool keyPressed(Key key) const {
        return std::find(state_.keysPressed.begin(), state_.keysPressed.end(), key) !=
               state_.keysPressed.end();
    }
    const std::string& typedText() const { return state_.textInput; }
    const InputState& state() const { return state_; }

    // The engine fills it once per frame.
    InputState& beginFrame() {
        state_.pointerPressed = state_.pointerReleased = false;
        state_.backPressed = false;
        state_.wheel = 0;
        state_.keysPressed.clear();
        state_.textInput.clear();
        state_.quitRequested = false;
        state_.appPaused = state_.appResumed = false;
        return state_;
    }

private:
    InputState state_;
};

}  // namespace engine
