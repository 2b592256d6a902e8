// Drives the engine headless for screen tests, the way a player would:
//
//     engine::Harness game;                 // or Harness game({.setup = game::registerAll});
//     game.open("GameWithBot");
//     game.runSeconds(4);                   // intro done
//     game.press("pullBtn");                // a real press at the centre of the object
//     EXPECT_NEAR(game.x("Rope"), 0.04, 1e-6);
//     game.runSeconds(1);
//     EXPECT_EQ(game.text("countDownText"), "00:29");
//
// Presses go through the input path: a hidden, covered or non-interactable button does
// nothing. Names are looked up like Engine::find (open scene, then kept objects; a path
// "Panel/Title" works too). Reading a missing object fails the running test with a clear
// message and returns an empty value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"

namespace engine {

struct HarnessOptions {
    // Registers the game's components and scenes (runs before anything opens).
    std::function<void(Engine&)> setup;
    std::uint64_t seed = 1;
    // Searched before the default content directories (test fixtures).
    std::vector<std::filesystem::path> extraContent;
    // Build a draw list every frame (drawList() builds one on demand anyway).
    bool drawEveryFrame = false;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    // The setup every Harness runs before its own (a test program sets it once, e.g. the game's
    // registerAll).
    static void setDefaultSetup(std::function<void(Engine&)> setup);

    Engine& engine() { return *engine_; }
    HeadlessBackend& backend() { return *backend_; }
    HeadlessAudio& audio() { return backend_->headlessAudio(); }
    LogCapture& log() { return log_; }

    // Opens a scene at once (as a reload does); false when it cannot be built.
    bool open(const std::string& scene);
    void runFrames(int frames);
    // As many 1/60 s frames as it takes for `seconds` of game time to pass.
    void runSeconds(double seconds);
    // Runs frames until `condition` holds or `maxSeconds` of game time pass; whether it held.
    bool runUntil(const std::function<bool()>& condition, double maxSeconds = 10);
    // Frames paced by the wall clock, about 60 a second, each as long in game time as it
    // really took (at most 1/20 s): for screens that talk to a real server, whose own timers
    // run in wall time. Until `condition` holds or `wallSeconds` pass; whether it held.
    bool runUntilWall(const std::function<bool()>& condition, double wallSeconds = 20);
    void runWallSeconds(double wallSeconds);
    const std::string& sceneName() const;

    // --- input (each takes one frame)
    // A tap at the centre of the object's rect (a world object: its position through the
    // camera). True when the press reached that object, something inside it, or (for a part
    // that takes no presses itself, like a button's label) the object that holds it.
    bool press(std::string_view name);
    void pressAt(Vec2 point);
    // Pointer held down on the object / released (for pressed looks and drags).
    void pointerDown(std::string_view name);
    void pointerDownAt(Vec2 point);
    void pointerMoveTo(Vec2 point);
    void pointerUp();
    // Drags from the centre of the object by `dy` reference pixels (positive = down), over a
    // few frames.
    void drag(std::string_view name, float dy);
    void wheel(std::string_view name, float steps);
    void type(const std::string& text);
    void key(Key key);
    void back();
    InputState& nextInput() { return backend_->nextInput(); }

    // --- what is there
    GameObject* object(std::string_view name);
    bool exists(std::string_view name) { return object(name) != nullptr; }
    // Shown: the object exists and is active in the hierarchy.
    bool active(std::string_view name);
    // The Text (or InputField) string of the object.
    std::string text(std::string_view name);
    float x(std::string_view name);
    float y(std::string_view name);
    Vec3 position(std::string_view name);
    RectF rect(std::string_view name);
    bool interactable(std::string_view name);
    template <class T>
    T* find(std::string_view name) {
        GameObject* o = object(name);
        return o ? o->getComponent<T>() : nullptr;
    }
    // Builds the draw list of the current state and returns it.
    const DrawList& drawList();
    // Every text that the draw list would show.
    std::vector<std::string> shownTexts();

private:
    GameObject* require(std::string_view name);
    Vec2 centreOf(GameObject& object);

    LogCapture log_;
    HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<Engine> engine_;
    DrawList drawList_;
};

}  // namespace engine
