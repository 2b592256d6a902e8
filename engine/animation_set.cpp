/*
 * Turns the JSON text of an animation set into checked, time-ordered data and caches the result by
 * name. AnimationLibrary::get reads the text and hands it to AnimationSet::parse, which builds the
 * states first and then checks the default state and the transition targets against them. Optional
 * fields of the wrong type fall back to defaults and malformed list entries are skipped, while an
 * unknown property, a key value of the wrong kind or a dangling state name rejects the whole set.
 * The cache has no lock, so calls on one library must not overlap.
 */
#include "engine/animation_set.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/content_paths.h"
#include "engine/log.h"

namespace engine {

namespace {

using nlohmann::json;

// The match is exact and case-sensitive, and `out` is untouched on failure. An empty name, which
// is what a missing "property" reads as, matches nothing.
bool propertyFromName(const std::string& s, TrackProperty& out) {
    static const std::pair<const char*, TrackProperty> names[] = {
        {"position", TrackProperty::Position}, {"scale", TrackProperty::Scale},
        {"rotation", TrackProperty::Rotation}, {"color", TrackProperty::Color},
        {"alpha", TrackProperty::Alpha},       {"sprite", TrackProperty::Sprite},
        {"active", TrackProperty::Active},
    };
    for (const auto& [n, p] : names)
        if (s == n) {
            out = p;
            return true;
        }
    return false;
}

// Reads one key's value into `k` for the track's property.
bool readKeyValue(const json& v, TrackProperty property, Keyframe& k) {
    // Slots of `values` that the property doesn't use keep their zeros. On failure the key may be
    // partly written, so the caller must drop it.
    switch (property) {
        case TrackProperty::Sprite:
            if (!v.is_string()) return false;
            k.sprite = v.get<std::string>();
            return true;
        case TrackProperty::Active:
            if (!v.is_boolean()) return false;
            k.values[0] = v.get<bool>() ? 1.0f : 0.0f;
            return true;
        case TrackProperty::Rotation:
        case TrackProperty::Alpha:
            if (!v.is_number()) return false;
            k.values[0] = v.get<float>();
            return true;
        case TrackProperty::Scale:
            // A single number scales both axes: 2 gives (2, 2). Anything else must be a pair,
            // checked by the Position case below.
            if (v.is_number()) {
                k.values[0] = k.values[1] = v.get<float>();
                return true;
            }
            [[fallthrough]];
        case TrackProperty::Position:
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                return false;
            k.values[0] = v[0].get<float>();
            k.values[1] = v[1].get<float>();
            return true;
        case TrackProperty::Color:
            if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) return false;
                k.values[i] = v[i].get<float>();
            }
            // Keyframe values start at 0, so without this a three-part colour would be fully
            // transparent: [1, 0.5, 0] becomes 1, 0.5, 0, 1.
            if (v.size() == 3) k.values[3] = 1;
            return true;
    }
    return false;
}

// A value of the wrong type counts as missing, here and in the two readers below, so the caller
// can't tell the two apart.
std::string stringOr(const json& o, const char* key, std::string fallback = {}) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

float numberOr(const json& o, const char* key, float fallback) {
    auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<float>() : fallback;
}

