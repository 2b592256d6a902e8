// A one-line text entry. A press on it focuses it (a press elsewhere ends the focus); while
// focused it takes typed text and Backspace, shows a blinking caret, and Enter submits. In
// masked mode every character shows as '*'. The placeholder shows while the text is empty.
// Draws itself in its rect over the Image of its object, if any.
#pragma once

#include <cstddef>
#include <string>

#include "engine/component.h"
#include "engine/event.h"

namespace engine {

class TextMetrics;

class InputField : public Component {
public:
    InputField() : Component(BuiltIn::InputField) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::InputField;
    using BuiltInClass = InputField;
    const std::string& text() const { return text_; }
    // Set by code: no change notice, cut to the character limit.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string text) { placeholder_ = std::move(text); }
    bool masked() const { return masked_; }
    void setMasked(bool masked) { masked_ = masked; }
    // 0: no limit. Counts characters (UTF-8 code points).
    std::size_t characterLimit() const { return characterLimit_; }
    void setCharacterLimit(std::size_t limit) { characterLimit_ = limit; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    bool focused() const { return focused_; }
    void focus();
    void blur();
    // What is drawn as the text: masked stars, or the text itself.
    std::string shownText() const;
    // The part of shownText() that fits `width` at `fontSize`: its end, where the caret is (the
    // beginning scrolls out to the left as the text grows).
    std::string visibleText(const TextMetrics& metrics, float fontSize, float width) const;
    // Whether the caret is in its visible half of the blink (only while focused).
    bool caretVisible() const;

    Event<const std::string&>& onValueChanged() { return onValueChanged_; }
    Event<const std::string&>& onSubmit() { return onSubmit_; }

    float fontSize() const { return fontSize_; }
    void setFontSize(float size) { fontSize_ = size; }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    Color placeholderColor() const { return placeholderColor_; }

    // Engine side: typed text and keys for the focused field.
    void typeText(const std::string& utf8);
    void backspace();
    void submit();

    void readProperties(const Properties& p) override;
    void onDisable() override { blur(); }

private:
    std::string text_;
    std::string placeholder_;
    bool masked_ = false;
    bool interactable_ = true;
    bool focused_ = false;
    std::size_t characterLimit_ = 0;
    double focusTime_ = 0;
    float fontSize_ = 36;
    Color textColor_{0.1f, 0.1f, 0.1f, 1};
    Color placeholderColor_{0.5f, 0.5f, 0.5f, 1};
    Event<const std::string&> onValueChanged_;
    Event<const std::string&> onSubmit_;
};

}  // namespace engine
