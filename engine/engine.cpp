/*
 * Drives all subsystems and object trees one frame at a time, in the fixed order of runFrame().
 * Objects live in the active scene or in the kept scene, and most walks here cover both.
 * Destruction has two phases: destroy() tears down and marks, and freeDestroyed() releases the
 * memory late in the frame. Between the two, a destroyed object is still readable, so walks check
 * its flag. Hooks may add objects during a walk, which is why loops go by index and read the size
 * again each time.
 */
#include "engine/engine.h"

#include <algorithm>
#include <chrono>

#include "engine/animation_set.h"
#include "engine/component_registry.h"
#include "engine/internal.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/task_scheduler.h"
#include "engine/ui_system.h"

namespace engine {

namespace {

std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}

// Updates parents before children, and skips the whole subtree of an inactive object. A component
// whose start() has not run yet is passed over.
void updateTree(GameObject& o) {
    if (o.destroyed() || !o.activeSelf()) return;
    auto& components = GameObject::Access::components(o);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (Component::Access::started(c) && c.enabled() && !c.destroyed()) c.update();
        // An update may destroy or switch off its own object; the remaining components and the
        // children then get no update this frame.
        if (o.destroyed() || !o.activeSelf()) return;
    }
    auto& children = GameObject::Access::children(o);
    for (std::size_t i = 0; i < children.size(); ++i)
        updateTree(*children[i]);
}

// Unlike updateTree, this also reaches inactive objects and disabled components, so callers filter
// for themselves.
void visitTree(GameObject& o, const std::function<void(Component&)>& visit) {
    if (o.destroyed()) return;
    auto& components = GameObject::Access::components(o);
    for (std::size_t i = 0; i < components.size(); ++i)
        if (!components[i]->destroyed()) visit(*components[i]);
    auto& children = GameObject::Access::children(o);
    for (std::size_t i = 0; i < children.size(); ++i)
        visitTree(*children[i], visit);
}

// Frees destroyed children and components below `o`.
void sweep(GameObject& o) {
    auto& components = GameObject::Access::components(o);
    std::erase_if(components, [](const auto& c) { return c->destroyed(); });
    auto& children = GameObject::Access::children(o);
    // Parents own their children, so erasing one frees its whole subtree, and only the survivors
    // need a visit.
    std::erase_if(children, [](const auto& c) { return c->destroyed(); });
    for (auto& c : children)
        sweep(*c);
}

void sweepScene(Scene& scene) {
    for (std::size_t i = 0; i < scene.rootCount();) {
        GameObject* root = scene.root(i);
        if (root->destroyed()) {
            // The returned owner is dropped at once, which frees the tree. The index stays,
            // because the next root moves into this place.
            scene.releaseRoot(*root);
        } else {
            sweep(*root);
            ++i;
        }
    }
}

}  // namespace

std::vector<Component*>& Engine::Access::pendingStarts(Engine& e) {
    return e.pendingStarts_;
}
void Engine::Access::noteDestroyed(Engine& e) {
    ++e.destroyedCount_;
}
// A closed scene stays allocated until freeDestroyed(), so pointers into it hold for the rest of
// the step that closed it.
void Engine::Access::buryScene(Engine& e, std::unique_ptr<Scene> scene) {
    e.deadScenes_.push_back(std::move(scene));
}

void Engine::Access::runStarts(Engine& e) {
    if (e.pendingStarts_.empty()) return;
    // Starts may add components (and so more starts): those run in the same pass.
    std::vector<Component*> waiting;
    while (!e.pendingStarts_.empty()) {
        // The batch is moved out because start() may append to pendingStarts_, which would
        // invalidate the loop's iterators.
        auto batch = std::move(e.pendingStarts_);
        e.pendingStarts_.clear();
        for (Component* c : batch) {
            if (c->destroyed()) continue;
            // Inactive components wait in a separate list; put back into pendingStarts_ here, they
            // would keep the outer loop running forever.
            if (!c->isActiveAndEnabled()) {
                waiting.push_back(c);
                continue;
            }
            // The flags change before the call, so code run from start() already sees the
            // component as started.
            Component::Access::startQueued(*c) = false;
            Component::Access::markStarted(*c);
            c->start();
        }
    }
    e.pendingStarts_ = std::move(waiting);
}

