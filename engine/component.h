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

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/task.h"

namespace engine {

class Input;
class Properties;
class Random;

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

private:
    friend struct Access;
    friend class GameObject;
    GameObject* object_ = nullptr;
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

}  // namespace engine
