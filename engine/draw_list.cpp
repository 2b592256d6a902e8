// Building the frame's draw list: world sprites through the camera, then the UI in hierarchy
// order (later siblings on top), transparency groups multiplying alpha, scroll views clipping.
#include <algorithm>
#include <cmath>

#include "engine/built_in.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/internal.h"
#include "engine/rect_transform.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"
#include "engine/ui_frame.h"
#include "engine/ui_system.h"

namespace engine {

namespace {

// World sprites wait in this form because their order number cuts across the hierarchy: drawing
// can begin only after all of them are gathered and sorted.
struct WorldSprite {
    int order;
    std::size_t sequence;
    DrawSprite sprite;
};

// Walks depth first and appends parents before children. An inactive object ends the walk for its
// whole subtree, and so does one with a rect, so a sprite renderer below a UI object is not
// collected.
void collectSprites(GameObject& o, const Camera* camera, std::vector<WorldSprite>& out) {
    if (o.destroyed() || !o.activeSelf() || o.rect()) return;
    if (auto* r = builtIn<SpriteRenderer>(o, BuiltIn::SpriteRenderer);
        r && r->enabled() && !r->sprite().empty()) {
        Vec3 p = o.worldPosition();
        Vec2 scale = o.worldScale();
        // Without a camera the view is centred on the world origin and 10 units high, the same
        // scale as a camera with orthographicSize 5.
        float ppu = camera ? camera->pixelsPerUnit() : kReferenceHeight / 10;
        Vec2 centre = camera
                          ? camera->worldToScreen({p.x, p.y})
                          : Vec2{kReferenceWidth / 2 + p.x * ppu, kReferenceHeight / 2 - p.y * ppu};
        float w = r->size().x * std::fabs(scale.x) * ppu;
        float h = r->size().y * std::fabs(scale.y) * ppu;
        DrawSprite s;
        // A negative scale mirrors the sprite, so together with the flip flag two mirrorings
        // cancel out. The size above takes the absolute scale and stays non-negative.
        s.flipX = r->flipX() != (scale.x < 0);
        s.flipY = r->flipY() != (scale.y < 0);
        // A flipped sprite is mirrored about its pivot, so the pivot stays on the object.
        Vec2 pivot{s.flipX ? 1 - r->pivot().x : r->pivot().x,
                   s.flipY ? r->pivot().y : 1 - r->pivot().y};
        s.sprite = r->sprite();
        // With w = 100, centre.x = 400 and pivot.x = 0.25 the left edge is 375; flipped, the pivot
        // becomes 0.75 and the edge 325. Vertically the pivot counts from the bottom, hence the 1
        // - y for an unflipped sprite.
        s.dest = {centre.x - w * pivot.x, centre.y - h * pivot.y, w, h};
        s.pivot = pivot;
        s.rotation = -o.worldRotation();
        s.tint = r->color();
        out.push_back({r->order(), out.size(), std::move(s)});
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
        collectSprites(*o.child(i), camera, out);
}

// Below this a text is not legible and the text renderer has nothing to draw.
constexpr float kSmallestFontSize = 1;

class UiPainter {
public:
    UiPainter(DrawList& list, const TextMetrics& metrics) : list_(list), metrics_(metrics) {}

    // Emits an object's own commands before its children's, so children cover their parent. The
    // frame and alpha go down by value, so siblings do not affect each other. insideUi tells
    // whether the direct parent has a rect; without one, a rect is laid out against the full
    // screen.
    void paint(GameObject& o, const UiFrame& parentFrame, bool insideUi, float alpha) {
        if (o.destroyed() || !o.activeSelf()) return;
        Widgets w(o);
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A disabled group is absent from
        // Widgets and changes nothing.
        if (w.group) alpha *= w.group->alpha();
        UiFrame frame = parentFrame;
        bool clipped = false;
        if (o.rect()) {
            frame =
                UiFrame::child(insideUi ? parentFrame : UiFrame::screen(), *o.rect(), o.scale());
            if (alpha > 0) drawOwn(o, w, frame, alpha);
            // The clip opens after the scroll view's own image and text, so it applies to the
            // children only.
            if (w.scroll) {
                list_.commands.emplace_back(PushClip{frame.screenRect()});
                clipped = true;
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i)
            paint(*o.child(i), frame, o.rect() != nullptr, alpha);
        // Each PushClip needs this matching PopClip, or the clip would carry over to later
        // siblings. Do not add a return between the two.
        if (clipped) list_.commands.emplace_back(PopClip{});
    }

private:
    // The order within one object is image, then text, then input field, each over the one before.
    void drawOwn(GameObject& o, const Widgets& w, const UiFrame& frame, float alpha) {
        const RectF r = frame.screenRect();
        // Texts grow and shrink with their transforms as images do: a panel that pops in from
        // a small scale carries its texts along instead of showing them full-size over it.
        const float textScale = std::fabs(frame.factor.y);
        Color buttonTint{1, 1, 1, 1};
        if (w.button) buttonTint = w.button->tint();
        if (Image* img = w.image) {
            Color c = img->color() * buttonTint;
            c.a *= alpha;
            RectF dest = r;
            // The fill cuts width from the right and keeps the left edge: 200 pixels at 0.25
            // become 50.
            dest.w *= img->fillAmount();
            if (dest.w > 0 && c.a > 0) {
                if (img->sprite().empty()) {
                    list_.commands.emplace_back(DrawRect{dest, c, img->radius()});
                } else {
                    DrawSprite s;
                    s.sprite = img->sprite();
                    s.dest = dest;
                    s.tint = c;
                    s.rotation = -o.rotation();
                    s.flipX = img->flipX();
                    list_.commands.emplace_back(std::move(s));
                }
            }
        }
        if (Text* t = w.text; t && !t->text().empty()) {
            Color c = t->color();
            c.a *= alpha;
            float size = t->fontSize() * textScale;
            // Only single-line text shrinks. A size of 24 measuring 300 in a 210 wide rect gives
            // 24 * 210 / 300 = 16.8, floored to 16. The size check keeps a zero width out of the
            // division, and a result of 0 is dropped below.
            if (t->shrinkToFit() && !t->wrap() && size > 0) {
                const float width = metrics_.lineWidth(t->text(), size, t->bold());
                // Down to a whole pixel size: one rounded up would not fit again.
                if (width > r.w) size = std::floor(size * r.w / width);
            }
            if (size >= kSmallestFontSize)
                list_.commands.emplace_back(DrawText{t->text(), size, t->bold(), r, c, t->hAlign(),
                                                     t->vAlign(), t->wrap()});
        }
        if (w.field) drawField(*w.field, r, textScale, alpha);
    }

    void drawField(const InputField& f, RectF r, float scale, float alpha) {
        const float padding = 16 * scale;
        const float fontSize = f.fontSize() * scale;
        if (fontSize < kSmallestFontSize) return;
        // The padding applies left and right; a field narrower than both gets a zero width box,
        // not a negative one.
        RectF box{r.x + padding, r.y, std::max(0.0f, r.w - 2 * padding), r.h};
        bool empty = f.text().empty();
        // A text longer than its field shows its end, with the caret.
        std::string shown = empty ? f.placeholder() : f.visibleText(metrics_, fontSize, box.w);
        Color c = empty ? f.placeholderColor() : f.textColor();
        c.a *= alpha;
        if (!shown.empty())
            list_.commands.emplace_back(
                DrawText{shown, fontSize, false, box, c, HAlign::Left, VAlign::Middle, false});
        if (f.caretVisible()) {
            // In an empty field the caret stands at the start of the placeholder, otherwise after
            // the last visible character. At font size 20 it is 22 high, so in a 40 high field it
            // starts 9 below the top.
            float x = box.x + (empty ? 0 : metrics_.lineWidth(shown, fontSize, false));
            Color caret = f.textColor();
            caret.a *= alpha;
            float h = fontSize * 1.1f;
            list_.commands.emplace_back(DrawRect{{x + 2, r.y + (r.h - h) / 2, 3, h}, caret, 0});
        }
    }

    DrawList& list_;
    const TextMetrics& metrics_;
};

}  // namespace

// Layouts must be arranged before painting, which reads the resulting rects. Commands are drawn in
// list order, so world sprites come first and UI always covers them.
DrawList Engine::buildDrawList() {
    DrawList list;
    ui_->arrangeLayouts();
    Camera* camera = nullptr;
    // The first active camera in registration order wins. With none, the list keeps its default
    // clear colour and sprites use the fallback view.
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled()) {
            camera = c;
            break;
        }
    if (camera) list.clear = camera->background();

    std::vector<WorldSprite> sprites;
    Scene& active = activeScene();
    for (Scene* s : {&active, kept_.get()})
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            collectSprites(*s->root(i), camera, sprites);
    // Stability matters: sprites of equal order keep the order of collection, which is hierarchy
    // order with the active scene before the kept objects.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const WorldSprite& a, const WorldSprite& b) { return a.order < b.order; });
    for (auto& s : sprites)
        list.commands.emplace_back(std::move(s.sprite));

    UiPainter painter(list, backend_->textMetrics());
    // Kept objects are painted last, so their UI lies over that of the active scene.
    for (Scene* s : {&active, kept_.get()})
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            painter.paint(*s->root(i), UiFrame::screen(), false, 1);
    return list;
}

}  // namespace engine
