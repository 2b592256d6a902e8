/*
 * Walks the object tree of the open scene in drawing order and gathers faults in its texts,
 * pictures, animations and press areas as lines of text. One Walk serves a whole check: visit()
 * reports what a single object shows wrong, and records drawn texts and press areas under a shared
 * running number. The pair checks run after the walk, since a text may be covered by something
 * visited later, and they ask topmostAt() which object a press at a point would reach. Two further
 * checks need no walk: one filters captured log lines, the other reads the JSON content files.
 */
#include "layout_lint.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/animation_set.h"
#include "engine/animator.h"
#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "engine/sdl/font_cache.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"
#include "engine/ui_frame.h"
#include "engine/ui_system.h"

namespace lint {

namespace {

using engine::GameObject;
using engine::RectF;

// What a finding may be off by before it counts: anti-aliasing, rounding to whole pixels.
constexpr float kSlack = 3;
// Overlaps thinner than this are shared edges, not places a finger could land on both.
constexpr float kOverlap = 6;
// The renderer's glyph boxes are taller than the ink: the top fifth of a line (above capital
// letters) and its bottom fifth (below the baseline, where only descenders reach) may leave a
// box without anything showing there.
constexpr float kBlankLineShare = 0.2f;

// The first clip handed to visit(), in the same reference units as the rects that UiFrame yields.
const RectF kScreen{0, 0, engine::kReferenceWidth, engine::kReferenceHeight};

// Rects that miss each other give a side of 0, never a negative one: spans 0..10 and 20..30 have
// x0 = 20 and x1 = 10, so w = 0.
RectF intersect(const RectF& a, const RectF& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// One flat side is enough, because intersect() clamps each axis by itself: two rects side by side
// still share a positive height.
bool empty(const RectF& r) {
    return r.w <= 0 || r.h <= 0;
}

// How far `inner` reaches out of `outer`, the largest of its four sides.
float overhang(const RectF& inner, const RectF& outer) {
    // The result is negative when there is room on every side, so callers compare it with a slack.
    // With equal y and h, x 5 and w 100 in an outer x 0 and w 100 gives max(-5, 5, 0, 0) = 5.
    return std::max({outer.x - inner.x, (inner.x + inner.w) - (outer.x + outer.w),
                     outer.y - inner.y, (inner.y + inner.h) - (outer.y + outer.h)});
}

// The four values are rounded separately, so x plus width in a message may differ by one from the
// true edge.
std::string describe(const RectF& r) {
    std::ostringstream s;
    s << "(" << std::lround(r.x) << ", " << std::lround(r.y) << ", " << std::lround(r.w) << " x "
      << std::lround(r.h) << ")";
    return s.str();
}

// Climbs from the object to its root and puts each parent's name in front, so the root comes
// first.
std::string pathOf(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* p = o.parent(); p; p = p->parent())
        path = p->name() + "/" + path;
    return path;
}

// An object counts as being under itself, and a null `o` gives false. The pair checks rely on the
// first: a press may reach a button itself or a part inside it.
bool isUnder(const GameObject* o, const GameObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// Goes on past disabled and destroyed components, so a disabled first one does not hide an enabled
// second one of the same type. The dynamic_cast also accepts classes derived from T.
template <class T>
T* enabledComponent(const GameObject& o) {
    for (std::size_t i = 0; i < o.componentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(o.component(i)); c && c->enabled() && !c->destroyed())
            return c;
    return nullptr;
}

// Sprite names carry neither the art folder nor an extension, and either of the two formats is
// enough.
bool artExists(const engine::ContentPaths& content, const std::string& sprite) {
    return content.find("art/" + sprite + ".svg") || content.find("art/" + sprite + ".png");
}

bool animationExists(const engine::ContentPaths& content, const std::string& name) {
    return content.find("animations/" + name + ".json").has_value();
}

}  // namespace

// Text extents exactly as the SDL renderer lays them out: its fonts, its wrapping, its
// alignment in the box.
class TextMeasure : public engine::TextMetrics {
public:
    // Both stay 0 when there is no font or the wrapped rendering fails.
    struct Extent {
        float w = 0, h = 0;
    };
    // The drawn size of `text` at `fontSize` (already scaled), wrapped at `wrapWidth` when
    // it is above 0.
    Extent measure(const std::string& text, float fontSize, bool bold, int wrapWidth) const {
        TTF_Font* font = fonts_.font(engine::sdl::FontCache::clampPixelSize(fontSize), bold);
        if (!font) return {};
        // A line break alone also takes the wrapped path, since TTF_SizeUTF8 measures its input as
        // a single line. A wrap width of 0 then breaks at newlines only.
        const bool multiline = wrapWidth > 0 || text.find('\n') != std::string::npos;
        if (!multiline) {
            int w = 0, h = 0;
            TTF_SizeUTF8(font, text.c_str(), &w, &h);
            return {static_cast<float>(w), static_cast<float>(h)};
        }
        // The wrapped block is really rendered just to learn its size, so the colour does not
        // matter.
        SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
            font, text.c_str(), SDL_Color{0, 0, 0, 255}, static_cast<Uint32>(wrapWidth));
        if (!surface) return {};
        Extent e{static_cast<float>(surface->w), static_cast<float>(surface->h)};
        // The size has been copied into `e` by now; without this every wrapped measurement would
        // leak a surface.
        SDL_FreeSurface(surface);
        return e;
    }
    float lineWidth(const std::string& text, float fontSize, bool bold) const override {
        return fonts_.lineWidth(text, fontSize, bold);
    }

private:
    // Shared by measure() and lineWidth(), so the width that decides on shrinking and the final
    // extent come from the same fonts.
    engine::sdl::FontCache fonts_;
};

LayoutLint::LayoutLint(engine::ContentPaths content)
    : content_(std::move(content)), measure_(std::make_unique<TextMeasure>()) {}

// Defined here because the header only declares TextMeasure, and unique_ptr needs the complete
// type to delete it.
LayoutLint::~LayoutLint() = default;

namespace {

// Points into the live scene, so a record is good only while no frame runs and nothing is
// destroyed.
struct Interactive {
    GameObject* object;
    RectF hit;          // where a press reaches it: its rect within the scroll views it sits in
    std::size_t order;  // drawing order: later ones are drawn over earlier ones
};

// `text` is the quoted and shortened form for messages, and `ink` is already cut to the clip.
struct DrawnText {
    GameObject* object;
    std::string text;
    RectF ink;
    std::size_t order;
};

// Holds the state of a single check. The same Walk must visit both scenes, or their drawing
// numbers could not be compared.
struct Walk {
    engine::Harness& game;
    const engine::ContentPaths& content;
    const TextMeasure& measure;
    std::string prefix;
    std::vector<std::string> findings;
    std::vector<Interactive> interactive;
    std::vector<DrawnText> texts;
    // Raised once for each active object with a rect, parents before their children: a panel gets
    // 1, its label 2, the next button 3.
    std::size_t order = 0;

