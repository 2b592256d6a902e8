/*
 * Drives an Engine on a headless backend for tests, turning calls such as press() or drag() into
 * input for the next frame and then running that frame. Reads go straight to the live objects, so
 * they show the state after the last frame run. Lookups through require() add a test failure when
 * the name is missing, while object() and active() stay quiet. The input helpers share the
 * backend's pending InputState: fill it first, then run the frame that consumes it.
 */
#include "engine/headless/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/button.h"
#include "engine/camera.h"
#include "engine/input_field.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "engine/ui_system.h"

namespace engine {

namespace {

std::function<void(Engine&)>& defaultSetup() {
    // A function-local static is built on first use, so a setup can be registered even during
    // another file's static initialisation.
    static std::function<void(Engine&)> setup;
    return setup;
}

bool isUnder(const GameObject* o, const GameObject& root) {
    // An object counts as being under itself, and a null `o` gives false.
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

}  // namespace

void Harness::setDefaultSetup(std::function<void(Engine&)> setup) {
    defaultSetup() = std::move(setup);
}

Harness::Harness(HarnessOptions options) {
    ContentPaths content = ContentPaths::defaults();
    // Added back to front because each addFront() goes ahead of the earlier ones: {a, b} is
    // searched as a, then b.
    for (auto it = options.extraContent.rbegin(); it != options.extraContent.rend(); ++it)
        content.addFront(*it);
    auto backend = std::make_unique<HeadlessBackend>(content);
    // The raw pointer is taken before ownership moves to the engine, and stays usable only as long
    // as engine_ lives.
    backend_ = backend.get();
    EngineOptions engineOptions;
    engineOptions.content = content;
    engineOptions.seed = options.seed;
    engine_ = std::make_unique<Engine>(std::move(backend), std::move(engineOptions));
    engine_->setDrawEveryFrame(options.drawEveryFrame);
    // The shared setup comes first, so the one in the options can build on or override what it
    // registered.
    if (defaultSetup()) defaultSetup()(*engine_);
    if (options.setup) options.setup(*engine_);
}

Harness::~Harness() = default;

bool Harness::open(const std::string& scene) {
    return engine_->scenes().load(scene);
}

void Harness::runFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->runFrame();
}

void Harness::runSeconds(double seconds) {
    // Rounds up to whole frames: 0.51 s is 30.6, so 31 run. The small subtraction stops a product
    // a hair above 60 from costing a 61st frame.
    runFrames(static_cast<int>(std::ceil(seconds * 60.0 - 1e-6)));
}

bool Harness::runUntil(const std::function<bool()>& condition, double maxSeconds) {
    const int limit = static_cast<int>(std::ceil(maxSeconds * 60.0));
    // The condition is tested before each frame and once more after the last, so one already true
    // costs no frame, and a limit of zero still tests it.
    for (int i = 0; i < limit; ++i) {
        if (condition()) return true;
        engine_->runFrame();
    }
    return condition();
}

bool Harness::runUntilWall(const std::function<bool()>& condition, double wallSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(wallSeconds);
    auto last = Clock::now();
    while (!condition()) {
        if (Clock::now() > deadline) {
            // Both exits restore the fixed 1/60 s step, which runSeconds() and runUntil() assume
            // when they convert seconds to frames.
            backend_->setFrameDuration(1.0 / 60.0);
            return false;
        }
        // Waits relative to the previous frame's start, so time spent in the frame is part of the
        // interval; a frame slower than that is followed by no sleep.
        std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        // After a stall the game advances by 0.05 s at most, so game time can fall behind the wall
        // clock.
        backend_->setFrameDuration(std::min(elapsed, 0.05));
        engine_->runFrame();
    }
    backend_->setFrameDuration(1.0 / 60.0);
    return true;
}

void Harness::runWallSeconds(double wallSeconds) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    // The extra second on the deadline lets the condition end the run, rather than the timeout.
    runUntilWall([&] { return std::chrono::steady_clock::now() >= until; }, wallSeconds + 1);
}

const std::string& Harness::sceneName() const {
    return engine_->scenes().activeSceneName();
}

GameObject* Harness::object(std::string_view name) {
    return engine_->find(name);
}

GameObject* Harness::require(std::string_view name) {
    GameObject* o = engine_->find(name);
    if (!o)
        ADD_FAILURE() << "No object \"" << name << "\" in scene \"" << sceneName()
                      << "\" or among the kept objects";
    return o;
}

