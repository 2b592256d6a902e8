// The seam between the engine core and a backend (SDL2 window, headless, screenshot).
//
// The core never includes a platform header. Each frame it asks the backend for input and the
// frame's duration, and hands it a DrawList in the 1920 x 1080 reference space; the backend
// letterboxes that space into its window (or image) and draws it. Sound goes through
// AudioDevice, text metrics through TextMetrics, so that layout and `isPlaying` behave the same
// with and without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

constexpr float kReferenceWidth = 1920.0f;
constexpr float kReferenceHeight = 1080.0f;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

// A rectangle in reference pixels: origin at the top-left of the 1920 x 1080 space, y down.
struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

// A picture from content/art (name without extension: "heroes/boy/body" loads
// content/art/heroes/boy/body.svg or .png). Drawn stretched into `dest`, rotated by `rotation`
// degrees clockwise about `pivot` (0..1 within dest).
struct DrawSprite {
    std::string sprite;
    RectF dest;
    float rotation = 0;
    Vec2 pivot{0.5f, 0.5f};
    Color tint;
    bool flipX = false;
    bool flipY = false;
};

// A filled rectangle with rounded corners (radius in reference pixels, 0 for square).
struct DrawRect {
    RectF rect;
    Color color;
    float radius = 0;
};

struct DrawText {
    std::string text;     // UTF-8, may hold '\n'
    float fontSize = 36;  // reference pixels
    bool bold = false;
    RectF box;
    Color color;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Middle;
    bool wrap = false;
};

// Clip everything after a PushClip to the intersection of the open clip rectangles.
struct PushClip {
    RectF rect;
};
struct PopClip {};

using DrawCommand = std::variant<DrawSprite, DrawRect, DrawText, PushClip, PopClip>;

struct DrawList {
    Color clear{0.08f, 0.09f, 0.16f, 1};
    std::vector<DrawCommand> commands;
};

enum class Key : std::uint8_t {
    Space,
    Back,
    Enter,
    Backspace,
    Left,
    Right,
    Tab,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Num0,
    F3,  // the frame-time overlay
};

// What happened since the last frame. Pointer positions are in reference pixels
// (already un-letterboxed by the backend); a touch counts as the pointer.
struct InputState {
    bool pointerPressed = false;   // went down this frame
    bool pointerReleased = false;  // went up this frame
    bool pointerDown = false;      // held now
    Vec2 pointer;
    float wheel = 0;           // scroll steps, positive = content moves down (scroll up)
    bool backPressed = false;  // Back (Escape / Android back) went down this frame
    bool backHeld = false;
    std::vector<Key> keysPressed;  // keys that went down this frame, in order
    std::string textInput;         // UTF-8 text typed this frame
    bool quitRequested = false;    // the window was closed
    bool appPaused = false;        // the application went to the background this frame
    bool appResumed = false;       // ... and came back
};

struct ClipInfo {
    bool loaded = false;
    double lengthSeconds = 0;
};

// Sound output. A voice is one playing clip; ids are the engine's (one per AudioSource).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Loads content/audio/NAME.ogg (or .wav) once; later calls return the cached info.
    virtual ClipInfo loadClip(const std::string& name) = 0;
    virtual void play(int voice, const std::string& clip, bool loop, float volume) = 0;
    virtual void stop(int voice) = 0;
    virtual bool isPlaying(int voice) const = 0;
    virtual void setVolume(int voice, float volume) = 0;
    // The global pause: every voice holds its place; game time goes on.
    virtual void setPaused(bool paused) = 0;
    virtual bool paused() const = 0;
    // Advance sound time (the headless device ends voices when their clip would have ended).
    virtual void advance(double seconds) { (void)seconds; }
};

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width in reference pixels of one line of text.
    virtual float lineWidth(const std::string& utf8, float fontSize, bool bold) const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Gathers the input of this frame.
    virtual void pollInput(InputState& input) = 0;
    // Seconds of game time this frame lasts (headless: exactly 1/60).
    virtual double frameDuration() = 0;
    virtual void present(const DrawList& list) = 0;
    virtual AudioDevice& audio() = 0;
    virtual const TextMetrics& textMetrics() const = 0;
    virtual void setClipboardText(const std::string& text) { (void)text; }
    virtual void openUrl(const std::string& url) { (void)url; }
    // Whether present() really draws (false for headless: layout-only work may be skipped).
    virtual bool draws() const { return true; }
    // Seconds the last present() spent waiting rather than working: for the display's vertical
    // sync, or holding the loop near 60 frames a second. The frame's work is the rest.
    virtual double lastPresentWaitSeconds() const { return 0; }
};

}  // namespace engine
