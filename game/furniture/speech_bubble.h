// The tutorial's speech bubble (prefab "speechBubble"; its text is the child "speechText").
// say() shows it with a small pop and writes the text; the caller plays "popUpSound" when the
// hint should be heard.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {
class Text;
}

namespace game::furniture {

class SpeechBubble : public engine::Component {
public:
    void say(const std::string& text);
    void hide();
    bool isShown() const;
    const std::string& text();

    void awake() override { bind(); }

private:
    // Inactive in the layout until the first hint: every entry point binds first.
    void bind();
    engine::Text* text_ = nullptr;
    bool bound_ = false;
};

}  // namespace game::furniture
