/*
 * Turns one frame of input into focus changes, button clicks and scrolling. A press is resolved by
 * a hit test and arms the nearest button and scroll view above the hit object; later moves may
 * turn it into a drag, which disarms the button, and the release clicks whatever is still armed.
 * The armed and focused widgets are raw pointers kept between frames, so forget() must run before
 * an object is freed. Typed text goes to the focused field, other keys to buttons mapped by name.
 */
#include "engine/ui_system.h"

#include <cmath>

#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/internal.h"
#include "engine/layout_group.h"
#include "engine/rect_transform.h"
#include "engine/scroll_view.h"
#include "engine/text.h"
#include "engine/ui_frame.h"

namespace engine {

namespace {

// How far the pointer moves before a press on a scroll view becomes a drag.
constexpr float kDragThreshold = 20;

// A Button catches presses even while it is not interactable, so it still shields what lies
// beneath it.
bool catchesPresses(const GameObject& o) {
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (!c || c->destroyed() || !c->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(c); img && img->raycastTarget()) return true;
        if (auto* txt = dynamic_cast<Text*>(c); txt && txt->raycastTarget()) return true;
        if (dynamic_cast<Button*>(c) || dynamic_cast<InputField*>(c) ||
            dynamic_cast<ScrollView*>(c))
            return true;
    }
    return false;
}

struct HitSearch {
    Vec2 point;
    GameObject* hit = nullptr;

