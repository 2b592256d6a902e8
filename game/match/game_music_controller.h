// The match screens' sound desk (scene object "GameMusicController"): the music channel, the
// effects channel and one voice channel per hero. Voices are asked for by the heroes'
// animations through the side relays (VoiceRelay: PlayerScript, RivalScript).
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class AudioSource;
}

namespace game {

class GameMusicController : public engine::Component {
public:
    void setPlayerName(const std::string& key) { playerName_ = key; }
    void setRivalName(const std::string& key) { rivalName_ = key; }
    const std::string& playerName() const { return playerName_; }
    const std::string& rivalName() const { return rivalName_; }

    void pullingSound();
    void happySound();
    void sadSound();
    void rivalPullingSound();
    void rivalHappySound();
    void rivalSadSound();
    void generalSpeechSound();
    void startMatchSound();
    void endMatchSound();
    void mainMusicSound();
    void mainLoadingSound();
    void stopMainMusicSound();

    void readProperties(const engine::Properties& p) override;
    void awake() override;

private:
    // Clip n (0 pulling, 1 happy, 2 sad) of the side's hero, on the side's channel. A voice
    // that still plays is not cut, so a burst of pulls does not stutter.
    void voice(const std::string& key, engine::AudioSource* channel, std::size_t clip);
    const std::vector<std::string>* soundsOf(const std::string& key) const;
    static void playClip(engine::AudioSource* channel, const std::string& clip);

    engine::GameObject* player_ = nullptr;
    engine::GameObject* rival_ = nullptr;
    std::string playerName_, rivalName_;
    engine::AudioSource* playerAudio_ = nullptr;
    engine::AudioSource* rivalAudio_ = nullptr;
    std::vector<std::string> boySounds_, zombieSounds_, pirateSounds_, robotSounds_, witchSounds_,
        ninjaSounds_, rostamSounds_;
    std::string popupSound_, startSound_, endSound_, mainSound_, loadingSound_;
    engine::AudioSource* mainMusic_ = nullptr;
    engine::AudioSource* mainSFX_ = nullptr;
};

}  // namespace game