// An empty directory list in the options selects the default content directories. The engine
// enters the live list last, so current() does not return it half built.
Engine::Engine(std::unique_ptr<Backend> backend, EngineOptions options)
    : backend_(std::move(backend)),
      content_(options.content.dirs().empty() ? ContentPaths::defaults()
                                              : std::move(options.content)),
      random_(options.seed),
      queue_(std::make_shared<MainThreadQueue>()),
      registry_(std::make_unique<ComponentRegistry>()),
      scheduler_(std::make_unique<TaskScheduler>()),
      animations_(std::make_unique<AnimationLibrary>(content_)),
      ui_(std::make_unique<UiSystem>(*this)),
      kept_(std::make_unique<Scene>("DontDestroyOnLoad")),
      frameStats_(std::make_unique<FrameStats>()) {
    kept_->setLive(true);
    scenes_ = std::make_unique<SceneManager>(*this);
    liveEngines().push_back(this);
}

Engine::~Engine() {
    // Teardown comes first, while the subsystems still exist and the engine is still listed, so
    // that onDestroy hooks can use both.
    tearDownAll();
    std::erase(liveEngines(), this);
}

void Engine::tearDownAll() {
    for (Scene* s : {&activeScene(), kept_.get()}) {
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            Scenes::destroyTree(*s->root(i));
        for (std::size_t i = 0; i < s->templateCount(); ++i)
            Scenes::destroyTree(*s->templateAt(i));
    }
    // The queued components have just been torn down and must not be started.
    pendingStarts_.clear();
}

Engine* Engine::current() {
    // The newest living engine; when it is destroyed, the one created before it becomes current
    // again.
    return liveEngines().empty() ? nullptr : liveEngines().back();
}

// The order of steps is a contract: handlers run by input dispatch take effect in the same frame's
// updates, and tasks resume after those updates.
void Engine::runFrame() {
    const auto workStart = std::chrono::steady_clock::now();
    ++frame_;
    deltaTime_ = backend_->frameDuration();
    time_ += deltaTime_;
    scheduler_->beginFrame(frame_, time_);
    backend_->audio().advance(deltaTime_);

    // 1. input
    InputState& state = input_.beginFrame();
    backend_->pollInput(state);
    // When one poll reports both, components hear the pause first and end up resumed.
    if (state.appPaused) notifyApplicationPause(true);
    if (state.appResumed) notifyApplicationPause(false);
    for (Key key : state.keysPressed)
        if (key == Key::F3) frameStats_->toggleOverlay();
    ui_->dispatch(input_);
    // 2. completions from worker threads
    queue_->drain();
    // 3. per-frame steps
    runUpdates();
    // 4. due tasks, then end-of-frame waits
    scheduler_->resumeDue();
    scheduler_->resumeEndOfFrame();
    // 5. scene activation, clean-up, drawing
    scenes_->step();
    // Runs after the scene step, so scenes closed there are freed too, and before drawing.
    freeDestroyed();
    std::size_t drawCommands = 0;
    const bool presents = backend_->draws() || drawEveryFrame_;
    if (presents) {
        lastDrawList_ = buildDrawList();
        // Counted before the overlay adds its own commands, so the statistics do not include them.
        drawCommands = lastDrawList_.commands.size();
        frameStats_->drawOverlay(lastDrawList_);
        backend_->present(lastDrawList_);
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - workStart).count();
    // Waiting in present is not work: 16 ms elapsed with 12 ms waited records 4 ms. A frame
    // without present has no wait of its own and uses 0.
    const double waited = presents ? backend_->lastPresentWaitSeconds() : 0;
    frameStats_->record(deltaTime_, std::max(0.0, elapsed - waited), drawCommands);
    // Handled last, so the frame in which the request arrives still completes.
    if (state.quitRequested) quit();
}

void Engine::runUpdates() {
    Access::runStarts(*this);
    Scene& active = activeScene();
    for (std::size_t i = 0; i < kept_->rootCount(); ++i)
        updateTree(*kept_->root(i));
    for (std::size_t i = 0; i < active.rootCount(); ++i)
        updateTree(*active.root(i));
}