bool boolOr(const json& o, const char* key, bool fallback) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// On failure `error` names the state and `out` may be half filled; parse() then gives up the whole
// set.
bool parseState(const std::string& name, const json& s, AnimationState& out, std::string& error) {
    if (!s.is_object()) {
        error = "state \"" + name + "\" is not an object";
        return false;
    }
    out.name = name;
    out.duration = std::max(0.0f, numberOr(s, "duration", 0));
    out.loop = boolOr(s, "loop", false);
    out.speed = numberOr(s, "speed", 1);
    if (auto tracks = s.find("tracks"); tracks != s.end() && tracks->is_array()) {
        for (const auto& t : *tracks) {
            if (!t.is_object()) continue;
            Track track;
            track.target = stringOr(t, "target");
            // This comes before the keys are looked at, so a bad property rejects the set even
            // when the track has no keys.
            if (!propertyFromName(stringOr(t, "property"), track.property)) {
                error = "state \"" + name + "\": unknown track property \"" +
                        stringOr(t, "property") + "\"";
                return false;
            }
            auto keys = t.find("keys");
            if (keys == t.end() || !keys->is_array()) continue;
            for (const auto& k : *keys) {
                Keyframe key;
                // A key without "v" is skipped, but one whose "v" doesn't fit the property is an
                // error.
                if (!k.is_object() || !k.contains("v")) continue;
                key.time = numberOr(k, "t", 0);
                if (!readKeyValue(k["v"], track.property, key)) {
                    error = "state \"" + name + "\": a key of a " + stringOr(t, "property") +
                            " track has a value of the wrong kind";
                    return false;
                }
                track.keys.push_back(std::move(key));
            }
            // Keys may be written in any order. The stable sort keeps file order for equal times,
            // so two keys at 0.5 stay as written.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
            // Tracks left without keys are dropped, so each stored track has at least one.
            if (!track.keys.empty()) out.tracks.push_back(std::move(track));
        }
    }
    if (auto events = s.find("events"); events != s.end() && events->is_array()) {
        for (const auto& e : *events) {
            if (!e.is_object()) continue;
            TimelineEvent ev{numberOr(e, "t", 0), stringOr(e, "operation"), stringOr(e, "target")};
            // An event without an operation would have nothing to call, so it is left out.
            if (!ev.operation.empty()) out.events.push_back(std::move(ev));
        }
        std::stable_sort(
            out.events.begin(), out.events.end(),
            [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
    }
    return true;
}

}  // namespace

const AnimationState* AnimationSet::state(std::string_view name) const {
    // The map's transparent comparison allows the lookup without building a std::string. The
    // pointer stays valid only while the set and its entry exist.
    auto it = states.find(name);
    return it == states.end() ? nullptr : &it->second;
}

std::optional<AnimationSet> AnimationSet::parse(std::string name, std::string_view text,
                                                std::string* error) {
    std::string problem;
    // With exceptions turned off, malformed text gives a discarded value, which is tested below,
    // instead of a throw.
    auto doc = json::parse(text, nullptr, false);
    AnimationSet set;
    set.name = std::move(name);
    auto fail = [&](std::string why) -> std::optional<AnimationSet> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    auto states = doc.find("states");
    if (states == doc.end() || !states->is_object() || states->empty())
        return fail("no \"states\"");
    for (const auto& [stateName, body] : states->items()) {
        AnimationState state;
        if (!parseState(stateName, body, state, problem)) return fail(problem);
        set.states.emplace(stateName, std::move(state));
    }
    // The fallback is the first name in map order, not file order: with "walk" written before
    // "idle" it is "idle". begin() is valid because an empty "states" was rejected above.
    set.defaultState = stringOr(doc, "defaultState", set.states.begin()->first);
    if (!set.state(set.defaultState))
        return fail("default state \"" + set.defaultState + "\" is not a state");
    if (auto transitions = doc.find("transitions");
        transitions != doc.end() && transitions->is_array()) {
        for (const auto& t : *transitions) {
            if (!t.is_object()) continue;
            Transition tr;
            tr.from = stringOr(t, "from");
            tr.to = stringOr(t, "to");
            tr.afterEnd = boolOr(t, "afterEnd", false);
            // States are all loaded by now, so a target may be any of them. A missing "to" reads
            // as an empty name and is looked up the same way.
            if (!set.state(tr.to))
                return fail("a transition goes to \"" + tr.to + "\", which is not a state");
            if (auto when = t.find("when"); when != t.end() && when->is_object())
                for (const auto& [flag, value] : when->items())
                    if (value.is_boolean()) tr.when.emplace_back(flag, value.get<bool>());
            set.transitions.push_back(std::move(tr));
        }
    }
    return set;
}

std::shared_ptr<const AnimationSet> AnimationLibrary::get(const std::string& name) {
    // A remembered null is returned here as well, without reading the file again.
    if (auto it = sets_.find(name); it != sets_.end()) return it->second;
    std::shared_ptr<const AnimationSet> result;
    auto text = content_->readText("animations/" + name + ".json");
    if (!text) {
        logWarning("Animation set \"" + name + "\" not found");
    } else {
        std::string error;
        if (auto set = AnimationSet::parse(name, *text, &error))
            result = std::make_shared<const AnimationSet>(std::move(*set));
        else
            logWarning("Animation set \"" + name + "\" is not valid: " + error);
    }
    sets_.emplace(name, result);  // a missing set is remembered too: warned about once
    return result;
}

void AnimationLibrary::add(std::shared_ptr<const AnimationSet> set) {
    // Replaces any entry of that name, including a remembered null. Callers holding the earlier
    // set keep it alive through their own pointer.
    if (set) sets_[set->name] = std::move(set);
}

}  // namespace engine
