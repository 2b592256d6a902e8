// Timer tasks: C++20 coroutines that wait in game time.
//
//     Task MatchClock::run() {
//         while (time_ >= 0) {
//             co_await wait(1.0);   // first frame at which 1 s of game time has passed
//             tick();
//         }
//     }
//     clock_ = startTask(run());    // runs at once up to the first co_await
//     clock_.stop();                // safe at any time, also when already finished
//
// A Task does nothing until it is started (Component::startTask or Engine::startTask); the
// returned TaskHandle stops it and tells whether it is done. Tasks started by a component stop
// when the component is destroyed. A task may also `co_await` another Task: the inner task runs
// at once and the outer one goes on when it ends. Every wait ends in a later frame than the one
// it began in, so `wait(0)` is the same as `nextFrame()`.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>

namespace engine {

class Component;
class TaskScheduler;
struct TaskState;

class [[nodiscard]] Task {
public:
    struct promise_type {
        TaskState* state = nullptr;      // the running task this frame belongs to
        std::coroutine_handle<> parent;  // set while awaited by another task
        Task get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over (the scheduler owns it once started).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // Awaiting a Task from inside another task runs it as a sub-step.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> outer) noexcept;
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Refers to a started task. Copies refer to the same task; a default handle refers to none
// (stop does nothing, done is true).
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

    // Stops the task; its coroutine frame is freed. Does nothing when it is already over.
    // A task may stop itself: it then ends at its next co_await.
    void stop();
    // Finished or stopped (or never started).
    bool done() const;
    bool running() const { return !done(); }
    bool stopped() const;
    explicit operator bool() const { return state_ != nullptr; }

private:
    std::shared_ptr<TaskState> state_;
};

// What a task waits for; returned by the functions below and used with co_await.
struct WaitAwaiter {
    enum class Kind { Seconds, NextFrame, EndOfFrame, Until };
    Kind kind = Kind::NextFrame;
    double seconds = 0;
    std::function<bool()> condition;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h);
    void await_resume() const noexcept {}
};

// Resumes in the first frame whose game time is at least `seconds` after the wait began.
WaitAwaiter wait(double seconds);
// Resumes in the next frame, with the due tasks.
WaitAwaiter nextFrame();
// Resumes after this frame's per-frame steps and due tasks (before a scene activation).
WaitAwaiter endOfFrame();
// Checks `condition` once per frame with the due tasks and resumes when it holds.
WaitAwaiter waitUntil(std::function<bool()> condition);

}  // namespace engine
