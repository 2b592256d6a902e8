/*
 * Runs the SDL window, input, pacing and drawing behind the engine's Backend interface. create()
 * starts SDL and fills an Impl step by step, and returns a backend only when window and renderer
 * exist. Each frame, pollInput() feeds the waiting SDL events through Impl::handle(), which writes
 * one-time events straight into the InputState and keeps lasting state (pointer, buttons, fingers,
 * Back) in Impl to be copied out at the end. present() draws the list and measures how long the
 * frame then waited; while backgrounded it skips drawing.
 */
#include "engine/sdl/sdl_backend.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Runs in the page's JavaScript. A browser may lack the clipboard API or refuse the write; both
// cases are ignored, so the game gets no answer either way.
EM_JS(void, quorvi_copy_to_clipboard, (const char* text), {
    if (navigator.clipboard) navigator.clipboard.writeText(UTF8ToString(text)).catch(function(){});
});
#endif

#include <algorithm>
#include <set>

#include "engine/log.h"
#include "engine/sdl/font_cache.h"
#include "engine/sdl/letterbox.h"
#include "engine/sdl/sdl_audio_device.h"
#include "engine/sdl/sdl_canvas.h"

namespace engine::sdl {

namespace {

// Folds keypad digits and Enter onto the main keys, and Escape and the Android back key onto
// Key::Back. A key outside the table gives nullopt, and handle() drops it.
std::optional<Key> keyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_1:
        case SDLK_KP_1:
            return Key::Num1;
        case SDLK_2:
        case SDLK_KP_2:
            return Key::Num2;
        case SDLK_3:
        case SDLK_KP_3:
            return Key::Num3;
        case SDLK_4:
        case SDLK_KP_4:
            return Key::Num4;
        case SDLK_5:
        case SDLK_KP_5:
            return Key::Num5;
        case SDLK_6:
        case SDLK_KP_6:
            return Key::Num6;
        case SDLK_7:
        case SDLK_KP_7:
            return Key::Num7;
        case SDLK_8:
        case SDLK_KP_8:
            return Key::Num8;
        case SDLK_9:
        case SDLK_KP_9:
            return Key::Num9;
        case SDLK_0:
        case SDLK_KP_0:
            return Key::Num0;
        case SDLK_F3:
            return Key::F3;
        default:
            return std::nullopt;
    }
}

// Held keys repeat only where repeating is editing; a held Space must not keep pulling.
bool repeats(Key key) {
    return key == Key::Backspace || key == Key::Left || key == Key::Right;
}

bool isBack(SDL_Keycode code) {
    return code == SDLK_ESCAPE || code == SDLK_AC_BACK;
}

}  // namespace

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    double presentWait = 0;  // seconds the last present spent waiting
    bool unpaced = false;
    std::unique_ptr<FontCache> fonts;
    std::unique_ptr<SdlCanvas> canvas;
    std::unique_ptr<SdlAudioDevice> audio;

    // Performance counter values, where 0 means no frame yet. lastPresent moves on only when
    // present() does its own pacing.
    Uint64 lastFrame = 0;
    Uint64 lastPresent = 0;
    // Kept between polls, so a frame without pointer events still reports the last position.
    Vec2 pointer;
    bool mouseDown = false;
    std::set<SDL_FingerID> fingers;
    // The finger whose motion the pointer follows; handed on when it lifts while others stay down.
    SDL_FingerID leadFinger = 0;
    bool backHeld = false;
    bool backgrounded = false;

    ~Impl() {
        // The canvas holds a reference to the fonts, so it goes before them, and everything that
        // uses SDL goes before SDL_Quit. Members may still be null here, as create() drops a
        // half-built Impl when a step fails.
        audio.reset();
        canvas.reset();
        fonts.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Mouse events come in window units, which differ from renderer pixels on a high-DPI display,
    // so the letterbox is fitted to the window size here. In a 1280 x 720 window the scale is 2/3,
    // and (640, 360) becomes (960, 540).
    Vec2 fromWindow(float x, float y) const {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return Letterbox::fit(static_cast<float>(w), static_cast<float>(h)).toReference({x, y});
    }

    // SDL gives touches as fractions of the window, so they are scaled to window units and then
    // follow the mouse's path.
    Vec2 fromFinger(float nx, float ny) const {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return fromWindow(nx * static_cast<float>(w), ny * static_cast<float>(h));
    }

    // A phone's home button, or a minimised window on a desktop; told once per change.
    void setBackgrounded(bool paused, InputState& in) {
        if (paused == backgrounded) return;
        backgrounded = paused;
        (paused ? in.appPaused : in.appResumed) = true;
    }

    void handle(const SDL_Event& e, InputState& in) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                in.quitRequested = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                setBackgrounded(true, in);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                setBackgrounded(false, in);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) setBackgrounded(true, in);
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) setBackgrounded(false, in);
#ifdef __EMSCRIPTEN__
                // A browser tab that is hidden or shown again comes as HIDDEN and SHOWN.
                if (e.window.event == SDL_WINDOWEVENT_HIDDEN) setBackgrounded(true, in);
                if (e.window.event == SDL_WINDOWEVENT_SHOWN) setBackgrounded(false, in);
