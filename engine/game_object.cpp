/*
 * Implements a tree of objects in which each parent owns its children and only a root stores a
 * scene pointer. Scene, activity and world transform are not cached: they are worked out by
 * walking up the parents on each call. Switching an object on or off and moving it to another
 * parent both compare activity before and after, and wake or disable the subtree only when that
 * changed. Creating, renaming and reparenting also raise the engine's hierarchy version, so that
 * remembered path look-ups are redone.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/internal.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"

namespace engine {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Empty parts are dropped, so "/Panel//Title/" gives Panel and Title. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

GameObject* directChild(const GameObject& parent, std::string_view name) {
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        GameObject* c = parent.child(i);
        if (!c->destroyed() && c->name() == name) return c;
    }
    return nullptr;
}

// Follows `parts[from..]` through direct children.
GameObject* followChain(GameObject* start, const std::vector<std::string_view>& parts,
                        std::size_t from) {
    GameObject* at = start;
    for (std::size_t i = from; at && i < parts.size(); ++i)
        at = directChild(*at, parts[i]);
    return at;
}

}  // namespace

// Depth-first search for an object named parts[0] from which the rest of the path follows as
// direct children. Shared with Scene::find.
GameObject* findPathBelow(const GameObject& parent, const std::vector<std::string_view>& parts) {
    // `parts` must not be empty, since parts[0] is read for each live child. A child whose name
    // matches but whose chain breaks off is still searched below, so a deeper match is not lost.
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        GameObject* c = parent.child(i);
        if (c->destroyed()) continue;
        if (c->name() == parts[0])
            if (GameObject* hit = followChain(c, parts, 1)) return hit;
        if (GameObject* deeper = findPathBelow(*c, parts)) return deeper;
    }
    return nullptr;
}

std::vector<std::string_view> splitObjectPath(std::string_view path) {
    return splitPath(path);
}

bool GameObject::Access::live(const GameObject& o) {
    if (o.destroyed_) return false;
    Scene* s = o.scene();
    return s && s->live();
}

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)) {
    engine.noteHierarchyChange();
}

// Defined here because the unique_ptr members need Component and RectTransform to be complete
// types in order to delete them.
GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
    name_ = std::move(name);
    engine_->noteHierarchyChange();
}

Scene* GameObject::scene() const {
    const GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    // Only the root's pointer counts; setParent clears scene_ on an object that becomes a child.
    return o->scene_;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_ || o->destroyed_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    // Must be read before the flag changes. Switching on a child of an inactive parent gives false
    // before and after, so nothing wakes until the parent is switched on.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    activationChanged(was);
}

void GameObject::activationChanged(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive || !Access::live(*this)) return;
    if (now)
        Scenes::wakeTree(*this);
    else
        Scenes::disableTree(*this);
}

void GameObject::destroy() {
    engine_->destroy(*this);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

GameObject* GameObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

GameObject* GameObject::findChild(std::string_view path) const {
    auto parts = splitPath(path);
    if (parts.empty()) return nullptr;
    // If the first direct child called "Panel" has no "Title", "Panel/Title" can still be found
    // under a second "Panel" or at a greater depth by the search below.
    if (GameObject* direct = followChain(directChild(*this, parts[0]), parts, 1)) return direct;
    return findPathBelow(*this, parts);
}

void GameObject::setParent(GameObject* parent, bool keepWorldPosition) {
    if (parent == parent_ || parent == this || destroyed_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // never under its own subtree
    engine_->noteHierarchyChange();
    // World position, activity and scene all depend on the old parent chain, so they are taken
    // before the object is detached.
    Vec3 world = worldPosition();
    bool was = activeInHierarchy();
    Scene* home = scene();

    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](auto& c) { return c.get() == this; });
        // Ownership moves into `self` before the slot is erased; erasing a slot that still owned
        // the object would delete it in the middle of this call.
        self = std::move(*it);
        siblings.erase(it);
    } else if (home) {
        self = home->releaseRoot(*this);
    }
    if (!self) return;

    if (parent) {
        parent_ = parent;
        scene_ = nullptr;
        parent->children_.push_back(std::move(self));
    } else {
        parent_ = nullptr;
        if (home) home->adoptRoot(std::move(self));
    }
    if (keepWorldPosition) setWorldPosition(world);
    // Comes last because activity now follows the new parent: moving an active object under an
    // inactive one disables its subtree.
    activationChanged(was);
}

std::size_t GameObject::siblingIndex() const {
    if (parent_) {
        auto& s = parent_->children_;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i].get() == this) return i;
        return 0;
    }
    Scene* s = scene();
    return s ? s->indexOfRoot(*this) : 0;
}

void GameObject::setSiblingIndex(std::size_t index) {
    if (!parent_) {
        if (Scene* s = scene()) s->moveRoot(*this, index);
        return;
    }
    auto& s = parent_->children_;
    std::size_t from = siblingIndex();
    // The list holds this object, so size() - 1 cannot wrap. The index is the final place after
    // removal: moving A to 2 in A, B, C, D gives B, C, A, D.
    index = std::min(index, s.size() - 1);
    if (from == index) return;
    auto owned = std::move(s[from]);
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(from));
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

void GameObject::setAsLastSibling() {
    // The largest size_t stands for "past the end"; among siblings under a parent it is clamped to
    // the last place.
    setSiblingIndex(static_cast<std::size_t>(-1));
}

Vec3 GameObject::position() const {
    // With a rect, x and y come from its anchored position and only z from position_.
    if (rect_) {
        Vec2 a = rect_->anchoredPosition();
        return {a.x, a.y, position_.z};
    }
    return position_;
}

void GameObject::setPosition(Vec3 position) {
    if (rect_) rect_->setAnchoredPosition({position.x, position.y});
    position_ = position;
}

// Scales, then rotates, then translates, then hands the result to the parent. With scale 2,
// rotation 90 and position (10, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
Vec2 GameObject::transformPoint(Vec2 local) const {
    float r = rotation_ * kDegToRad;
    float c = std::cos(r), s = std::sin(r);
    float x = local.x * scale_.x, y = local.y * scale_.y;
    Vec3 p = position();
    Vec2 out{p.x + x * c - y * s, p.y + x * s + y * c};
    return parent_ ? parent_->transformPoint(out) : out;
}

Vec2 GameObject::inverseTransformPoint(Vec2 world) const {
    // Undoes transformPoint in reverse, so the outermost parent's transform is removed first and
    // this object's scale last.
    Vec2 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vec3 p = position();
    float dx = inParent.x - p.x, dy = inParent.y - p.y;
    float r = -rotation_ * kDegToRad;
    float c = std::cos(r), s = std::sin(r);
    float x = dx * c - dy * s, y = dx * s + dy * c;
    // An axis scaled to zero has no inverse; it yields 0 instead of a division by zero.
    return {scale_.x != 0 ? x / scale_.x : 0, scale_.y != 0 ? y / scale_.y : 0};
}

Vec3 GameObject::worldPosition() const {
    if (!parent_) return position();
    Vec2 xy = parent_->transformPoint({position().x, position().y});
    // Depth simply adds up along the chain; scale and rotation affect x and y only.
    return {xy.x, xy.y, parent_->worldPosition().z + position_.z};
}

void GameObject::setWorldPosition(Vec3 world) {
    if (!parent_) {
        setPosition(world);
        return;
    }
    Vec2 local = parent_->inverseTransformPoint({world.x, world.y});
    setPosition({local.x, local.y, world.z - parent_->worldPosition().z});
}

// Under a mirrored parent (one axis of its world scale negative) a child's own turn shows the
// other way round, as a mirror image does; world rotation follows what is drawn.
namespace {
bool mirrors(const GameObject& o) {
    Vec2 s = o.worldScale();
    // Two negative axes amount to a half turn, not a mirror image, so only differing signs count.
    return (s.x < 0) != (s.y < 0);
}
}  // namespace

float GameObject::worldRotation() const {
    if (!parent_) return rotation_;
    // Under a root parent turned 30 degrees with scale (-1, 1), a child turned 20 reads 30 - 20 =
    // 10. setWorldRotation reverses this: 10 - 30 = -20, negated to 20.
    return parent_->worldRotation() + (mirrors(*parent_) ? -rotation_ : rotation_);
}

void GameObject::setWorldRotation(float degrees) {
    if (!parent_) {
        rotation_ = degrees;
        return;
    }
    float relative = degrees - parent_->worldRotation();
    rotation_ = mirrors(*parent_) ? -relative : relative;
}

Vec2 GameObject::worldScale() const {
    if (!parent_) return scale_;
    Vec2 p = parent_->worldScale();
    return {p.x * scale_.x, p.y * scale_.y};
}

RectTransform& GameObject::addRect() {
    if (!rect_) rect_ = std::make_unique<RectTransform>(*this);
    return *rect_;
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    Component::Access::setObject(c, this);
    components_.push_back(std::move(component));
    // Waking comes after the owner is set and the component is listed, so its wake code can
    // already reach the object and find itself there. The reference `c` stays valid even if waking
    // attaches more components, because the list holds pointers.
    if (Access::live(*this) && activeInHierarchy()) Component::Access::wake(c);
    return c;
}

bool GameObject::isGone(const Component& c) {
    return c.destroyed();
}

Component* GameObject::component(std::size_t index) const {
    return index < components_.size() ? components_[index].get() : nullptr;
}

}  // namespace engine
