// Runs the timer tasks of one engine: resumes due tasks once per frame in the order they
// were started. Game code starts tasks through Component::startTask or Engine::startTask.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/task.h"

namespace engine {

class Component;

struct TaskState {
    enum class Wake { None, Time, Frame, EndOfFrame, Until };
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::coroutine_handle<> root;     // owns the coroutine frames
    std::coroutine_handle<> current;  // the innermost awaiting coroutine
    Wake wake = Wake::None;
    double dueTime = 0;
    std::uint64_t waitFrame = 0;  // frame in which the wait began
    std::function<bool()> condition;
    bool running = false;  // inside resume()
    bool finished = false;
    bool stopped = false;
};

class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    TaskHandle start(Task task, Component* owner);
    // Called by the engine each frame with the frame's game time.
    void beginFrame(std::uint64_t frame, double time) {
        frame_ = frame;
        time_ = time;
    }
    void resumeDue();
    void resumeEndOfFrame();
    std::size_t runningCount() const;

    std::uint64_t frame() const { return frame_; }
    double time() const { return time_; }

    // Stops and frees a task (or marks it when it is running right now).
    static void stop(TaskState& state);

private:
    void resume(TaskState& state);
    void compact();

    std::vector<std::shared_ptr<TaskState>> tasks_;
    std::uint64_t frame_ = 0;
    double time_ = 0;
    int depth_ = 0;
};

}  // namespace engine