    void report(const GameObject& o, const std::string& what) {
        findings.push_back(prefix + pathOf(o) + ": " + what);
    }

    // Alpha, clip and interactable are inherited downwards: a change made here reaches the
    // object's own subtree and leaves its siblings alone. `insideUi` tells whether the direct
    // parent has a rect.
    void visit(GameObject& o, const engine::UiFrame& parentFrame, bool insideUi, float alpha,
               const RectF& clip, bool interactable) {
        // Looking at the object's own flag is enough, since returning here leaves out its whole
        // subtree.
        if (o.destroyed() || !o.activeSelf()) return;
        // Nested groups multiply, so 0.5 inside 0.5 shows at 0.25. Once a group has turned
        // interactable off, no group further down can turn it on again.
        if (auto* group = enabledComponent<engine::CanvasGroup>(o)) {
            alpha *= group->alpha();
            interactable = interactable && group->interactable();
        }
        // Done before any look at alpha or rect, so a faded-out object or one outside the UI still
        // has its names checked.
        checkPictures(o);
        checkAnimator(o);
        engine::UiFrame frame = parentFrame;
        RectF childClip = clip;
        if (o.rect()) {
            frame = engine::UiFrame::child(insideUi ? parentFrame : engine::UiFrame::screen(),
                                           *o.rect(), o.scale());
            const RectF r = frame.screenRect();
            // Counted before the alpha test, and before the children, so an object's number is
            // lower than those of its descendants.
            ++order;
            if (alpha > 0.01f) {
                // A mirrored object has a negative factor; fabs keeps its font size positive.
                checkText(o, r, std::fabs(frame.factor.y), alpha, clip);
                checkField(o, r, std::fabs(frame.factor.y), alpha);
            }
            if (alpha > 0.01f && interactable) noteInteractive(o, r, clip);
            // Narrows the clip for descendants alone; the view's own text was judged with the
            // outer clip. Nested views add up: 0..400 around 300..700 leaves 300..400.
            if (enabledComponent<engine::ScrollView>(o)) childClip = intersect(clip, r);
        }
        // Below an object without a rect, a rect starts again from the screen frame, because
        // insideUi is then false.
        for (std::size_t i = 0; i < o.childCount(); ++i)
            visit(*o.child(i), frame, o.rect() != nullptr, alpha, childClip, interactable);
    }

