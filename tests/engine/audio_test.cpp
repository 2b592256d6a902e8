// Audio sources on the headless device: clip lengths from WAV headers, loops, the global
// pause, restarts.
#include <gtest/gtest.h>

#include "engine/audio_source.h"
#include "engine/headless/harness.h"
#include "temp_content.h"

namespace {

using engine::AudioSource;
using engine::Harness;

class Audio : public ::testing::Test {
protected:
    // content must stay declared before game, whose constructor reads its root.
    Audio() : game({.extraContent = {content.root()}}) {}
    void SetUp() override {
        content.wav("click", 0.5);
        content.wav("music", 2.0, 22050);
        source = &game.engine().createObject("speaker").addComponent<AudioSource>();
    }
    enginetest::TempContent content;
    Harness game;
    AudioSource* source = nullptr;
};

TEST_F(Audio, AClipPlaysForItsLengthAndStopsOnItsOwn) {
    source->setClip("click");
    EXPECT_NEAR(source->clipLength(), 0.5, 1e-9);
    EXPECT_FALSE(source->isPlaying());
    source->play();
    EXPECT_TRUE(source->isPlaying());
    // The clip of 0.5 seconds fills 30 frames: it still sounds after 29 and ends by itself on the
    // thirtieth.
    game.runFrames(29);
    EXPECT_TRUE(source->isPlaying());
    game.runFrames(1);
    EXPECT_FALSE(source->isPlaying());

    source->play();
    game.runFrames(20);
    // The two runs add up to 40 frames, more than the clip's 30, so only a restart from the
    // beginning can leave it playing.
    source->play();  // restart from the beginning
    game.runFrames(20);
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Audio, LoopsGoOnAndTheGlobalPauseHoldsEverySoundInPlace) {
    source->setClip("music");
    source->setLoop(true);
    source->play();
    // Five seconds are two and a half rounds of the two-second clip.
    game.runSeconds(5);
    EXPECT_TRUE(source->isPlaying());

    auto& click = game.engine().createObject("click").addComponent<AudioSource>();
    click.setClip("click");
    click.play();
    // 10 frames are heard before the pause and 19 after it, 29 of 30, so the clip still plays; one
    // more ends it. The 3 seconds of pause count for nothing.
    game.runFrames(10);
    game.engine().setAudioPaused(true);
    game.runSeconds(3);
    EXPECT_TRUE(click.isPlaying()) << "a paused sound has not played out";
    game.engine().setAudioPaused(false);
    game.runFrames(19);
    EXPECT_TRUE(click.isPlaying());
    game.runFrames(1);
    EXPECT_FALSE(click.isPlaying());

    source->setClip("click");  // a new clip stops the old one
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Audio, MissingOrBrokenClipsAreSilentAndLogged) {
    // The file has the RIFF and WAVE marks in their places but no readable chunks after them.
    content.write("audio/bad.wav", "RIFF....WAVEjunk");
    for (const char* name : {"nothing", "bad"}) {
        SCOPED_TRACE(name);
        game.log().clear();
        source->setClip(name);
        source->play();
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->clipLength(), 0);
        // The warning must contain the clip's name, so that the log tells which sound is missing.
        EXPECT_TRUE(game.log().contains(engine::LogLevel::Warning, name));
    }
}

TEST(WavLength, ReadsTheDataChunkAfterOtherChunks) {
    enginetest::TempContent content;
    content.wav("plain", 1.25, 16000);
    EXPECT_NEAR(*engine::wavLength(content.root() / "audio/plain.wav"), 1.25, 1e-9);
    // A LIST chunk before "data", as editors write them.
    std::string file = "RIFF";
    // Appends a number with its lowest byte first, as WAV files store it: 16 becomes 10 00 00 00
    // in hex.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The overall RIFF size is left at 0, so the reader must find its way by the chunks' own
    // sizes.
    u32(0);
    file += "WAVEfmt ";
    u32(16);
    // The explicit length is needed because the bytes contain zeros, which would end a plain C
    // string.
    file += std::string("\x01\x00\x02\x00", 4);
    u32(8000);
    u32(32000);
    file += std::string("\x04\x00\x10\x00", 4);
    file += "LIST";
    // The declared size is 3, without the padding byte. The reader must still skip 4 bytes, or it
    // would miss the start of "data".
    u32(3);
    file += "abc";
    file.push_back('\0');  // padded to an even size
    file += "data";
    // 16000 bytes at 32000 bytes per second give 0.5 seconds. No samples follow, so the length
    // comes from the header alone.
    u32(16000);
    content.write("audio/list.wav", file);
    EXPECT_NEAR(*engine::wavLength(content.root() / "audio/list.wav"), 0.5, 1e-9);
    // A file that does not exist gives an empty result, not a length of 0.
    EXPECT_FALSE(engine::wavLength(content.root() / "audio/none.wav"));
}

}  // namespace
