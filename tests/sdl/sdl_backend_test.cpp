/*
 * Feeds hand-made SDL events into the queue and checks the input state the backend makes of them,
 * along with its pause notices and frame timing. The fixture creates a backend on SDL's dummy
 * drivers, so the tests need no display. Events pushed by a test wait in SDL's queue until poll()
 * lets the backend drain them, so several pushes before one poll count as a single frame of input.
 * The same InputState is passed to successive polls, which is how held buttons carry over while
 * one-frame flags must go away.
 */
#include "engine/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace engine::sdl {
namespace {

// Stands in for the engine's silent device where these tests need one at all.
class NullAudio : public AudioDevice {
public:
    ClipInfo loadClip(const std::string&) override { return {}; }
    void play(int, const std::string&, bool, float) override {}
    void stop(int) override {}
    bool isPlaying(int) const override { return false; }
    void setVolume(int, float) override {}
    void setPaused(bool p) override { paused_ = p; }
    bool paused() const override { return paused_; }

private:
    bool paused_ = false;
};

class SdlBackendTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The driver variables are set before this call because SDL reads them when its subsystems
        // start.
        backend_ = SdlBackend::create({}, std::make_unique<NullAudio>());
        ASSERT_NE(backend_, nullptr);
    }

    // SDL_PushEvent copies the event and returns 1 only when it was queued; 0 means an event
    // filter dropped it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Positions are in window pixels. `which` stays 0, so the event passes for a real mouse and
    // not for one SDL made from a touch.
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Finger positions are fractions of the window, from 0 to 1, unlike the mouse's pixels.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(SDL_Keycode code, bool repeat = false, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }

    // Returns a copy, so a test can keep one frame's input while input_ moves on with the next
    // poll.
    InputState poll() {
        backend_->pollInput(input_);
        return input_;
    }

    std::unique_ptr<SdlBackend> backend_;
    InputState input_;
};

// The default window is 1280 x 720: two thirds of the reference space, no bars.
TEST_F(SdlBackendTest, MouseMapsIntoReferencePixels) {
    // The window scale is 2/3, so 640 x 360 divided by it gives 960 x 540.
    push(mouse(SDL_MOUSEBUTTONDOWN, 640, 360));
    InputState in = poll();
    EXPECT_TRUE(in.pointerPressed);
    EXPECT_TRUE(in.pointerDown);
    EXPECT_NEAR(in.pointer.x, 960, 0.01);
    EXPECT_NEAR(in.pointer.y, 540, 0.01);

    in = poll();  // nothing new: still held, no fresh press
    EXPECT_FALSE(in.pointerPressed);
    EXPECT_TRUE(in.pointerDown);

    // The release carries its own position, and the pointer has to follow it: 128 x 1.5 = 192 and
    // 72 x 1.5 = 108.
    push(mouse(SDL_MOUSEBUTTONUP, 128, 72));
    in = poll();
    EXPECT_TRUE(in.pointerReleased);
    EXPECT_FALSE(in.pointerDown);
    EXPECT_NEAR(in.pointer.x, 192, 0.01);
    EXPECT_NEAR(in.pointer.y, 108, 0.01);

    // A click synthesised from a touch is ignored: the finger itself already counted.
    SDL_Event synthetic = mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    push(synthetic);
    EXPECT_FALSE(poll().pointerPressed);
}