    // An empty sprite name means that no picture is set, which is not a finding. check() also
    // calls this by itself for templates.
    void checkPictures(const GameObject& o) {
        if (auto* image = enabledComponent<engine::Image>(o);
            image && !image->sprite().empty() && !artExists(content, image->sprite()))
            report(o, "picture \"" + image->sprite() + "\" is not there");
        if (auto* sprite = enabledComponent<engine::SpriteRenderer>(o);
            sprite && !sprite->sprite().empty() && !artExists(content, sprite->sprite()))
            report(o, "picture \"" + sprite->sprite() + "\" is not there");
    }

    // Goes through every state of the set, not just the one playing, so a missing part shows up
    // without the scene having to reach that state.
    void checkAnimator(GameObject& o) {
        auto* animator = enabledComponent<engine::Animator>(o);
        if (!animator || !animator->animationSet()) return;
        const engine::AnimationSet& set = *animator->animationSet();
        // Keeps a message from being repeated for one object: a missing picture used by ten keys
        // of one state is told once.
        std::set<std::string> told;
        auto tell = [&](const std::string& what) {
            if (told.insert(what).second) report(o, "animation set \"" + set.name + "\": " + what);
        };
        for (const auto& [name, state] : set.states) {
            for (const engine::Track& track : state.tracks) {
                // Targets are looked up from the object that carries the animator; an empty target
                // needs no lookup.
                if (!track.target.empty() && !o.findChild(track.target))
                    tell("state \"" + name + "\" moves \"" + track.target +
                         "\", which is not there");
                for (const engine::Keyframe& key : track.keys)
                    if (track.property == engine::TrackProperty::Sprite && !key.sprite.empty() &&
                        !artExists(content, key.sprite))
                        tell("state \"" + name + "\" shows picture \"" + key.sprite +
                             "\", which is not there");
            }
            // Only the receiving object is checked, not whether it knows the operation.
            for (const engine::TimelineEvent& event : state.events)
                if (!event.target.empty() && !o.findChild(event.target))
                    tell("state \"" + name + "\" calls \"" + event.operation + "\" on \"" +
                         event.target + "\", which is not there");
        }
    }