Vec2 Harness::centreOf(GameObject& o) {
    if (o.rect()) {
        RectF r = o.rect()->screenRect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    Vec3 p = o.worldPosition();
    if (auto* camera = engine_->findFirst<Camera>()) return camera->worldToScreen({p.x, p.y});
    // With no camera, ten world units span the reference height, the origin sits at the centre and
    // y is flipped: (0, 1) lands a tenth of the height above the centre.
    return {kReferenceWidth / 2 + p.x * kReferenceHeight / 10,
            kReferenceHeight / 2 - p.y * kReferenceHeight / 10};
}

bool Harness::press(std::string_view name) {
    GameObject* o = require(name);
    if (!o) return false;
    Vec2 c = centreOf(*o);
    GameObject* hit = engine_->ui().hitTest(c);
    // A press on a label falls through to the button that holds it: that counts as reaching it.
    bool reached = hit && (isUnder(hit, *o) || isUnder(o, *hit)) && o->activeInHierarchy();
    // `reached` is worked out before this call because the press may close or destroy what was
    // hit. The press is sent even when something else covers the object, as a real tap would be.
    pressAt(c);
    return reached;
}

void Harness::pressAt(Vec2 point) {
    InputState& in = nextInput();
    in.pointer = point;
    // Press and release fall in the same frame with the pointer not held, which makes a whole tap
    // in one frame.
    in.pointerPressed = true;
    in.pointerReleased = true;
    in.pointerDown = false;
    engine_->runFrame();
}

void Harness::pointerDown(std::string_view name) {
    if (GameObject* o = require(name)) pointerDownAt(centreOf(*o));
}

void Harness::pointerDownAt(Vec2 point) {
    InputState& in = nextInput();
    in.pointer = point;
    in.pointerPressed = true;
    in.pointerDown = true;
    engine_->runFrame();
}

void Harness::pointerMoveTo(Vec2 point) {
    // Sets the position and no press or release flag, so drag() can call it between its down and
    // its up.
    InputState& in = nextInput();
    in.pointer = point;
    engine_->runFrame();
}

void Harness::pointerUp() {
    InputState& in = nextInput();
    in.pointerReleased = true;
    in.pointerDown = false;
    engine_->runFrame();
}

void Harness::drag(std::string_view name, float dy) {
    GameObject* o = require(name);
    if (!o) return;
    Vec2 start = centreOf(*o);
    pointerDownAt(start);
    // The movement is split evenly: a dy of 100 visits 25, 50, 75 and 100. With the press and the
    // release, a drag takes six frames.
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i)
        pointerMoveTo({start.x, start.y + dy * i / kSteps});
    pointerUp();
}

void Harness::wheel(std::string_view name, float steps) {
    GameObject* o = require(name);
    if (!o) return;
    InputState& in = nextInput();
    in.pointer = centreOf(*o);
    in.wheel = steps;
    engine_->runFrame();
}

void Harness::type(const std::string& text) {
    nextInput().textInput = text;
    engine_->runFrame();
}

void Harness::key(Key key) {
    InputState& in = nextInput();
    in.keysPressed.push_back(key);
    // The Back key is reported twice, in the key list and as its own flag, so code reading either
    // one sees it.
    if (key == Key::Back) in.backPressed = true;
    engine_->runFrame();
}

void Harness::back() {
    key(Key::Back);
}

bool Harness::active(std::string_view name) {
    GameObject* o = object(name);
    return o && o->activeInHierarchy();
}

std::string Harness::text(std::string_view name) {
    GameObject* o = require(name);
    if (!o) return {};
    // Text wins when an object carries both; one with neither adds a test failure and reads as
    // empty.
    if (auto* t = o->getComponent<Text>()) return t->text();
    if (auto* f = o->getComponent<InputField>()) return f->text();
    ADD_FAILURE() << "Object \"" << name << "\" has no Text or InputField";
    return {};
}

Vec3 Harness::position(std::string_view name) {
    GameObject* o = require(name);
    return o ? o->position() : Vec3{};
}

float Harness::x(std::string_view name) {
    return position(name).x;
}
float Harness::y(std::string_view name) {
    return position(name).y;
}

RectF Harness::rect(std::string_view name) {
    GameObject* o = require(name);
    if (!o) return {};
    if (o->rect()) return o->rect()->screenRect();
    Vec2 c = centreOf(*o);
    // An object without a rect gets a zero-sized one at its screen point.
    return {c.x, c.y, 0, 0};
}

bool Harness::interactable(std::string_view name) {
    GameObject* o = require(name);
    if (!o) return false;
    if (auto* b = o->getComponent<Button>()) return b->interactable();
    if (auto* f = o->getComponent<InputField>()) return f->interactable();
    ADD_FAILURE() << "Object \"" << name << "\" has no Button or InputField";
    return false;
}

const DrawList& Harness::drawList() {
    // The list is kept in a member so a reference can be returned; the next call, including one
    // through shownTexts(), overwrites it.
    drawList_ = engine_->buildDrawList();
    return drawList_;
}

std::vector<std::string> Harness::shownTexts() {
    std::vector<std::string> texts;
    for (const auto& c : drawList().commands)
        if (auto* t = std::get_if<DrawText>(&c)) texts.push_back(t->text);
    return texts;
}

}  // namespace engine