void Engine::freeDestroyed() {
    if (destroyedCount_ > 0 || !deadScenes_.empty()) noteHierarchyChange();
    if (destroyedCount_ > 0) {
        // Reset before the sweep, so an object destroyed while others are being freed counts
        // towards the next frame. While the count is zero, the full tree walk is skipped.
        destroyedCount_ = 0;
        sweepScene(*kept_);
        sweepScene(activeScene());
    }
    deadScenes_.clear();
}

void Engine::quit() {
    if (quitRequested_) return;
    // Set before the hooks run: a hook that calls quit() returns at once, and each component is
    // told only once.
    quitRequested_ = true;
    forEachComponent(false, [](Component& c) {
        if (Component::Access::awoken(c)) c.onApplicationQuit();
    });
}

void Engine::notifyApplicationPause(bool paused) {
    forEachComponent(false, [paused](Component& c) {
        if (Component::Access::awoken(c)) c.onApplicationPause(paused);
    });
}

void Engine::setAudioPaused(bool paused) {
    backend_->audio().setPaused(paused);
}
bool Engine::audioPaused() const {
    return backend_->audio().paused();
}

Poster Engine::poster() {
    // The poster holds no ownership: once the engine and its queue are gone, a late post from a
    // worker thread is silently dropped.
    std::weak_ptr<MainThreadQueue> weak = queue_;
    return [weak](std::function<void()> fn) {
        if (auto q = weak.lock()) q->post(std::move(fn));
    };
}

TaskHandle Engine::startTask(Task task) {
    return scheduler_->start(std::move(task), nullptr);
}

Scene& Engine::activeScene() {
    return scenes_->activeScene();
}
Scene& Engine::keptObjects() {
    return *kept_;
}

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    // The reference outlives the move below, since moving the owner does not move the object.
    GameObject& ref = *owned;
    if (parent) {
        GameObject::Access::setParentRaw(ref, parent);
        GameObject::Access::children(*parent).push_back(std::move(owned));
    } else {
        activeScene().adoptRoot(std::move(owned));
    }
    return ref;
}

GameObject& Engine::createUiObject(std::string name, GameObject* parent) {
    GameObject& o = createObject(std::move(name), parent);
    o.addRect().stretch();
    return o;
}

void Engine::destroy(GameObject& object) {
    if (object.destroyed()) return;
    noteHierarchyChange();
    // The UI lets go of the object before its teardown hooks run. The memory stays until the next
    // freeDestroyed(), and a second destroy returns above.
    ui_->forget(object);
    Scenes::destroyTree(object);
    ++destroyedCount_;
}

void Engine::destroy(Component& component) {
    if (component.destroyed()) return;
    noteHierarchyChange();
    ui_->forget(component.gameObject());
    Component::Access::tearDown(component);
    ++destroyedCount_;
}

// Moves the whole tree: keeping a child takes its root and all siblings along. Nothing happens for
// an object outside any scene, already kept, or with a destroyed root.
void Engine::keep(GameObject& object) {
    GameObject& root = *object.root();
    Scene* home = root.scene();
    if (!home || home == kept_.get() || root.destroyed()) return;
    auto owned = home->releaseRoot(root);
    if (owned) kept_->adoptRoot(std::move(owned));
}

bool Engine::isKept(const GameObject& object) const {
    return object.scene() == kept_.get();
}

GameObject* Engine::find(std::string_view name) {
    // The active scene hides a kept object of the same name.
    if (GameObject* o = activeScene().find(name)) return o;
    return kept_->find(name);
}

void Engine::addCamera(Camera* camera) {
    // Adding twice has no effect. The order matters, as buildDrawList() takes the first active
    // camera.
    if (std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end())
        cameras_.push_back(camera);
}

void Engine::removeCamera(Camera* camera) {
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), camera), cameras_.end());
}

void Engine::forEachComponent(bool keptOnly, const std::function<void(Component&)>& visit) {
    for (std::size_t i = 0; i < kept_->rootCount(); ++i)
        visitTree(*kept_->root(i), visit);
    if (keptOnly) return;
    Scene& active = activeScene();
    for (std::size_t i = 0; i < active.rootCount(); ++i)
        visitTree(*active.root(i), visit);
}

}  // namespace engine