    // Walks in drawing order; the last object under the point is the topmost.
    void visit(GameObject& o, const UiFrame& parentFrame, bool insideUi, const RectF* clip) {
        if (o.destroyed() || !o.activeSelf()) return;
        // Ends the search for the whole subtree: neither this object nor its descendants can be
        // hit, and the press falls through to what was drawn earlier.
        if (auto* group = o.getComponent<CanvasGroup>();
            group && group->enabled() && !group->blocksRaycasts())
            return;
        UiFrame frame = parentFrame;
        RectF clipRect;
        const RectF* childClip = clip;
        if (o.rect()) {
            // The first rect below a plain object starts from the full screen, whatever frame was
            // handed down.
            frame =
                UiFrame::child(insideUi ? parentFrame : UiFrame::screen(), *o.rect(), o.scale());
            RectF r = frame.screenRect();
            bool visibleHere = !clip || clip->contains(point);
            if (visibleHere && r.contains(point) && catchesPresses(o)) hit = &o;
            if (auto* view = o.getComponent<ScrollView>(); view && view->enabled()) {
                clipRect = r;
                childClip = &clipRect;
                // Keeps nested scroll views correct without intersecting rects: if the point is
                // already outside the outer clip, that clip is passed on and rejects the children
                // too. Otherwise the inner view's own rect is the only test left.
                if (clip && !clip->contains(point)) childClip = clip;
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i)
            visit(*o.child(i), frame, o.rect() != nullptr, childClip);
    }
};

// One enabled group with interaction off, on the object or any ancestor, is enough to block it; an
// inner group cannot turn it back on. Unlike a group that lets raycasts through, it does not stop
// the object from being hit.
bool effectivelyInteractable(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* g = p->getComponent<CanvasGroup>(); g && g->enabled() && !g->interactable())
            return false;
    return true;
}

bool isUnder(const GameObject* o, const GameObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// A disabled component does not end the climb; an enabled one higher up can still be found.
template <class T>
T* nearest(GameObject* o) {
    for (; o; o = o->parent())
        if (T* t = o->getComponent<T>(); t && t->enabled()) return t;
    return nullptr;
}

void arrangeTree(GameObject& o) {
    if (o.destroyed() || !o.activeSelf()) return;
    // Children go first, so a layout runs after the layouts nested in it.
    for (std::size_t i = 0; i < o.childCount(); ++i)
        arrangeTree(*o.child(i));
    if (auto* layout = o.getComponent<LayoutGroup>(); layout && layout->enabled())
        layout->arrange();
}

}  // namespace

void UiSystem::arrangeLayouts() {
    Scene& active = engine_.activeScene();
    for (std::size_t i = 0; i < active.rootCount(); ++i)
        arrangeTree(*active.root(i));
    Scene& kept = engine_.keptObjects();
    for (std::size_t i = 0; i < kept.rootCount(); ++i)
        arrangeTree(*kept.root(i));
}

GameObject* UiSystem::hitTest(Vec2 point) {
    // Rects may have changed since the last layout, and the search reads them as they stand.
    arrangeLayouts();
    HitSearch search{point};
    // Kept objects draw over the open scene (overlays), so they are searched last.
    for (Scene* s : {&engine_.activeScene(), &engine_.keptObjects()})
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            search.visit(*s->root(i), UiFrame::screen(), false, nullptr);
    return search.hit;
}

void UiSystem::setFocused(InputField* field) {
    if (focused_ == field) return;
    InputField* old = focused_;
    // Replaced before the old field is blurred, so that code run by blur() already finds the new
    // field here.
    focused_ = field;
    if (old && old->focused()) old->blur();
}

void UiSystem::forget(const GameObject& object) {
    // isUnder() counts the object itself and climbs the parent links, so this must be called while
    // those links are still intact.
    if (pressedButton_ && isUnder(&pressedButton_->gameObject(), object)) pressedButton_ = nullptr;
    if (pressedObject_ && isUnder(pressedObject_, object)) pressedObject_ = nullptr;
    if (dragView_ && isUnder(&dragView_->gameObject(), object)) dragView_ = nullptr;
    if (focused_ && isUnder(&focused_->gameObject(), object)) focused_ = nullptr;
}

void UiSystem::dispatch(const Input& input) {
    const InputState& s = input.state();
    // A press and release within one frame run both steps in this order and still make a click.
    // Keys come last, after the press has settled the focus.
    if (s.pointerPressed) pressBegin(s.pointer);
    if (s.pointerDown && !s.pointerPressed) pressMove(s.pointer);
    if (s.pointerReleased) pressEnd(s.pointer);
    if (s.wheel != 0) wheel(s.pointer, s.wheel);
    keys(input);
}

void UiSystem::pressBegin(Vec2 point) {
    // A press can begin while an earlier button is still armed; it must not stay drawn as pressed.
    if (pressedButton_) Button::Access::setPressed(*pressedButton_, false);
    pressedButton_ = nullptr;
    dragView_ = nullptr;
    dragging_ = false;
    pressStart_ = point;
    pressedObject_ = hitTest(point);
    GameObject* hit = pressedObject_;

    InputField* field = hit ? nearest<InputField>(hit) : nullptr;
    if (field && field->interactable() && effectivelyInteractable(field->gameObject())) {
        field->focus();
    } else if (focused_) {
        focused_->blur();
    }
    if (!hit) return;
    if (Button* b = nearest<Button>(hit); b && b->interactable() && b->isActiveAndEnabled() &&
                                          effectivelyInteractable(b->gameObject())) {
        pressedButton_ = b;
        Button::Access::setPressed(*b, true);
    }
    // The button and the scroll view around it may both be armed; pressMove() decides between them
    // by distance.
    if (ScrollView* v = nearest<ScrollView>(hit); v && v->isActiveAndEnabled()) {
        dragView_ = v;
        scrollAtPress_ = v->scroll();
    }
}

void UiSystem::pressMove(Vec2 point) {
    if (!dragView_) return;
    // Measured from the press, not from the last move. With a press at y 300 and scroll 50, moving
    // to y 270 gives dy -30, which passes the threshold of 20 and sets the scroll to 80. A move of
    // exactly 20 is not yet a drag.
    float dy = point.y - pressStart_.y;
    if (!dragging_ && std::fabs(dy) > kDragThreshold) {
        dragging_ = true;
        if (pressedButton_) Button::Access::setPressed(*pressedButton_, false);
        pressedButton_ = nullptr;
    }
    if (dragging_) dragView_->setScroll(scrollAtPress_ - dy);
}

void UiSystem::pressEnd(Vec2 point) {
    // Applies the release position first, so a last jump past the threshold counts as a drag and
    // cancels the click.
    if (dragView_ && !dragging_) pressMove(point);
    Button* button = pressedButton_;
    pressedButton_ = nullptr;
    dragView_ = nullptr;
    dragging_ = false;
    if (!button) return;
    Button::Access::setPressed(*button, false);
    GameObject* hit = hitTest(point);
    // The release must land on the button or something inside it; sliding off before letting go
    // cancels the click.
    if (hit && isUnder(hit, button->gameObject()) && effectivelyInteractable(button->gameObject()))
        button->click();
}

void UiSystem::wheel(Vec2 point, float steps) {
    GameObject* hit = hitTest(point);
    ScrollView* v = hit ? nearest<ScrollView>(hit) : nullptr;
    // Positive steps lower the scroll: from 100, one step with a wheelStep() of 40 leads to 60.
    if (v && v->isActiveAndEnabled()) v->setScroll(v->scroll() - steps * v->wheelStep());
}

void UiSystem::keys(const Input& input) {
    const InputState& s = input.state();
    if (focused_) {
        if (!s.textInput.empty()) focused_->typeText(s.textInput);
        for (Key k : s.keysPressed) {
            // Handling an earlier key may have dropped the focus.
            if (!focused_) break;
            if (k == Key::Backspace) focused_->backspace();
            if (k == Key::Enter) focused_->submit();
        }
        // Keys typed into a field do not also press mapped buttons (Back still works).
        if (focused_ && !s.backPressed) return;
    }
    std::vector<Key> pressed = s.keysPressed;
    // Back can be reported without being in the key list; it is added only then, so one press is
    // not handled twice.
    if (s.backPressed && !input.keyPressed(Key::Back)) pressed.push_back(Key::Back);
    if (pressed.empty()) return;
    const auto mappings = engine_.activeScene().keyMappings();
    for (Key k : pressed) {
        for (const auto& [key, name] : mappings) {
            // While a field has focus, Back alone gets through to the mappings.
            if (key != k || (focused_ && k != Key::Back)) continue;
            GameObject* o = engine_.find(name);
            Button* b = o ? o->getComponent<Button>() : nullptr;
            if (b && b->isActiveAndEnabled() && effectivelyInteractable(*o)) b->click();
        }
    }
}

}  // namespace engine
