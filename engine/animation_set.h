// Animation sets: named states with timelines, a default state and transitions by boolean
// flags, read from content/animations/NAME.json (format in docs/content.md). Sets are parsed
// on first use and shared by every animator that plays them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace engine {

class ContentPaths;

enum class TrackProperty { Position, Scale, Rotation, Color, Alpha, Sprite, Active };

struct Keyframe {
    float time = 0;
    float values[4] = {0, 0, 0, 0};  // x y / scale x y / degrees / r g b a / alpha / active
    std::string sprite;              // Sprite tracks
};

struct Track {
    std::string target;  // "" for the animator's object, else a child path ("Arm/Hand")
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // by time
};

struct TimelineEvent {
    float time = 0;
    std::string operation;  // a named operation of a component
    std::string target;     // "" for the animator's object, else a child path
};

struct AnimationState {
    std::string name;
    float duration = 0;
    bool loop = false;
    float speed = 1;
    std::vector<Track> tracks;
    std::vector<TimelineEvent> events;  // by time
};

struct Transition {
    std::string from;  // "" : from any other state
    std::string to;
    std::vector<std::pair<std::string, bool>> when;  // every flag must have this value
    bool afterEnd = false;                           // only once `from` has played to its end
};

struct AnimationSet {
    std::string name;
    std::string defaultState;
    std::map<std::string, AnimationState, std::less<>> states;
    std::vector<Transition> transitions;

    const AnimationState* state(std::string_view name) const;
    // Parses a set from JSON text; nullopt (and `error` set) when it is not a valid set.
    static std::optional<AnimationSet> parse(std::string name, std::string_view json,
                                             std::string* error = nullptr);
};

// Parsed sets by resource name, each read once.
class AnimationLibrary {
public:
    explicit AnimationLibrary(const ContentPaths& content) : content_(&content) {}
    // The set, or null (with a warning logged once) when there is no valid set of that name.
    std::shared_ptr<const AnimationSet> get(const std::string& name);
    void add(std::shared_ptr<const AnimationSet> set);

private:
    const ContentPaths* content_;
    std::map<std::string, std::shared_ptr<const AnimationSet>, std::less<>> sets_;
};

}  // namespace engine