    // Where the renderer puts a text of this size in `box`, less the blank parts of its lines.
    RectF inkOf(const std::string& text, float size, bool bold, bool wrap, engine::HAlign h,
                engine::VAlign v, const RectF& box) {
        // At least 1, because measure() takes 0 as "no wrapping": a box 0.6 wide floors to 0 and
        // becomes 1.
        const int wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(box.w))) : 0;
        const TextMeasure::Extent e = measure.measure(text, size, bold, wrapWidth);
        // Left and Top need no step of their own. For a box at x 10, 100 wide, a text 140 wide
        // starts at -10 when centred and at -30 when right-aligned.
        float x = box.x, y = box.y;
        if (h == engine::HAlign::Center) x += (box.w - e.w) / 2;
        if (h == engine::HAlign::Right) x += box.w - e.w;
        if (v == engine::VAlign::Middle) y += (box.h - e.h) / 2;
        if (v == engine::VAlign::Bottom) y += box.h - e.h;
        // Taken off once at the top and once at the bottom of the whole block, however many lines
        // it has. At size 30 that is 6 each, so a block 36 high keeps 24.
        const float blank = kBlankLineShare * size;
        return {x, y + blank, e.w, std::max(0.0f, e.h - 2 * blank)};
    }

    // Compares the whole ink with the box, clipped or not, but records for checkCoveredTexts()
    // just the part within the clip.
    void checkInk(const GameObject& o, const std::string& text, const RectF& ink, const RectF& box,
                  const RectF& clip) {
        const std::string quoted =
            "\"" + text.substr(0, 40) + (text.size() > 40 ? "..." : "") + "\"";
        if (overhang(ink, box) > kSlack)
            report(o, "text " + quoted + " is drawn at " + describe(ink) + ", out of its box " +
                          describe(box));
        const RectF seen = intersect(ink, clip);
        if (!empty(seen) && overhang(seen, kScreen) > kSlack)
            report(o, "text " + quoted + " leaves the screen at " + describe(seen));
        // A text scrolled fully out of its view leaves no record, so nothing can be found to cover
        // it.
        if (!empty(seen)) texts.push_back({const_cast<GameObject*>(&o), quoted, seen, order});
    }

    void checkText(const GameObject& o, const RectF& box, float scale, float alpha,
                   const RectF& clip) {
        auto* t = enabledComponent<engine::Text>(o);
        // The text's own alpha counts together with that of its groups: 0.1 in a group at 0.05
        // gives 0.005 and is skipped.
        if (!t || t->text().empty() || t->color().a * alpha <= 0.01f) return;
        float size = t->fontSize() * scale;
        // As the game draws it: a one-line text too wide for a shrinking box gets smaller.
        if (t->shrinkToFit() && !t->wrap() && size > 0) {
            const float width = measure.lineWidth(t->text(), size, t->bold());
            if (width > box.w) size = std::floor(size * box.w / width);
        }
        // Also ends the case of a box without width, where shrinking has brought the size down to
        // 0.
        if (size < 1) return;
        checkInk(o, t->text(),
                 inkOf(t->text(), size, t->bold(), t->wrap(), t->hAlign(), t->vAlign(), box), box,
                 clip);
    }

    void checkField(const GameObject& o, const RectF& r, float scale, float alpha) {
        auto* f = enabledComponent<engine::InputField>(o);
        if (!f || alpha <= 0.01f) return;
        // Scales with the field and comes off both sides: at scale 1 a field 300 wide leaves 268
        // for its text.
        const float padding = 16 * scale;
        const RectF box{r.x + padding, r.y, std::max(0.0f, r.w - 2 * padding), r.h};
        const float size = f->fontSize() * scale;
        // Typed text is first cut by the field to what it shows at this width, while a placeholder
        // is measured whole, so a long one can be reported.
        const std::string shown =
            f->text().empty() ? f->placeholder() : f->visibleText(measure, size, box.w);
        if (shown.empty()) return;
        checkInk(
            o, shown,
            inkOf(shown, size, false, false, engine::HAlign::Left, engine::VAlign::Middle, box),
            box, kScreen);
    }

