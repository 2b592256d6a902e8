// A scene object: a name, an active flag, a local transform, components and children.
//
// Objects are owned by their parent (or, at the root, by their scene); make them with
// Engine::createObject or instantiate, remove them with destroy(). A destroyed object is
// switched off at once (no more steps, its tasks stopped, no longer found by name) and freed
// at the end of the frame, so a component may destroy its own object safely.
//
// World objects use position (x, y, z), rotation (degrees, counter-clockwise) and scale in
// world units, y up. UI objects also carry a RectTransform; for them position() is the
// anchored position of the rect in reference pixels.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

class Component;
class Engine;
class RectTransform;
class Scene;
struct LayoutNode;

class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // --- identity
    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    Engine& engine() const { return *engine_; }
    // The scene that holds the object (the kept set for objects kept across scene loads).
    Scene* scene() const;

    // --- activity
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    bool destroyed() const { return destroyed_; }
    // Same as Engine::destroy(*this).
    void destroy();

    // --- hierarchy
    GameObject* parent() const { return parent_; }
    GameObject* root();
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const;
    // A child by name, or by a path of names ("Panel/Title"). Direct children are tried first,
    // then the first match at any depth (depth first, in sibling order).
    GameObject* findChild(std::string_view path) const;
    // Moves the object under `parent` (nullptr: to the root of its scene), as the last child.
    void setParent(GameObject* parent, bool keepWorldPosition = false);
    std::size_t siblingIndex() const;
    void setSiblingIndex(std::size_t index);
    void setAsLastSibling();
    void setAsFirstSibling() { setSiblingIndex(0); }

    // --- local transform (relative to the parent)
    Vec3 position() const;
    void setPosition(Vec3 position);
    void setPosition(float x, float y) { setPosition({x, y, position().z}); }
    float x() const { return position().x; }
    float y() const { return position().y; }
    float rotation() const { return rotation_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    Vec2 scale() const { return scale_; }
    void setScale(Vec2 scale) { scale_ = scale; }
    void setScale(float uniform) { scale_ = {uniform, uniform}; }

    // --- world transform (the parent chain applied)
    Vec3 worldPosition() const;
    void setWorldPosition(Vec3 position);
    float worldRotation() const;
    void setWorldRotation(float degrees);
    Vec2 worldScale() const;
    Vec2 transformPoint(Vec2 local) const;
    Vec2 inverseTransformPoint(Vec2 world) const;

    // --- UI
    bool isUi() const { return rect_ != nullptr; }
    RectTransform* rect() const { return rect_.get(); }
    // Gives the object a rect transform (if it has none yet) and returns it.
    RectTransform& addRect();

    // --- components
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // Attaches a component made elsewhere (the registry); awakes it when the object is live.
    Component& attach(std::unique_ptr<Component> component);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !isGone(*c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !isGone(*c)) out.push_back(t);
        return out;
    }
    // Components of type T on this object and every descendant, depth first in sibling order
    // (a stable order). Inactive objects are included unless asked otherwise.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = true) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = true) const {
        auto all = getComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t index) const;

    // The layout description the object was built from (instantiate copies it); may be null.
    const std::shared_ptr<const LayoutNode>& layout() const { return layout_; }
    void setLayout(std::shared_ptr<const LayoutNode> node) { layout_ = std::move(node); }

    // Engine internals (scene building, frame loop); not for game code.
    struct Access;

private:
    friend struct Access;
    static bool isGone(const Component& c);
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !isGone(*c)) out.push_back(t);
        for (const auto& child : children_)
            if (!child->destroyed_) child->collect<T>(out, includeInactive);
    }
    void activationChanged(bool wasActive);

    Engine* engine_;
    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots; children ask their root
    Vec3 position_;
    float rotation_ = 0;
    Vec2 scale_{1, 1};
    std::unique_ptr<RectTransform> rect_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::shared_ptr<const LayoutNode> layout_;
};

}  // namespace engine
