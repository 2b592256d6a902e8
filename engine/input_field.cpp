/*
 * Holds the editing rules of a one-line text field. Typed bytes are filtered to printable
 * characters, appended at the end and cut to the limit, and listeners hear of it only if the text
 * really changed. The text is UTF-8, so cutting, deleting and scrolling all move by whole code
 * points. Focus is shared with the UI system, which keeps a pointer to the focused field, so focus
 * and blur update both sides.
 */
#include "engine/input_field.h"

#include <cmath>

#include "engine/backend.h"
#include "engine/properties.h"
#include "engine/ui_system.h"

namespace engine {

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

// The first `limit` code points of `s`.
std::string cut(const std::string& s, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            // Cuts only at the first byte of a character, so none is split: "aéb" with limit 2
            // keeps 3 bytes, "aé". Callers skip this function for a limit of 0, which would return
            // an empty string here.
            if (count == limit) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t sequenceLength(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // Rejects a stray continuation byte as well as a sequence that the end of the string cuts
    // short, so the loop below stays within s.
    if (n == 0 || i + n > s.size()) return 0;
    if (n == 2 && c < 0xC2) return 0;  // overlong
    for (std::size_t k = 1; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(s[i + k]))) return 0;
    return n;
}

// Typed text keeps its well-formed characters only: no control characters (tabs and newlines
// included) and no broken UTF-8, which would corrupt the stored text and its drawing.
std::string printable(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sequenceLength(s, i);
        if (n == 0) {
            // Drops one byte only and tries again at the next, so a broken lead byte does not take
            // the good character after it along.
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (n > 1 || (c >= 0x20 && c != 0x7F)) out.append(s, i, n);
        i += n;
    }
    return out;
}

}  // namespace

void InputField::setText(std::string text) {
    text_ = characterLimit_ ? cut(text, characterLimit_) : std::move(text);
}

void InputField::focus() {
    if (focused_ || !interactable_ || !isActiveAndEnabled()) return;
    focused_ = true;
    // Starts the blink anew, so the caret shows at once. Focusing a field that already has the
    // focus returns above and leaves the blink alone.
    focusTime_ = time();
    engine().ui().setFocused(this);
}

void InputField::blur() {
    if (!focused_) return;
    focused_ = false;
    // Another field may have taken the focus already; clearing it without this check would take it
    // from that one.
    if (engine().ui().focusedField() == this) engine().ui().setFocused(nullptr);
}

std::string InputField::shownText() const {
    if (!masked_) return text_;
    return std::string(codePoints(text_), '*');
}

std::string InputField::visibleText(const TextMetrics& metrics, float fontSize, float width) const {
    std::string shown = shownText();
    std::size_t start = 0;
    // Drops characters from the front until the rest fits. If each is 52 wide and width is 110,
    // "abcd" goes 208, 156, 104 and leaves "cd". When not even one character fits, the result is
    // empty.
    while (start < shown.size() &&
           metrics.lineWidth(shown.substr(start), fontSize, false) > width) {
        ++start;
        while (start < shown.size() && isContinuation(static_cast<unsigned char>(shown[start])))
            ++start;
    }
    return shown.substr(start);
}

bool InputField::caretVisible() const {
    if (!focused_) return false;
    double t = time() - focusTime_;
    // A 1.06 s cycle, lit for the first half: 0.6 s after the last restart the caret is hidden, at
    // 1.2 s (0.14 into the next cycle) it shows again.
    return std::fmod(t, 1.06) < 0.53;
}

void InputField::typeText(const std::string& utf8) {
    std::string clean = printable(utf8);
    if (clean.empty()) return;
    std::string next = text_ + clean;
    if (characterLimit_) next = cut(next, characterLimit_);
    // At the limit the cut removes all that was typed, so there is no change to report.
    if (next == text_) return;
    text_ = std::move(next);
    // Each edit restarts the blink, which keeps the caret lit during steady typing.
    focusTime_ = time();
    onValueChanged_.invoke(text_);
}

void InputField::backspace() {
    if (text_.empty()) return;
    std::size_t end = text_.size();
    // Steps back over continuation bytes to the lead byte: for "aé" end goes 3, 2, 1, and erasing
    // from 1 leaves "a".
    do {
        --end;
    } while (end > 0 && isContinuation(static_cast<unsigned char>(text_[end])));
    text_.erase(end);
    focusTime_ = time();
    onValueChanged_.invoke(text_);
}

void InputField::submit() {
    // The handlers get a copy, so the value stays as submitted even if one of them changes the
    // field. Blurring first lets a handler focus this field or another without losing that focus
    // afterwards. The text is not cleared.
    std::string value = text_;
    blur();
    onSubmit_.invoke(value);
}

void InputField::readProperties(const Properties& p) {
    std::string text;
    p.read("placeholder", placeholder_);
    p.read("masked", masked_);
    int limit = 0;
    // The limit is read before the text so that setText cuts the text to it. A negative limit is
    // ignored and the current one stays.
    if (p.read("characterLimit", limit) && limit >= 0)
        characterLimit_ = static_cast<std::size_t>(limit);
    if (p.read("text", text)) setText(std::move(text));
    p.read("interactable", interactable_);
    p.read("fontSize", fontSize_);
    p.read("textColor", textColor_);
    p.read("placeholderColor", placeholderColor_);
}

}  // namespace engine