    void noteInteractive(GameObject& o, const RectF& r, const RectF& clip) {
        auto* button = enabledComponent<engine::Button>(o);
        auto* field = enabledComponent<engine::InputField>(o);
        // A button counts when a press on it does something: a handler of its own, or a
        // component of the game beside it that acts on presses (the back button).
        bool wired = button && !button->onClick().empty();
        // A component that is not one of the engine's own makes the button count, even when it is
        // disabled. A button with neither handler nor such a component is not recorded, though it
        // still catches presses in topmostAt().
        for (std::size_t i = 0; button && !wired && i < o.componentCount(); ++i)
            wired = o.component(i)->builtIn() == engine::BuiltIn::None;
        const bool takesPresses =
            (button && button->interactable() && wired) || (field && field->interactable());
        if (!takesPresses) return;
        // A row at 0..100 in a view that starts at 60 keeps 60..100, and the pair checks see just
        // that part.
        const RectF hit = intersect(r, clip);
        if (empty(hit)) return;  // scrolled away
        if (overhang(hit, kScreen) > kSlack)
            report(o, "can be pressed at " + describe(hit) + ", partly off the screen");
        // The number is the one this object's own text got, so checkCoveredTexts() does not take a
        // button to cover the text on itself.
        interactive.push_back({&o, hit, order});
    }

    // The object a press at `p` reaches, as the engine's hit test finds it, with the subtree
    // of `skip` taken away.
    GameObject* topmostAt(engine::Vec2 p, const GameObject* skip) {
        // Overwritten by each later match, so the whole tree is walked and the last one drawn
        // wins.
        GameObject* hit = nullptr;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(GameObject&, const engine::UiFrame&, bool, const RectF*)> visit =
            [&](GameObject& o, const engine::UiFrame& parentFrame, bool insideUi,
                const RectF* clip) {
                // A null `skip` matches no object, so nothing is taken away.
                if (&o == skip || o.destroyed() || !o.activeSelf()) return;
                // Only blocksRaycasts lets presses through. A group that is merely not
                // interactable still catches them and shields what lies below.
                if (auto* g = enabledComponent<engine::CanvasGroup>(o); g && !g->blocksRaycasts())
                    return;
                engine::UiFrame frame = parentFrame;
                RectF own;
                const RectF* childClip = clip;
                if (o.rect()) {
                    frame = engine::UiFrame::child(
                        insideUi ? parentFrame : engine::UiFrame::screen(), *o.rect(), o.scale());
                    const RectF r = frame.screenRect();
                    // A null clip means there is no scroll view above. A child that also catches
                    // the press replaces its parent here, which is why callers compare with
                    // isUnder() and not by equality.
                    if ((!clip || clip->contains(p)) && r.contains(p) && catchesPresses(o))
                        hit = &o;
                    // For a single point there is no need to intersect: if the outer clip already
                    // misses it, that clip is passed on and keeps failing, otherwise this view's
                    // rect decides. `own` lives in this call, which outlasts the visits to the
                    // children.
                    if (enabledComponent<engine::ScrollView>(o)) {
                        own = r;
                        childClip = clip && !clip->contains(p) ? clip : &own;
                    }
                }
                for (std::size_t i = 0; i < o.childCount(); ++i)
                    visit(*o.child(i), frame, o.rect() != nullptr, childClip);
            };
        engine::Engine& e = game.engine();
        // Kept objects come second and so win over the scene. check() walks in the same order, and
        // the two must agree.
        for (engine::Scene* scene : {&e.activeScene(), &e.keptObjects()})
            for (std::size_t i = 0; i < scene->rootCount(); ++i)
                visit(*scene->root(i), engine::UiFrame::screen(), false, nullptr);
        return hit;
    }

    // Wider than what noteInteractive() records: a plain image with raycastTarget set takes the
    // press as well, as a popup's dim does.
    static bool catchesPresses(const GameObject& o) {
        auto* image = enabledComponent<engine::Image>(o);
        auto* text = enabledComponent<engine::Text>(o);
        return (image && image->raycastTarget()) || (text && text->raycastTarget()) ||
               enabledComponent<engine::Button>(o) || enabledComponent<engine::InputField>(o) ||
               enabledComponent<engine::ScrollView>(o);
    }

