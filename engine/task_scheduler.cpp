/*
 * Drives started coroutines in two passes: resumeDue() for time, frame and condition waits,
 * resumeEndOfFrame() for end-of-frame waits. beginFrame() has to come first, since waits are
 * stamped with and judged against its frame and time. Tasks that are over stay in the list until
 * no pass is running, then compact() drops them.
 */
#include "engine/task_scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Game time is a sum of frame durations; a wait of exactly n frames must not miss its frame
// by a rounding error.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

TaskScheduler::~TaskScheduler() {
    for (auto& t : tasks_) {
        // A TaskHandle can outlive the scheduler; this mark makes its later stop() return early.
        // Destroying the root also frees inner tasks, as the awaiting frame holds their Task
        // objects.
        t->stopped = true;
        if (t->root) t->root.destroy();
        t->root = {};
    }
}

TaskHandle TaskScheduler::start(Task task, Component* owner) {
    if (!task.valid()) return {};
    auto handle = task.release();
    auto state = std::make_shared<TaskState>();
    state->scheduler = this;
    state->owner = owner;
    state->root = handle;
    state->current = handle;
    // Needed before the first resume(), which may reach a wait that reads it.
    handle.promise().state = state.get();
    tasks_.push_back(state);
    ++depth_;
    resume(*state);
    --depth_;
    return TaskHandle(state);
}

void TaskScheduler::stop(TaskState& state) {
    if (state.finished || state.stopped) return;
    state.stopped = true;
    state.condition = nullptr;
    // A coroutine must not be destroyed while it executes, so a running task is only marked and
    // resume() frees it after it suspends.
    if (!state.running && state.root) {
        state.root.destroy();
        state.root = {};
    }
}

void TaskScheduler::resume(TaskState& state) {
    state.running = true;
    state.wake = TaskState::Wake::None;
    state.condition = nullptr;
    state.current.resume();
    state.running = false;
    if ((state.finished || state.stopped) && state.root) {
        state.root.destroy();
        state.root = {};
    }
}

void TaskScheduler::resumeDue() {
    ++depth_;
    // Tasks started while this runs are appended and are not due yet: their waits began in
    // this frame.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        // Index and copied pointer stay valid when a resumed task starts another and the vector
        // reallocates.
        std::shared_ptr<TaskState> state = tasks_[i];
        if (state->finished || state->stopped || state->running) continue;
        if (state->waitFrame >= frame_) continue;
        bool due = false;
        switch (state->wake) {
            case TaskState::Wake::Time:
                // Ten frames of 0.1 s add up to slightly less than 1.0; the epsilon still lets
                // wait(1.0) end on the tenth.
                due = time_ + kTimeEpsilon >= state->dueTime;
                break;
            case TaskState::Wake::Frame:
                due = true;
                break;
            case TaskState::Wake::Until:
                due = !state->condition || state->condition();
                break;
            default:
                break;
        }
        // The condition just called may itself have stopped the task.
        if (due && !state->finished && !state->stopped) resume(*state);
    }
    --depth_;
    compact();
}

void TaskScheduler::resumeEndOfFrame() {
    ++depth_;
    // Waits begun while these run belong to the next frame's end.
    std::vector<std::shared_ptr<TaskState>> waiting;
    for (const auto& t : tasks_)
        if (!t->finished && !t->stopped && t->wake == TaskState::Wake::EndOfFrame)
            waiting.push_back(t);
    for (auto& t : waiting)
        if (!t->finished && !t->stopped && !t->running && t->wake == TaskState::Wake::EndOfFrame)
            resume(*t);
    --depth_;
    compact();
}

std::size_t TaskScheduler::runningCount() const {
    return std::count_if(tasks_.begin(), tasks_.end(),
                         [](const auto& t) { return !t->finished && !t->stopped; });
}

void TaskScheduler::compact() {
    if (depth_ > 0) return;
    std::erase_if(tasks_, [](const auto& t) { return t->finished || t->stopped; });
}

}  // namespace engine