TEST_F(SdlBackendTest, FingersUseNormalisedPositionsAndTheFirstOneLeads) {
    // A quarter of 1280 is window pixel 320, which is 480 in reference pixels; half of 720 is 360,
    // which is 540.
    push(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
    InputState in = poll();
    EXPECT_TRUE(in.pointerPressed);
    EXPECT_NEAR(in.pointer.x, 480, 0.01);
    EXPECT_NEAR(in.pointer.y, 540, 0.01);

    push(finger(SDL_FINGERDOWN, 8, 0.75f, 0.5f));  // a second finger taps too
    push(finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f));
    in = poll();
    EXPECT_TRUE(in.pointerPressed);
    push(finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
    in = poll();
    // A release is reported when the last finger lifts, not when the first one does.
    EXPECT_FALSE(in.pointerReleased);  // finger 8 is still down
    EXPECT_TRUE(in.pointerDown);
    // With finger 7 gone, finger 8 steers the pointer: (0.5, 0.25) is window pixel (640, 180),
    // which is (960, 270) in reference pixels. The move and the lift arrive in one poll, and the
    // final position must survive both.
    push(finger(SDL_FINGERMOTION, 8, 0.5f, 0.25f));
    push(finger(SDL_FINGERUP, 8, 0.5f, 0.25f));
    in = poll();
    EXPECT_TRUE(in.pointerReleased);
    EXPECT_FALSE(in.pointerDown);
    EXPECT_NEAR(in.pointer.x, 960, 0.01);
    EXPECT_NEAR(in.pointer.y, 270, 0.01);
}

TEST_F(SdlBackendTest, KeysBackTextAndQuit) {
    push(key(SDLK_ESCAPE));
    push(key(SDLK_SPACE));
    push(key(SDLK_SPACE, true));      // held Space does not pull again
    push(key(SDLK_BACKSPACE, true));  // held Backspace keeps deleting
    push(key(SDLK_KP_3));
    push(key(SDLK_q));  // not an engine key
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The first character takes two bytes in UTF-8, so this also shows that typed text arrives
    // whole and is not cut down to ASCII.
    SDL_strlcpy(text.text.text, "é1", sizeof text.text.text);
    push(text);
    InputState in = poll();
    EXPECT_TRUE(in.backPressed);
    EXPECT_TRUE(in.backHeld);
    // The keys come in the order they were pushed. Escape becomes Back and the keypad's 3 becomes
    // Num3, while the repeated Space and the q leave no entry.
    EXPECT_EQ(in.keysPressed, (std::vector<Key>{Key::Back, Key::Space, Key::Backspace, Key::Num3}));
    EXPECT_EQ(in.textInput, "é1");
    EXPECT_FALSE(in.quitRequested);

    // Escape set Back as held, and the phone's back key releases it: both keys map to the same
    // Back state. The press flag, key list and text from the last poll must be empty again too.
    push(key(SDLK_AC_BACK, false, SDL_KEYUP));
    in = poll();
    EXPECT_FALSE(in.backPressed);
    EXPECT_FALSE(in.backHeld);
    EXPECT_TRUE(in.keysPressed.empty());
    EXPECT_TRUE(in.textInput.empty());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_TRUE(poll().quitRequested);
}

TEST_F(SdlBackendTest, BackgroundAndForegroundAreToldOnce) {
    std::vector<bool> told;
    // The handler is called from within pollInput, so `told` fills up during the polls below.
    backend_->setPauseHandler([&](bool paused) { told.push_back(paused); });
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    push(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;  // already in the background: no second notice
    push(e);
    poll();
    // The event type is still SDL_WINDOWEVENT from above; only the window event's kind changes.
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    e.type = SDL_APP_DIDENTERFOREGROUND;
    push(e);
    poll();
    // Four events make two notices: restoring the window already ended the pause, so the later
    // foreground event adds nothing.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    e = {};
    e.type = SDL_APP_TERMINATING;
    push(e);
    // When the system ends the app, game code sees the same flag as for a closed window.
    EXPECT_TRUE(poll().quitRequested);
}

TEST_F(SdlBackendTest, DrawsAndTimesFrames) {
    // Before the first frame there is no interval to measure, so a nominal sixtieth of a second is
    // returned.
    EXPECT_DOUBLE_EQ(backend_->frameDuration(), 1.0 / 60);
    DrawList list;
    list.commands.push_back(DrawRect{{100, 100, 400, 200}, {1, 0.5f, 0, 1}, 24});
    list.commands.push_back(DrawText{"Sandbox", 64, true, {0, 0, 1920, 200}});
    list.commands.push_back(DrawSprite{"missing"});
    backend_->present(list);
    // The second frame gives the backend an interval between two presents. How long that takes
    // depends on the machine, so only its bounds are checked.
    backend_->present(list);
    double next = backend_->frameDuration();
    EXPECT_GE(next, 0);
    EXPECT_LE(next, SdlBackend::kMaxFrameSeconds);
    EXPECT_GT(backend_->textMetrics().lineWidth("Sandbox", 64, true), 100);
}

}  // namespace
}  // namespace engine::sdl
