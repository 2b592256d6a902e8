// The engine: owns the backend, the frame loop, game time, the scenes and the kept objects,
// the random source, the content paths, the main-thread queue and the audio pause.
//
// One frame (runFrame):
//   1. input is gathered; UI presses, key mappings and typed text are dispatched
//   2. completions posted from worker threads run, in posting order
//   3. starts of new components, then per-frame steps of every live component, in scene order
//      (kept objects first, then the open scene, depth first)
//   4. tasks whose wait is over resume, in the order they were started; then end-of-frame waits
//   5. a pending scene activation happens; destroyed objects are freed; then the backend draws
//      (the draw list is built only when the backend really draws, or when asked to)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/backend.h"
#include "engine/content_paths.h"
#include "engine/frame_stats.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/main_thread_queue.h"
#include "engine/random.h"
#include "engine/task.h"

namespace engine {

class AnimationLibrary;
class Camera;
class Component;
class ComponentRegistry;
class Scene;
class SceneManager;
class TaskScheduler;
class UiSystem;

struct EngineOptions {
    // Empty: ContentPaths::defaults().
    ContentPaths content;
    std::uint64_t seed = 0x5eed;
};

class Engine {
public:
    explicit Engine(std::unique_ptr<Backend> backend, EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine most recently made and still alive (for static accessors of kept singletons).
    static Engine* current();

    void runFrame();
    // Set by quit() or by the window closing; the app's loop ends on it.
    bool quitRequested() const { return quitRequested_; }
    // Tells every component the application is quitting, then asks the loop to end.
    void quit();
    // Application paused (sent to the background) or resumed.
    void notifyApplicationPause(bool paused);

    // --- time
    double time() const { return time_; }
    double deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frame_; }

    // --- services
    Backend& backend() { return *backend_; }
    const Input& input() const { return input_; }
    Random& random() { return random_; }
    const ContentPaths& content() const { return content_; }
    ComponentRegistry& registry() { return *registry_; }
    SceneManager& scenes() { return *scenes_; }
    AnimationLibrary& animations() { return *animations_; }
    TaskScheduler& scheduler() { return *scheduler_; }
    UiSystem& ui() { return *ui_; }
    AudioDevice& audio() { return backend_->audio(); }
    // The global audio pause: every sound holds its place; game time goes on.
    void setAudioPaused(bool paused);
    bool audioPaused() const;

    // --- main thread
    void post(std::function<void()> fn) { queue_->post(std::move(fn)); }
    // A poster for platform code (which does not include engine/): safe from any thread, and
    // harmless after the engine is gone.
    Poster poster();
    MainThreadQueue& mainThread() { return *queue_; }

    // --- tasks not owned by a component (they stop only when stopped or finished)
    TaskHandle startTask(Task task);

    // --- objects
    // The active scene (an empty one before any scene is opened) and the kept set.
    Scene& activeScene();
    Scene& keptObjects();
    // A new, active object at the root of the active scene or under `parent`.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A new UI object (with a rect transform stretched over its parent).
    GameObject& createUiObject(std::string name, GameObject* parent = nullptr);
    // A copy of `original` (a template of the scene or any object built from a layout) under
    // `parent` (nullptr: the scene root). References inside the copied subtree point into the
    // copy; others point where the original's do. Null when the original cannot be copied.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    void destroy(GameObject& object);
    void destroy(Component& component);
    // Moves the root of `object` to the kept set: it survives scene loads.
    void keep(GameObject& object);
    bool isKept(const GameObject& object) const;

    // An object by name or path in the active scene, then among the kept objects.
    GameObject* find(std::string_view name);
    // Every component of type T in the kept objects and then the active scene, in scene order.
    template <class T>
    std::vector<T*> findAll() {
        std::vector<T*> out;
        forEachComponent(false, [&](Component& c) {
            if (auto* t = componentCast<T>(&c)) out.push_back(t);
        });
        return out;
    }
    template <class T>
    T* findFirst() {
        T* found = nullptr;
        forEachComponent(false, [&](Component& c) {
            if (!found) found = componentCast<T>(&c);
        });
        return found;
    }
    // The first component of type T among the kept objects.
    template <class T>
    T* findKept() {
        T* found = nullptr;
        forEachComponent(true, [&](Component& c) {
            if (!found) found = componentCast<T>(&c);
        });
        return found;
    }
    void forEachComponent(bool keptOnly, const std::function<void(Component&)>& visit);

    // The cameras that have woken and are not yet destroyed, in the order they woke. What needs
    // a camera every frame (drawing, off-camera notices) reads this list instead of walking the
    // scene tree.
    const std::vector<Camera*>& cameras() const { return cameras_; }

    // Counts changes to the object tree that can change what a name or path finds (an object
    // made, renamed, moved, destroyed or freed). What keeps the result of a path look-up across
    // frames keeps this number with it and looks again once it differs.
    std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    void noteHierarchyChange() { ++hierarchyVersion_; }

    // One component per type that the engine's libraries keep at hand (the physics world), so
    // that finding it never walks the scene. The component clears its slot when destroyed.
    template <class T>
    T* unique() const {
        auto it = uniques_.find(std::type_index(typeid(T)));
        return it == uniques_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    void setUnique(T* component) {
        uniques_[std::type_index(typeid(T))] = component;
    }
    template <class T>
    void clearUnique(T* component) {
        auto it = uniques_.find(std::type_index(typeid(T)));
        if (it != uniques_.end() && it->second == component) uniques_.erase(it);
    }
    void addCamera(Camera* camera);
    void removeCamera(Camera* camera);

    // --- drawing
    // Builds the draw list of the current state (what the backend would be shown).
    DrawList buildDrawList();
    // The list built in the last frame, when one was built (backend draws, or drawEveryFrame).
    const DrawList& lastDrawList() const { return lastDrawList_; }
    // Build the draw list every frame even when the backend does not draw.
    void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    // Frame timing: the overlay that F3 toggles and the frame-time log.
    FrameStats& frameStats() { return *frameStats_; }

    struct Access;  // internals shared by the engine's own parts

private:
    friend struct Access;
    void runUpdates();
    void freeDestroyed();
    void tearDownAll();

    std::unique_ptr<Backend> backend_;
    ContentPaths content_;
    Random random_;
    Input input_;
    std::shared_ptr<MainThreadQueue> queue_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<TaskScheduler> scheduler_;
    std::unique_ptr<AnimationLibrary> animations_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<Scene> kept_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<FrameStats> frameStats_;
    std::vector<std::unique_ptr<Scene>> deadScenes_;
    std::vector<Component*> pendingStarts_;
    std::vector<Camera*> cameras_;
    std::uint64_t hierarchyVersion_ = 0;
    std::unordered_map<std::type_index, Component*> uniques_;
    std::size_t destroyedCount_ = 0;
    DrawList lastDrawList_;
    double time_ = 0;
    double deltaTime_ = 0;
    std::uint64_t frame_ = 0;
    bool quitRequested_ = false;
    bool drawEveryFrame_ = false;
};

}  // namespace engine