#endif
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL derives from touches are skipped, since the finger cases
                // already handle the touch and it would otherwise press twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                pointer =
                    fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                mouseDown = true;
                in.pointerPressed = true;
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                pointer =
                    fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                // A release counts only when its press was seen here.
                if (mouseDown) in.pointerReleased = true;
                mouseDown = false;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                pointer =
                    fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEWHEEL: {
                float steps = e.wheel.preciseY;
                // A flipped wheel reports the opposite sign; negating it gives both settings one
                // direction. Several wheel events in one poll add up, fractions included.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                in.wheel += steps;
                break;
            }
            case SDL_FINGERDOWN:
                if (fingers.empty()) leadFinger = e.tfinger.fingerId;
                fingers.insert(e.tfinger.fingerId);
                pointer = fromFinger(e.tfinger.x, e.tfinger.y);
                in.pointerPressed = true;
                break;
            case SDL_FINGERMOTION:
                if (e.tfinger.fingerId == leadFinger)
                    pointer = fromFinger(e.tfinger.x, e.tfinger.y);
                break;
            case SDL_FINGERUP:
                // erase() returns 0 for a finger that was not down, and then nothing is released.
                if (!fingers.erase(e.tfinger.fingerId)) break;
                if (e.tfinger.fingerId == leadFinger)
                    pointer = fromFinger(e.tfinger.x, e.tfinger.y);
                // The pointer is released when the last finger lifts. With fingers 3 and 7 down
                // and 3 leading, lifting 3 passes the lead to 7, and lifting 7 then sets
                // pointerReleased.
                if (fingers.empty())
                    in.pointerReleased = true;
                else if (e.tfinger.fingerId == leadFinger)
                    leadFinger = *fingers.begin();
                break;
            case SDL_KEYDOWN: {
                auto key = keyOf(e.key.keysym.sym);
                // Unknown keys stop here, as do repeats of a held key other than Backspace, Left
                // and Right.
                if (!key || (e.key.repeat && !repeats(*key))) break;
                if (isBack(e.key.keysym.sym)) {
                    in.backPressed = true;
                    // backPressed lasts for one poll, while backHeld stays set until the key goes
                    // up.
                    backHeld = true;
                }
                in.keysPressed.push_back(*key);
                break;
            }
            case SDL_KEYUP:
                if (isBack(e.key.keysym.sym)) backHeld = false;
                break;
            case SDL_TEXTINPUT:
                // Appended, because one poll can bring several pieces of text.
                in.textInput += e.text.text;
                break;
            default:
                break;
        }
    }
};