    // A text that a button or field drawn after it covers in part cannot be read there (a
    // button's own label, drawn inside it, is its own).
    void checkCoveredTexts() {
        for (const DrawnText& t : texts) {
            for (const Interactive& i : interactive) {
                // Only what is drawn later can cover the text; equal numbers mean the same object.
                if (i.order <= t.order || isUnder(t.object, *i.object)) continue;
                const RectF both = intersect(t.ink, i.hit);
                if (both.w < kSlack || both.h < kSlack) continue;
                // Without the button, what a press there meets is the text's own background
                // (or nothing): the text would be seen there. Anything else, such as a popup's
                // dim, covers the text already, which is no fault.
                const engine::Vec2 p{both.x + both.w / 2, both.y + both.h / 2};
                // One point, the middle of the shared part, stands for all of it: a part at (100,
                // 50) of 40 x 20 is tried at (120, 60).
                GameObject* top = topmostAt(p, nullptr);
                // Something else on top takes the press, so this button is not what hides the text
                // there.
                if (!top || !isUnder(top, *i.object)) continue;
                GameObject* beneath = topmostAt(p, i.object);
                if (beneath && !isUnder(t.object, *beneath)) continue;
                report(*t.object, "text " + t.text + " hides behind " + pathOf(*i.object) + " at " +
                                      describe(both));
            }
        }
    }

    void checkOverlaps() {
        for (std::size_t i = 0; i < interactive.size(); ++i) {
            // Starting at i + 1 takes each pair once and never an object with itself.
            for (std::size_t j = i + 1; j < interactive.size(); ++j) {
                const Interactive& a = interactive[i];
                const Interactive& b = interactive[j];
                const RectF both = intersect(a.hit, b.hit);
                // Both sides must be thick enough: a strip of 200 x 5 is passed over, a patch of 6
                // x 6 is not.
                if (both.w < kOverlap || both.h < kOverlap) continue;
                // In the shared part a press reaches the one on top; it is a fault when the other
                // lies right beneath it there (and not behind a popup's dim, say), so that a
                // finger meant for the one below gets the one above.
                const engine::Vec2 p{both.x + both.w / 2, both.y + both.h / 2};
                GameObject* top = topmostAt(p, nullptr);
                // The topmost object may be a label inside a button, so it is traced up to the
                // button it belongs to.
                const Interactive* upper = top && isUnder(top, *a.object)   ? &a
                                           : top && isUnder(top, *b.object) ? &b
                                                                            : nullptr;
                if (!upper) continue;
                const Interactive& lower = upper == &a ? b : a;
                // When `b` sits inside `a`, the walk has recorded `a` first and it is taken as the
                // upper one. Leaving out its subtree removes `b` too, so a nested pair is not
                // reported.
                GameObject* beneath = topmostAt(p, upper->object);
                if (!beneath || !isUnder(beneath, *lower.object)) continue;
                report(*lower.object, "lies under " + pathOf(*upper->object) + " at " +
                                          describe(both) + ": a press there gets the other");
            }
        }
    }
};

}  // namespace

std::vector<std::string> LayoutLint::check(engine::Harness& game, const std::string& state) {
    engine::Engine& e = game.engine();
    // Comes first, because the walk and the hit test both work out frames from the rects as they
    // stand.
    e.ui().arrangeLayouts();
    // The fields are filled by position, so reordering the members of Walk would break this line.
    Walk walk{game, content_, *measure_, e.activeScene().name() + " [" + state + "] ", {}, {}};
    for (engine::Scene* scene : {&e.activeScene(), &e.keptObjects()}) {
        for (std::size_t i = 0; i < scene->rootCount(); ++i)
            walk.visit(*scene->root(i), engine::UiFrame::screen(), false, 1, kScreen, true);
        // Templates are never shown as they are, but their pictures are.
        for (std::size_t i = 0; i < scene->templateCount(); ++i) {
            // Unlike visit(), this does not look at active flags, so pictures on switched-off
            // parts of a template are checked too.
            std::function<void(const GameObject&)> pictures = [&](const GameObject& o) {
                walk.checkPictures(o);
                for (std::size_t c = 0; c < o.childCount(); ++c)
                    pictures(*o.child(c));
            };
            pictures(*scene->templateAt(i));
        }
    }
    // Both scenes must have been walked by now, since a pair may have one member in each.
    walk.checkOverlaps();
    walk.checkCoveredTexts();
    return walk.findings;
}

