// Registers a voice relay's operations the ways the heroes' animation events call them: with
// the hero key in the name ("playPushingSound:boy"), without a key ("playPushingSound", which
// keeps the channel's clip), and as the figures' own events ("pushingSound", for this side's hero).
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
    // The heroes' animation sets name no key: the side's hero is the one set at set-up.
    relay.registerOperation("pushingSound", [&relay] { relay.playPushingSound(relay.sideHero()); });
    relay.registerOperation("happySound", [&relay] { relay.playHappySound(relay.sideHero()); });
    relay.registerOperation("sadSound", [&relay] { relay.playSadSound(relay.sideHero()); });
}

}  // namespace game
