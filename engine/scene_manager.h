// Scenes by name: each is a layout file (content/scenes/NAME.json by default) plus optional
// set-up code that runs after the objects are built and before they awake.
//
// A background load (loadAsync) reads the layout over the following frames, holds its progress
// at 0.9 until activation is allowed, and then replaces the open scene in the frame after:
// objects of the old scene are destroyed (kept objects survive), the new ones awake and start.
// load() replaces the open scene at once (reloading the open scene uses it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Engine;
class Scene;

using SceneSetup = std::function<void(Scene&)>;

// A background load under way. Shared by the requester and the scene manager.
class SceneLoad {
public:
    explicit SceneLoad(std::string sceneName) : sceneName_(std::move(sceneName)) {}
    const std::string& sceneName() const { return sceneName_; }
    // 0 at the start, 0.9 once loaded (while activation is held back), 1 once active.
    float progress() const { return progress_; }
    // The new scene is active, or the load failed (see failed()).
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool activationAllowed() const { return allowActivation_; }
    void allowActivation(bool allow = true) { allowActivation_ = allow; }

    struct Access;

private:
    friend struct Access;
    std::string sceneName_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool allowActivation_ = false;
    unsigned long long readyFrame_ = 0;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void registerScene(std::string name, SceneSetup setup = {});
    void registerScene(std::string name, std::string layoutFile, SceneSetup setup);
    // Registered, or a layout file of that name exists.
    bool has(std::string_view name) const;

    // Starts a background load; activation is held back until allowed on the returned load.
    std::shared_ptr<SceneLoad> loadAsync(const std::string& name, bool allowActivation = false);
    // Replaces the open scene now; false (and the open scene stays) when the scene cannot be
    // built. Components of the old scene are destroyed before the new ones wake.
    bool load(const std::string& name);
    // Loads the open scene again, at once.
    bool reload();

    const std::string& activeSceneName() const;
    Scene& activeScene() const;

    // Advances background loads and makes a pending activation; the engine calls it once per
    // frame after the due tasks.
    void step();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
