/*
 * Checks which clip the player's and the rival's audio sources play when hero animations ask for a
 * voice. Requests go in through the components on the hero objects, as animation events would, and
 * the effect is read from the AudioSource of the same name. An operation may carry a key after a
 * colon, as in "playHappySound:zombie", which leads to the clip "zombie_happy".
 */
#include <gtest/gtest.h>

#include "bot_match_fixture.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "game/match/game_music_controller.h"

namespace game::testing {
namespace {

// The heroes' animations reach the voices through the side relays on the hero objects.
bool fromAnimation(engine::Harness& game, const char* hero, const char* operation) {
    engine::GameObject* o = game.object(hero);
    // Components are tried in order until one accepts the operation; false means that none did,
    // which the tests treat as a failure.
    for (std::size_t i = 0; i < o->componentCount(); ++i)
        if (o->component(i)->invokeOperation(operation)) return true;
    return false;
}

// Holds the heroes' own animations (and the intro), so that only the test asks for voices.
void quietHeroes(engine::Harness& game) {
    // All three objects must exist with an Animator, as the result is used without a null check.
    for (const char* name : {"player", "rival", "Intro"})
        game.find<engine::Animator>(name)->setEnabled(false);
}

TEST(MatchAudio, AVoiceStillPlayingIsNotRestartedByTheNextPull) {
    DataDir dir;
    BotMatch match({}, 1, false);
    auto& game = match.game();
    quietHeroes(game);
    auto* voice = game.find<engine::AudioSource>("player");
    ASSERT_TRUE(fromAnimation(game, "player", "playPushingSound:boy"));
    EXPECT_EQ(voice->clip(), "boy_voice");
    EXPECT_TRUE(voice->isPlaying());
    // The count covers the whole game, not one source, so the heroes are quieted first to keep
    // their own voices from changing it.
    const int plays = game.audio().playCount();
    game.runFrames(3);
    // If the clip had ended by now, a new voice would be allowed to start and the checks below
    // would prove nothing.
    ASSERT_TRUE(voice->isPlaying());
    ASSERT_TRUE(fromAnimation(game, "player", "playHappySound:boy"));
    EXPECT_EQ(game.audio().playCount(), plays);  // neither cut nor restarted
    EXPECT_EQ(voice->clip(), "boy_voice");
    EXPECT_EQ(game.find<GameMusicController>("GameMusicController")->playerName(), "boy");
}

TEST(MatchAudio, AnUnknownKeyPlaysTheChannelsCurrentClipOnTheRightSide) {
    DataDir dir;
    BotMatch match({}, 1, false);
    auto& game = match.game();
    quietHeroes(game);
    auto* rivalVoice = game.find<engine::AudioSource>("rival");
    ASSERT_TRUE(fromAnimation(game, "rival", "playHappySound:zombie"));
    EXPECT_EQ(rivalVoice->clip(), "zombie_happy");
    // Waits for the clip to end, because a voice still playing is left alone and would make the
    // later isPlaying check pass by itself.
    ASSERT_TRUE(game.runUntil([&] { return !rivalVoice->isPlaying(); }, 5));
    ASSERT_TRUE(fromAnimation(game, "rival", "playPushingSound"));  // a key such as "-1"
    EXPECT_EQ(rivalVoice->clip(), "zombie_happy");
    EXPECT_TRUE(rivalVoice->isPlaying());
    EXPECT_FALSE(game.find<engine::AudioSource>("player")->isPlaying());
}

TEST(MatchAudio, TheFiguresOwnEventsVoiceThatSidesHero) {
    DataDir dir;
    BotMatch match({.heroName = "witch"}, 1, false);
    auto& game = match.game();
    ASSERT_TRUE(fromAnimation(game, "player", "pushingSound"));
    EXPECT_EQ(game.find<engine::AudioSource>("player")->clip(), "witch_voice");
    // The bot's hero is not fixed by the test, so the expected clip name is built from what the
    // controller reports.
    const std::string bot = match.controller().rivalHeroName();
    ASSERT_TRUE(fromAnimation(game, "rival", "happySound"));
    EXPECT_EQ(game.find<engine::AudioSource>("rival")->clip(), bot + "_happy");
}

}  // namespace
}  // namespace game::testing
