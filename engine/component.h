// A component: behaviour attached to a scene object. Screen controllers, widgets, renderers,
// the animator and audio sources are all components.
//
// Hooks, in the order they come:
//   readProperties  values from the scene layout (before references are resolved)
//   awake           once, when the object is first live (after the scene's references resolve)
//   onEnable        on awake and each time the component or its object is switched back on
//   start           once, before the first update (at scene activation: right after awake)
//   update          every frame while active and enabled, in scene order
//   onDisable       when the component or its object is switched off
//   onDestroy       once, when the component's object is destroyed or its scene closes
// Application notices (pause / resume / quit) go to every live component.
//
// Named operations are how animation key-frame events and layout-bound controls call into a
// component: register them in the constructor or in awake().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/task.h"

namespace engine {

class Input;
class Properties;
class Random;

// Which of the engine's own components a component is (or derives from): the draw and input
// passes look these up on every object each frame, faster than by dynamic_cast.
enum class BuiltIn : std::uint8_t {
    None,
    Image,
    Text,
    Button,
    InputField,
    ScrollView,
    CanvasGroup,
    LayoutGroup,
    SpriteRenderer,
    Camera,
    Animator,
    AudioSource,
};

class Component;

// A built-in component class names its tag and itself; a class derived from it does not, so it
// is found by dynamic_cast like any game component.
template <class T>
concept TaggedBuiltIn = requires {
    typename T::BuiltInClass;
    T::kBuiltIn;
}
&&std::is_same_v<typename T::BuiltInClass, T>;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // --- hooks
    virtual void readProperties(const Properties& properties) { (void)properties; }
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool paused) { (void)paused; }
    virtual void onApplicationQuit() {}

    // --- where it lives
    GameObject& gameObject() const { return *object_; }
    // Whether it sits on an object yet (readProperties runs before it does).
    bool attached() const { return object_ != nullptr; }
    Engine& engine() const { return object_->engine(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    BuiltIn builtIn() const { return builtIn_; }

    // --- time (game time: goes on while audio is paused)
    double deltaTime() const;
    double time() const;
    Random& random() const;
    const Input& input() const;

    // --- tasks: stopped when this component is destroyed
    TaskHandle startTask(Task task);
    void stopAllTasks();

    // --- look-ups
    // An object by name or path in the open scene, then among the kept objects; inactive
    // objects are found too.
    GameObject* find(std::string_view name) const;
    GameObject* findChild(std::string_view path) const { return object_->findChild(path); }
    template <class T>
    T* getComponent() const {
        return object_->getComponent<T>();
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = true) const {
        return object_->getComponentsInChildren<T>(includeInactive);
    }
    // Every component of type T in the open scene and the kept objects, in scene order.
    template <class T>
    std::vector<T*> findAll() const;
    // The component T of the object found by `name`, or null.
    template <class T>
    T* findComponent(std::string_view name) const {
        GameObject* o = find(name);
        return o ? o->getComponent<T>() : nullptr;
    }

    // --- kept across scene loads
    // Moves this component's root object to the kept set.
    void keepAcrossScenes();
    // For a kept singleton of type T: when another T is kept already, destroys this object and
    // returns false; otherwise keeps this object and returns true. Call it in awake().
    template <class T>
    bool keepAsSingleton();

    // --- named operations
    void registerOperation(std::string name, std::function<void()> operation);
    bool hasOperation(std::string_view name) const;
    // Runs the operation; false (and nothing runs) when this component has none of that name.
    bool invokeOperation(std::string_view name);

    struct Access;  // engine internals

protected:
    explicit Component(BuiltIn kind) : builtIn_(kind) {}

private:
    friend struct Access;
    friend class GameObject;
    GameObject* object_ = nullptr;
    BuiltIn builtIn_ = BuiltIn::None;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledNotified_ = false;  // onEnable delivered and not yet matched by onDisable
    bool destroyed_ = false;
    std::vector<TaskHandle> tasks_;
    std::vector<std::pair<std::string, std::function<void()>>> operations_;
};

}  // namespace engine

#include "engine/engine.h"

namespace engine {

template <class T>
std::vector<T*> Component::findAll() const {
    return engine().findAll<T>();
}

template <class T>
bool Component::keepAsSingleton() {
    T* existing = engine().findKept<T>();
    if (existing && static_cast<Component*>(existing) != this) {
        gameObject().destroy();
        return false;
    }
    keepAcrossScenes();
    return true;
}

// The component as a T, or null. Built-in types compare their one-byte tag instead of walking
// the type information, which look-ups on every object each frame would otherwise pay.
template <class T>
T* componentCast(Component* c) {
    if constexpr (TaggedBuiltIn<T>)
        return c && c->builtIn() == T::kBuiltIn ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

}  // namespace engine
