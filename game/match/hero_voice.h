// A single hero's own voice (a hero shown alone, outside a match): three clips on the audio
// source of its own object, played at once when an animation asks, also over itself.
// The seven heroes' components differ only in their names.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {
class AudioSource;
}

namespace game {

class HeroVoice : public engine::Component {
public:
    void pushingSound();
    void happySound();
    void sadSound();

    void readProperties(const engine::Properties& p) override;
    void awake() override;

private:
    void playClip(const std::string& clip);

    std::string pushingCLip_, happyClip_, sadClip_;
    engine::AudioSource* audioSource_ = nullptr;
};

class Boy : public HeroVoice {};
class Zombie : public HeroVoice {};
class Pirate : public HeroVoice {};
class Robot : public HeroVoice {};
class Witch : public HeroVoice {};
class Ninja : public HeroVoice {};
class Rostam : public HeroVoice {};

}  // namespace game
