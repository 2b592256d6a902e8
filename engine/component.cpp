/*
 * Drives the hooks of a component through Access: wake() brings it to life, disable() switches it
 * off and tearDown() ends it. The flags make each hook run once per change; they are set before
 * the hook is called, because a hook may switch or destroy its own component and re-enter this
 * code. start() is not called here but queued with the engine.
 */
#include "engine/component.h"

#include <algorithm>

#include "engine/internal.h"
#include "engine/task_scheduler.h"
#include "engine/ui_system.h"

namespace engine {

Component::~Component() {
    for (auto& t : tasks_)
        t.stop();
}

void Component::Access::wake(Component& c) {
    if (c.destroyed_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
        // awake() may have destroyed the component or switched its object off. A later wake() then
        // carries on from onEnable().
        if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    }
    if (c.enabled_ && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        c.onEnable();
        if (c.destroyed_) return;
    }
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        Engine::Access::pendingStarts(c.engine()).push_back(&c);
    }
}

void Component::Access::disable(Component& c) {
    if (!c.enabledNotified_) return;
    c.enabledNotified_ = false;
    c.onDisable();
}

void Component::Access::tearDown(Component& c) {
    if (c.destroyed_) return;
    disable(c);
    // Set after onDisable() but before onDestroy(), so a nested tearDown() returns at once and
    // startTask() refuses new work.
    c.destroyed_ = true;
    if (c.awoken_) c.onDestroy();
    c.stopAllTasks();
    if (c.startQueued_) {
        auto& pending = Engine::Access::pendingStarts(c.engine());
        // The queue holds raw pointers, so an entry left behind would dangle.
        std::erase(pending, &c);
        c.startQueued_ = false;
    }
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    // While the object is inactive only this flag changes; wake() reads it when the object comes
    // back.
    enabled_ = enabled;
    // A layout switches a component off before it is attached to its object.
    if (!object_ || !GameObject::Access::live(*object_) || !object_->activeInHierarchy()) return;
    if (enabled)
        Access::wake(*this);
    else
        Access::disable(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

double Component::deltaTime() const {
    return engine().deltaTime();
}
double Component::time() const {
    return engine().time();
}
Random& Component::random() const {
    return engine().random();
}
const Input& Component::input() const {
    return engine().input();
}

TaskHandle Component::startTask(Task task) {
    if (destroyed_) return {};
    // Finished handles are swept out only from 16 up, which keeps the list short without a scan on
    // every start.
    if (tasks_.size() >= 16) std::erase_if(tasks_, [](const TaskHandle& h) { return h.done(); });
    TaskHandle handle = engine().scheduler().start(std::move(task), this);
    // A task that ran to its end inside start() needs no later stop.
    if (!handle.done()) tasks_.push_back(handle);
    return handle;
}

void Component::stopAllTasks() {
    // Moved out first, since stopping a task may run code that changes tasks_ during the loop.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& t : tasks)
        t.stop();
}

GameObject* Component::find(std::string_view name) const {
    return engine().find(name);
}

void Component::keepAcrossScenes() {
    engine().keep(gameObject());
}

void Component::registerOperation(std::string name, std::function<void()> operation) {
    for (auto& [n, op] : operations_)
        if (n == name) {
            op = std::move(operation);
            return;
        }
    operations_.emplace_back(std::move(name), std::move(operation));
}

bool Component::hasOperation(std::string_view name) const {
    return std::any_of(operations_.begin(), operations_.end(),
                       [&](const auto& o) { return o.first == name; });
}

bool Component::invokeOperation(std::string_view name) {
    for (auto& [n, op] : operations_)
        if (n == name) {
            // Registering can reallocate the list or replace this very function while it runs; the
            // copy stays valid. An empty function still counts as found.
            auto run = op;  // the operation may register others
            if (run) run();
            return true;
        }
    return false;
}

}  // namespace engine
