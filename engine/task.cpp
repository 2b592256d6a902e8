/*
 * Suspends and resumes game coroutines through a shared TaskState that records which coroutine
 * runs next and what it waits for. A wait writes its wake kind there and gives control back to the
 * scheduler's resume(). Awaiting another Task moves `current` to the inner coroutine, and the
 * inner one's final suspend moves it back.
 */
#include "engine/task.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/task_scheduler.h"

namespace engine {

Task Task::promise_type::get_return_object() {
    return Task(Handle::from_promise(*this));
}

// An awaited task hands control to its parent, which goes on within the same resume() call. A
// top-level one only sets `finished` and returns to resume(), which then frees the frame through
// `root`.
std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        if (p.state) p.state->current = p.parent;
        return p.parent;
    }
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() noexcept {
    // A failing task must not take the frame down with it: log it and let it end.
    try {
        // Rethrows the exception in flight so that the handlers can tell its type. A failed inner
        // task still reaches its final suspend, so its parent goes on.
        throw;
    } catch (const std::exception& e) {
        logError(std::string("A task failed: ") + e.what());
    } catch (...) {
        logError("A task failed with an unknown exception");
    }
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Task::~Task() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<promise_type> outer) noexcept {
    promise_type& inner = handle_.promise();
    // Must be set before the inner task runs, because its waits look up the state in their own
    // promise.
    inner.state = outer.promise().state;
    inner.parent = outer;
    if (inner.state) inner.state->current = handle_;
    return handle_;
}

void TaskHandle::stop() {
    if (state_) TaskScheduler::stop(*state_);
}

bool TaskHandle::done() const {
    return !state_ || state_->finished || state_->stopped;
}

bool TaskHandle::stopped() const {
    return state_ && state_->stopped;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Task::promise_type> h) {
    TaskState* s = h.promise().state;
    if (!s || !s->scheduler) return;
    s->current = h;
    // A wait begun in frame 7 is passed over by resumeDue() until frame 8, even with `seconds` at
    // 0.
    s->waitFrame = s->scheduler->frame();
    switch (kind) {
        case Kind::Seconds:
            s->wake = TaskState::Wake::Time;
            s->dueTime = s->scheduler->time() + seconds;
            break;
        case Kind::NextFrame:
            s->wake = TaskState::Wake::Frame;
            break;
        case Kind::EndOfFrame:
            s->wake = TaskState::Wake::EndOfFrame;
            break;
        case Kind::Until:
            s->wake = TaskState::Wake::Until;
            s->condition = std::move(condition);
            break;
    }
}

WaitAwaiter wait(double seconds) {
    return {WaitAwaiter::Kind::Seconds, seconds, {}};
}
WaitAwaiter nextFrame() {
    return {WaitAwaiter::Kind::NextFrame, 0, {}};
}
WaitAwaiter endOfFrame() {
    return {WaitAwaiter::Kind::EndOfFrame, 0, {}};
}
WaitAwaiter waitUntil(std::function<bool()> condition) {
    return {WaitAwaiter::Kind::Until, 0, std::move(condition)};
}

}  // namespace engine