std::unique_ptr<SdlBackend> SdlBackend::create(ContentPaths content,
                                               std::unique_ptr<AudioDevice> silentAudio,
                                               const SdlBackendOptions& options) {
    // Touches arrive as fingers; without this SDL would also report each one as a mouse click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The other direction is off as well, so a mouse click does not also arrive as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Makes Android deliver its back button as a key event, which keyOf() can then map.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Audio is left out, because SdlAudioDevice starts it separately and a machine without sound
    // should still get a window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logError(std::string("window: cannot start SDL: ") + SDL_GetError());
        return nullptr;
    }
    // Created only after SDL_Init has succeeded, since its destructor calls SDL_Quit. From here on
    // an early return cleans up through it.
    auto impl = std::make_unique<Impl>();
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        logError(std::string("window: cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(impl->window, 320, 180);
    impl->renderer = SDL_CreateRenderer(
        impl->window, -1,
        SDL_RENDERER_ACCELERATED | (options.unpaced ? 0 : SDL_RENDERER_PRESENTVSYNC));
    impl->unpaced = options.unpaced;
    if (impl->renderer) {
        impl->vsync = !options.unpaced;
    } else {
        logWarning(std::string("window: no accelerated renderer (") + SDL_GetError() +
                   "); drawing in software");
        // vsync stays false on this path, so present() paces the frames itself unless unpaced is
        // set.
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!impl->renderer) {
        logError(std::string("window: cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    // The canvas takes the fonts by reference, so they must exist first.
    impl->fonts = std::make_unique<FontCache>();
    impl->canvas = std::make_unique<SdlCanvas>(impl->renderer, content, *impl->fonts);
    impl->audio = std::make_unique<SdlAudioDevice>(content, std::move(silentAudio));
    SDL_StartTextInput();
    // The constructor is private, out of reach of make_unique.
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
SdlBackend::~SdlBackend() = default;

void SdlBackend::pollInput(InputState& input) {
    // These fields describe one poll only. Without the reset, a press or a typed letter would be
    // seen again in the next frame.
    input.pointerPressed = false;
    input.pointerReleased = false;
    input.wheel = 0;
    input.backPressed = false;
    input.keysPressed.clear();
    input.textInput.clear();
    input.quitRequested = false;
    input.appPaused = false;
    input.appResumed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        impl_->handle(event, input);
    input.pointer = impl_->pointer;
    // A press and release within one poll leave pointerDown false, with pointerPressed and
    // pointerReleased both true.
    input.pointerDown = impl_->mouseDown || !impl_->fingers.empty();
    input.backHeld = impl_->backHeld;
}

double SdlBackend::frameDuration() {
    Uint64 now = SDL_GetPerformanceCounter();
    Uint64 last = impl_->lastFrame;
    impl_->lastFrame = now;
    // The first call has nothing to measure from, so it reports one frame at 60 a second.
    if (last == 0) return 1.0 / 60;
    double seconds =
        static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
    // A stall of 2 seconds is reported as 0.1.
    return std::clamp(seconds, 0.0, kMaxFrameSeconds);
}

void SdlBackend::present(const DrawList& list) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    if (impl_->backgrounded) {
        // Nothing is seen (and a phone forbids drawing in the background); don't spin either,
        // unless someone else paces the frames.
        const Uint64 before = SDL_GetPerformanceCounter();
        if (!impl_->unpaced) SDL_Delay(16);
        // The sleep is recorded as waiting, so that it is not mistaken for time spent on the
        // frame.
        impl_->presentWait = static_cast<double>(SDL_GetPerformanceCounter() - before) /
                             static_cast<double>(frequency);
        return;
    }
    impl_->canvas->draw(list);
    // From here on the frame waits: for its slot without vsync, for the display with it.
    const Uint64 waitStart = SDL_GetPerformanceCounter();
    if (!impl_->vsync && !impl_->unpaced) {
        // Without vsync the loop would spin as fast as it can; hold it near 60 frames a second.
        Uint64 target = impl_->lastPresent + frequency / 60;
        Uint64 now = SDL_GetPerformanceCounter();
        if (impl_->lastPresent != 0 && now < target) {
            // Turns counter ticks into whole milliseconds, rounded down: at 1000000 ticks a
            // second, 9400 ticks left ask for a delay of 9 ms.
            SDL_Delay(static_cast<Uint32>((target - now) * 1000 / frequency));
        }
        // Read again after the delay, so the next slot counts from this frame's real time and a
        // late frame is not followed by a burst of short ones.
        impl_->lastPresent = SDL_GetPerformanceCounter();
    }
    SDL_RenderPresent(impl_->renderer);
    // With vsync, SDL_RenderPresent can itself block until the display is ready, so the end time
    // is taken after it.
    impl_->presentWait = static_cast<double>(SDL_GetPerformanceCounter() - waitStart) /
                         static_cast<double>(frequency);
}

double SdlBackend::lastPresentWaitSeconds() const {
    return impl_->presentWait;
}

AudioDevice& SdlBackend::audio() {
    // create() sets this before it hands out a backend, even when no audio device opened.
    return *impl_->audio;
}

const TextMetrics& SdlBackend::textMetrics() const {
    return *impl_->fonts;
}

void SdlBackend::setClipboardText(const std::string& text) {
#ifdef __EMSCRIPTEN__
    // SDL keeps a page's clipboard to itself; the system's is the browser's to reach.
    quorvi_copy_to_clipboard(text.c_str());
#else
    SDL_SetClipboardText(text.c_str());
#endif
}

void SdlBackend::openUrl(const std::string& url) {
    // Only web and mail addresses: a link that came from outside must not start some other
    // handler (a file, a custom scheme) on the player's machine.
    auto startsWith = [&](std::string_view prefix) { return url.rfind(prefix, 0) == 0; };
    if (!startsWith("https://") && !startsWith("http://") && !startsWith("mailto:")) {
        logWarning("refusing to open an address that is not a web or mail address");
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        logWarning(std::string("cannot open address: ") + SDL_GetError());
    }
}

}  // namespace engine::sdl
