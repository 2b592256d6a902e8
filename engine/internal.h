// Internal to the engine's own .cpp files: the friend accessors that let the frame loop, the
// scene builder and the UI reach the private state of objects and components. Game code never
// includes this.
#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/scene.h"

namespace engine {

struct GameObject::Access {
    static std::vector<std::unique_ptr<Component>>& components(GameObject& o) {
        return o.components_;
    }
    static std::vector<std::unique_ptr<GameObject>>& children(GameObject& o) { return o.children_; }
    static void setScene(GameObject& o, Scene* s) { o.scene_ = s; }
    static void setParentRaw(GameObject& o, GameObject* p) { o.parent_ = p; }
    static void markDestroyed(GameObject& o) { o.destroyed_ = true; }
    static void setActiveRaw(GameObject& o, bool a) { o.activeSelf_ = a; }
    // Live: in the active scene or the kept set, and that scene has started.
    static bool live(const GameObject& o);
};

struct Component::Access {
    static void setObject(Component& c, GameObject* o) { c.object_ = o; }
    static bool awoken(const Component& c) { return c.awoken_; }
    static bool started(const Component& c) { return c.started_; }
    static void markStarted(Component& c) { c.started_ = true; }
    static bool& startQueued(Component& c) { return c.startQueued_; }
    static void markDestroyed(Component& c) { c.destroyed_ = true; }
    // awake (once) and onEnable, when the component's object is live and active.
    static void wake(Component& c);
    // onDisable when onEnable was delivered.
    static void disable(Component& c);
    // onDisable, onDestroy (when awoken), tasks stopped; marks it destroyed.
    static void tearDown(Component& c);
};

struct Engine::Access {
    static std::vector<Component*>& pendingStarts(Engine& e);
    static void noteDestroyed(Engine& e);
    static void buryScene(Engine& e, std::unique_ptr<Scene> scene);
    // Runs pending starts (for components active and enabled by now).
    static void runStarts(Engine& e);
};

// Scene-level helpers shared by the builder, the scene manager and the engine.
struct Scenes {
    // Awake + onEnable for every live component below `root` (depth first), then queue starts.
    static void wakeTree(GameObject& root);
    // onDisable for every component below `root` that had onEnable.
    static void disableTree(GameObject& root);
    // Tears down every component below `root` and marks the objects destroyed.
    static void destroyTree(GameObject& root);
};

}  // namespace engine
