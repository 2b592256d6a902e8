// Building the frame's draw list: world sprites through the camera, then the UI in hierarchy
// order (later siblings on top), transparency groups multiplying alpha, scroll views clipping.
#include <algorithm>
#include <cmath>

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

struct WorldSprite {
    int order;
    std::size_t sequence;
    DrawSprite sprite;
};

void collectSprites(GameObject& o, const Camera* camera, std::vector<WorldSprite>& out) {
    if (o.destroyed() || !o.activeSelf() || o.rect()) return;
    if (auto* r = o.getComponent<SpriteRenderer>(); r && r->enabled() && !r->sprite().empty()) {
        Vec3 p = o.worldPosition();
        Vec2 scale = o.worldScale();
        float ppu = camera ? camera->pixelsPerUnit() : kReferenceHeight / 10;
        Vec2 centre = camera
                          ? camera->worldToScreen({p.x, p.y})
                          : Vec2{kReferenceWidth / 2 + p.x * ppu, kReferenceHeight / 2 - p.y * ppu};
        float w = r->size().x * std::fabs(scale.x) * ppu;
        float h = r->size().y * std::fabs(scale.y) * ppu;
        Vec2 pivot{r->pivot().x, 1 - r->pivot().y};
        DrawSprite s;
        s.sprite = r->sprite();
        s.dest = {centre.x - w * pivot.x, centre.y - h * pivot.y, w, h};
        s.pivot = pivot;
        s.rotation = -o.worldRotation();
        s.tint = r->color();
        s.flipX = r->flipX() != (scale.x < 0);
        s.flipY = r->flipY() != (scale.y < 0);
        out.push_back({r->order(), out.size(), std::move(s)});
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
        collectSprites(*o.child(i), camera, out);
}

class UiPainter {
public:
    UiPainter(DrawList& list, const TextMetrics& metrics) : list_(list), metrics_(metrics) {}

    void paint(GameObject& o, const UiFrame& parentFrame, bool insideUi, float alpha) {
        if (o.destroyed() || !o.activeSelf()) return;
        if (auto* group = o.getComponent<CanvasGroup>(); group && group->enabled())
            alpha *= group->alpha();
        UiFrame frame = parentFrame;
        bool clipped = false;
        if (o.rect()) {
            frame =
                UiFrame::child(insideUi ? parentFrame : UiFrame::screen(), *o.rect(), o.scale());
            if (alpha > 0) drawOwn(o, frame.screenRect(), alpha);
            if (auto* view = o.getComponent<ScrollView>(); view && view->enabled()) {
                list_.commands.emplace_back(PushClip{frame.screenRect()});
                clipped = true;
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i)
            paint(*o.child(i), frame, o.rect() != nullptr, alpha);
        if (clipped) list_.commands.emplace_back(PopClip{});
    }

private:
    void drawOwn(GameObject& o, RectF r, float alpha) {
        Color buttonTint{1, 1, 1, 1};
        if (auto* b = o.getComponent<Button>(); b && b->enabled()) buttonTint = b->tint();
        if (auto* img = o.getComponent<Image>(); img && img->enabled()) {
            Color c = img->color() * buttonTint;
            c.a *= alpha;
            RectF dest = r;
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
        if (auto* t = o.getComponent<Text>(); t && t->enabled() && !t->text().empty()) {
            Color c = t->color();
            c.a *= alpha;
            list_.commands.emplace_back(DrawText{t->text(), t->fontSize(), t->bold(), r, c,
                                                 t->hAlign(), t->vAlign(), t->wrap()});
        }
        if (auto* f = o.getComponent<InputField>(); f && f->enabled()) drawField(*f, r, alpha);
    }

    void drawField(const InputField& f, RectF r, float alpha) {
        constexpr float kPadding = 16;
        RectF box{r.x + kPadding, r.y, std::max(0.0f, r.w - 2 * kPadding), r.h};
        bool empty = f.text().empty();
        std::string shown = empty ? f.placeholder() : f.shownText();
        Color c = empty ? f.placeholderColor() : f.textColor();
        c.a *= alpha;
        if (!shown.empty())
            list_.commands.emplace_back(
                DrawText{shown, f.fontSize(), false, box, c, HAlign::Left, VAlign::Middle, false});
        if (f.caretVisible()) {
            float x = box.x + (empty ? 0 : metrics_.lineWidth(f.shownText(), f.fontSize(), false));
            Color caret = f.textColor();
            caret.a *= alpha;
            float h = f.fontSize() * 1.1f;
            list_.commands.emplace_back(DrawRect{{x + 2, r.y + (r.h - h) / 2, 3, h}, caret, 0});
        }
    }

    DrawList& list_;
    const TextMetrics& metrics_;
};

}  // namespace

DrawList Engine::buildDrawList() {
    DrawList list;
    ui_->arrangeLayouts();
    Camera* camera = nullptr;
    forEachComponent(false, [&](Component& c) {
        if (camera) return;
        if (auto* cam = dynamic_cast<Camera*>(&c); cam && cam->isActiveAndEnabled()) camera = cam;
    });
    if (camera) list.clear = camera->background();

    std::vector<WorldSprite> sprites;
    Scene& active = activeScene();
    for (Scene* s : {&active, kept_.get()})
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            collectSprites(*s->root(i), camera, sprites);
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const WorldSprite& a, const WorldSprite& b) { return a.order < b.order; });
    for (auto& s : sprites)
        list.commands.emplace_back(std::move(s.sprite));

    UiPainter painter(list, backend_->textMetrics());
    for (Scene* s : {&active, kept_.get()})
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            painter.paint(*s->root(i), UiFrame::screen(), false, 1);
    return list;
}

}  // namespace engine
