/*
 * Steps a state machine of timelines and writes the sampled values to the animator's object and
 * its children. Each update() goes through advance(), which tries the transitions first, then
 * moves the state time, fires the events passed on the way and applies the pose. Every change of
 * state goes through enter(), which restarts the time and raises generation_. Event operations may
 * enter another state or destroy the animator, so advance() and fireEvents() check for both before
 * going on.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation_set.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"

namespace engine {

namespace {

// Animation time is a sum of float frame durations: a key frame counts as reached when the
// time is within this of it, so that 60 frames of 1/60 s reach a key at 1 s.
constexpr float kTimeEpsilon = 1e-4f;

// The key pair around `t` and the blend between them.
const Keyframe* sample(const Track& track, float t, const Keyframe*& next, float& blend) {
    // Needs at least one key, sorted by time. Outside the keys the first or last one holds and
    // `next` stays null, so the caller does not blend. With keys at 1 s and 3 s, t = 1.5 returns
    // the first with blend 0.25; values 10 and 20 then give 12.5.
    const auto& keys = track.keys;
    next = nullptr;
    blend = 0;
    if (t <= keys.front().time) return &keys.front();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            next = &keys[i];
            blend = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return &keys[i - 1];
        }
    }
    return &keys.back();
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

void setColor(GameObject& o, Color c) {
    if (auto* s = o.getComponent<SpriteRenderer>()) s->setColor(c);
    if (auto* i = o.getComponent<Image>()) i->setColor(c);
    if (auto* t = o.getComponent<Text>()) t->setColor(c);
}

void setAlpha(GameObject& o, float a) {
    // A CanvasGroup takes the alpha alone; the object's own sprite, image and text colors are left
    // as they are.
    if (auto* g = o.getComponent<CanvasGroup>()) {
        g->setAlpha(a);
        return;
    }
    if (auto* s = o.getComponent<SpriteRenderer>()) s->setColor(withAlpha(s->color(), a));
    if (auto* i = o.getComponent<Image>()) i->setColor(withAlpha(i->color(), a));
    if (auto* t = o.getComponent<Text>()) t->setColor(withAlpha(t->color(), a));
}

}  // namespace

bool Animator::setAnimationSet(const std::string& name) {
    // Before the animator is attached there is no engine to look the name up in, so it is only
    // stored, and true says nothing about whether the set exists. awake() loads it.
    if (!attached()) {
        initialSet_ = name;
        return true;
    }
    auto set = engine().animations().get(name);
    if (!set) {
        logWarning("Animator on \"" + gameObject().name() + "\": no animation set \"" + name +
                   "\"");
        return false;
    }
    setAnimationSet(std::move(set));
    return true;
}

void Animator::setAnimationSet(std::shared_ptr<const AnimationSet> set) {
    if (!set) return;
    set_ = std::move(set);
    enter(set_->state(set_->defaultState));
}

void Animator::setBool(std::string_view flag, bool value) {
    for (auto& [name, v] : flags_)
        if (name == flag) {
            v = value;
            return;
        }
    // Only stored here: the transitions read it at the next advance().
    flags_.emplace_back(std::string(flag), value);
}

bool Animator::getBool(std::string_view flag) const {
    for (const auto& [name, v] : flags_)
        if (name == flag) return v;
    return false;
}

bool Animator::play(std::string_view state) {
    if (!set_) return false;
    const AnimationState* s = set_->state(state);
    if (!s) {
        logWarning("Animator on \"" + gameObject().name() + "\": no state \"" + std::string(state) +
                   "\"");
        return false;
    }
    // Restarts the state even when it is already the current one.
    enter(s);
    return true;
}

const std::string& Animator::currentState() const {
    return stateName_;
}

bool Animator::stateFinished() const {
    // The exact comparison works because advance() stores the duration itself once the time comes
    // within the epsilon of it.
    return state_ && !state_->loop && stateTime_ >= state_->duration;
}

void Animator::enter(const AnimationState* state) {
    if (!state) return;
    state_ = state;
    stateName_ = state->name;
    stateTime_ = 0;
    begun_ = false;
    ++generation_;
    // Posed at once, so the new state's first values show without waiting for an advance().
    applyPose();
}

void Animator::checkTransitions() {
    if (!set_ || !state_) return;
    for (const Transition& t : set_->transitions) {
        // A transition from any state skips its own target; otherwise it would restart that state
        // on every advance while its flags hold.
        bool fromOk = t.from.empty() ? t.to != stateName_ : t.from == stateName_;
        if (!fromOk) continue;
        bool flagsOk = std::all_of(t.when.begin(), t.when.end(),
                                   [&](const auto& w) { return getBool(w.first) == w.second; });
        if (!flagsOk || (t.afterEnd && !stateFinished())) continue;
        // The first match in the set's order wins, and at most one transition is taken per
        // advance.
        enter(set_->state(t.to));
        return;
    }
}

void Animator::advance(float seconds) {
    if (!set_ || !state_) return;
    checkTransitions();
    float dt = seconds * speed_ * state_->speed;
    // Transitions have already been tried, so an animator at speed 0 still changes state on its
    // flags.
    if (dt <= 0) return;
    const unsigned generation = generation_;
    const bool first = !begun_;
    begun_ = true;  // before any event: an event may enter another state
    float from = stateTime_;
    const float duration = state_->duration;
    // A looping state of zero length takes the other branch, which keeps fmod from dividing by
    // zero.
    if (state_->loop && duration > 0) {
        float to = from + dt;
        bool includeStart = first;
        if (to >= duration - kTimeEpsilon) {
            fireEvents(from, duration - kTimeEpsilon, includeStart);
            if (generation != generation_ || destroyed()) return;
            from = 0;
            // At most one wrap fires events. With duration 1, from 0.9 and a step of 2.3, `to` is
            // 3.2: events from 0.9 to the end fire, then those from 0 to 0.2, and the loops
            // between are passed over without any.
            to = std::fmod(std::max(0.0f, to - duration), duration);
            includeStart = true;
        }
        stateTime_ = to;
        fireEvents(from, to, includeStart);
    } else {
        float to = from + dt;
        if (to >= duration - kTimeEpsilon) to = duration;
        stateTime_ = to;
        fireEvents(from, to, first);
    }
    if (generation != generation_ || destroyed()) return;
    applyPose();
}

void Animator::fireEvents(float from, float to, bool includeStart) {
    // Each call covers (from, to] widened by the epsilon; a segment that starts the state (or a
    // loop) also takes the events at its start.
    if (!state_ || !(to > from || includeStart)) return;
    const unsigned generation = generation_;
    const AnimationState* state = state_;
    // The window is [from + epsilon, to + epsilon), so one step's upper limit is the next one's
    // lower and an event on the boundary fires once.
    const float lower = includeStart ? -1.0f : from + kTimeEpsilon;
    const float upper = to + kTimeEpsilon;
    for (const TimelineEvent& e : state->events) {
        if (e.time < lower || e.time >= upper) continue;
        GameObject* target = targetOf(e.target);
        bool handled = false;
        if (target) {
            // The count is read again on each pass because an operation may add or remove
            // components. Each component that knows the operation gets it, not just the first.
            for (std::size_t i = 0; i < target->componentCount(); ++i) {
                Component* c = target->component(i);
                if (c && !c->destroyed() && c->invokeOperation(e.operation)) handled = true;
                if (destroyed() || generation != generation_) return;
            }
        }
        if (!handled)
            logWarning("Animation event \"" + e.operation + "\" of \"" + stateName_ +
                       "\" found no receiver");
        if (destroyed() || generation != generation_) return;
    }
}

GameObject* Animator::targetOf(const std::string& path) {
    return path.empty() ? &gameObject() : gameObject().findChild(path);
}

const std::vector<GameObject*>& Animator::trackTargets() {
    const std::uint64_t version = engine().hierarchyVersion();
    if (trackTargetsState_ != state_ || trackTargetsVersion_ != version) {
        trackTargets_.clear();
        for (const Track& track : state_->tracks)
            trackTargets_.push_back(targetOf(track.target));
        trackTargetsState_ = state_;
        trackTargetsVersion_ = version;
    }
    return trackTargets_;
}

void Animator::applyPose() {
    if (!state_) return;
    const AnimationState* state = state_;
    // A reference to the cache, not a copy: a nested applyPose() refills it in place, and the
    // check in the loop stops before a stale index is used.
    const std::vector<GameObject*>& targets = trackTargets();
    for (std::size_t t = 0; t < state->tracks.size(); ++t) {
        // A track that switches an object on can wake code that enters another state.
        if (trackTargetsState_ != state) break;
        const Track& track = state->tracks[t];
        GameObject* target = targets[t];
        if (!target || target->destroyed()) continue;
        const Keyframe* next = nullptr;
        float blend = 0;
        const Keyframe* k = sample(track, stateTime_, next, blend);
        auto value = [&](int i) {
            return next ? lerp(k->values[i], next->values[i], blend) : k->values[i];
        };
        switch (track.property) {
            case TrackProperty::Position:
                target->setPosition(value(0), value(1));
                break;
            case TrackProperty::Scale:
                target->setScale(Vec2{value(0), value(1)});
                break;
            case TrackProperty::Rotation:
                target->setRotation(value(0));
                break;
            case TrackProperty::Color:
                setColor(*target, {value(0), value(1), value(2), value(3)});
                break;
            case TrackProperty::Alpha:
                setAlpha(*target, value(0));
                break;
            // Sprites and the active switch do not blend; the earlier key holds until the next
            // one's time is reached.
            case TrackProperty::Sprite:
                if (auto* s = target->getComponent<SpriteRenderer>()) s->setSprite(k->sprite);
                if (auto* i = target->getComponent<Image>()) i->setSprite(k->sprite);
                break;
            case TrackProperty::Active:
                target->setActive(k->values[0] != 0);
                break;
        }
    }
}

void Animator::readProperties(const Properties& p) {
    p.read("animationSet", initialSet_);
    p.read("speed", speed_);
}

void Animator::awake() {
    // A set given before awake() wins over the stored name.
    if (!initialSet_.empty() && !set_) setAnimationSet(initialSet_);
}

void Animator::update() {
    advance(static_cast<float>(deltaTime()));
}

}  // namespace engine
