// Registers a voice relay's three operations for every hero key (and for keys the game does
// not know, under the bare name), the way the heroes' animation events call them.
#pragma once

#include <string>

#include "engine/component.h"
#include "game/state/records/hero_keys.h"

namespace game {

template <class Relay>
void registerVoiceOperations(Relay& relay) {
    auto add = [&relay](const std::string& key) {
        const std::string suffix = key.empty() ? "" : ":" + key;
        relay.registerOperation("playPushingSound" + suffix,
                                [&relay, key] { relay.playPushingSound(key); });
        relay.registerOperation("playHappySound" + suffix,
                                [&relay, key] { relay.playHappySound(key); });
        relay.registerOperation("playSadSound" + suffix,
                                [&relay, key] { relay.playSadSound(key); });
    };
    for (std::string_view key : kHeroKeys)
        add(std::string(key));
    add("");
}

}  // namespace game