std::vector<std::string> LayoutLint::missingNamesInLog(const engine::LogCapture& log) {
    // Matched as plain pieces of the message, so rewording such a log line without changing its
    // mark here makes it pass unnoticed.
    static const char* kMarks[] = {"Scene layout:", "no animation set", "no state \"",
                                   "found no receiver", "not built from a layout"};
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
        // Info lines are left out even when they contain a mark.
        if (line.level == engine::LogLevel::Info) continue;
        for (const char* mark : kMarks)
            if (line.text.find(mark) != std::string::npos) {
                found.push_back(line.text);
                // A line with two marks is listed once.
                break;
            }
    }
    return found;
}

namespace {

// The top folders of content/art: a string value starting with one of them names a picture.
std::set<std::string> artFolders(const engine::ContentPaths& content) {
    std::set<std::string> folders;
    for (const auto& dir : content.dirs()) {
        // With the error code, a content directory that has no art folder gives an empty loop
        // instead of an exception.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "art", ec))
            if (entry.is_directory()) folders.insert(entry.path().filename().string());
    }
    return folders;
}

// Items of an array go by the array's key: {"portraits": ["a/b", "c/d"]} calls `seen` twice with
// "portraits". Members of an object go by their own key, and a bare top-level string by the key
// passed in.
void scanValues(const nlohmann::json& v, const std::string& key,
                const std::function<void(const std::string&, const std::string&)>& seen) {
    if (v.is_string()) seen(key, v.get<std::string>());
    if (v.is_array())
        for (const auto& item : v)
            scanValues(item, key, seen);
    if (v.is_object())
        for (const auto& [k, item] : v.items())
            scanValues(item, k, seen);
}

}  // namespace

std::vector<std::string> LayoutLint::checkContentFiles() const {
    std::vector<std::string> findings;
    const std::set<std::string> folders = artFolders(content_);
    // Decides by the part before the first slash: "heroes/boy" counts as a picture if art/heroes
    // is a folder, and a value without a slash never does.
    auto looksLikeArt = [&](const std::string& value) {
        const auto slash = value.find('/');
        return slash != std::string::npos && folders.count(value.substr(0, slash)) > 0;
    };
    // Keyed by the path below the content directory, so a file that exists in several directories
    // is read and reported once.
    std::set<std::filesystem::path> seenFiles;
    for (const auto& dir : content_.dirs()) {
        for (const char* folder : {"scenes", "prefabs", "animations"}) {
            std::error_code ec;
            // Not recursive: files in deeper folders are not looked at. A missing folder just
            // gives no entries.
            for (const auto& entry : std::filesystem::directory_iterator(dir / folder, ec)) {
                if (entry.path().extension() != ".json") continue;
                const auto relative = std::filesystem::path(folder) / entry.path().filename();
                if (!seenFiles.insert(relative).second) continue;
                auto text = content_.readText(relative.string());
                // The `false` makes a syntax error give a discarded value instead of throwing. A
                // file that cannot be read becomes a null document, which holds no strings.
                auto doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
                if (doc.is_discarded()) {
                    findings.push_back(relative.string() + ": not JSON");
                    continue;
                }
                // Animation sets are known by their key and pictures by the form of the value, so
                // a sprite name is found under whatever key a component stores it.
                scanValues(doc, "", [&](const std::string& key, const std::string& value) {
                    if (key == "animationSet" && !value.empty() &&
                        !animationExists(content_, value))
                        findings.push_back(relative.string() + ": animation set \"" + value +
                                           "\" is not there");
                    else if (looksLikeArt(value) && !artExists(content_, value))
                        findings.push_back(relative.string() + ": picture \"" + value +
                                           "\" is not there");
                });
            }
        }
    }
    return findings;
}

}  // namespace lint
