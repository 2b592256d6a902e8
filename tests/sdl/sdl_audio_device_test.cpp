/*
 * Checks the SDL audio device in its two modes: playing real WAV files through SDL's dummy driver,
 * and handing its calls to a fallback device when no driver opens. The fixture writes one valid
 * clip and one damaged one into a temporary content directory, and the device under test looks
 * clips up there. Which mode a test gets depends on SDL_AUDIODRIVER, which must be set before the
 * device is constructed. RecordingAudio is the fallback, and its log shows what was forwarded.
 */
#include "engine/sdl/sdl_audio_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine::sdl {
namespace {

namespace fs = std::filesystem;

// Writes a mono 16-bit WAV of silence lasting `seconds`.
void writeWav(const fs::path& path, double seconds) {
    const std::uint32_t rate = 22050;
    const std::uint32_t samples = static_cast<std::uint32_t>(rate * seconds);
    // Two bytes per sample: half a second is 11025 samples, so 22050 bytes.
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // The integers are written in the host's byte order. WAV fields are little-endian, so this
    // relies on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, and the samples follow.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::string silence(dataBytes, '\0');
    out.write(silence.data(), dataBytes);
}

// Remembers what the backend asked of the silent device.
class RecordingAudio : public AudioDevice {
public:
    ClipInfo loadClip(const std::string& name) override {
        log += "load " + name + ";";
        // Two seconds differs from the real click's half second, so a test can tell which device
        // answered.
        return {true, 2.0};
    }
    void play(int voice, const std::string& clip, bool, float) override {
        log += "play " + std::to_string(voice) + " " + clip + ";";
    }
    void stop(int voice) override { log += "stop " + std::to_string(voice) + ";"; }
    bool isPlaying(int) const override { return true; }
    void setVolume(int, float) override {}
    void setPaused(bool p) override { paused_ = p; }
    bool paused() const override { return paused_; }
    void advance(double seconds) override { advanced += seconds; }

    std::string log;
    double advanced = 0;

private:
    bool paused_ = false;
};

class SdlAudioDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quorvi-audio-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "audio");
        writeWav(dir_ / "audio" / "click.wav", 0.5);
        // The file exists under a clip name but cannot be decoded, which is a different failure
        // from a missing file.
        std::ofstream(dir_ / "audio" / "noise.wav") << "not a wav";
    }
    void TearDown() override {
        fs::remove_all(dir_);
        // Runs after the test body, whose local device is already destroyed by then.
        SDL_Quit();
    }
    ContentPaths content() const { return ContentPaths({dir_}); }
    fs::path dir_;
};

TEST_F(SdlAudioDeviceTest, PlaysClipsOnChannelsOfTheirOwn) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudioDevice audio(content(), std::make_unique<RecordingAudio>());
    ASSERT_TRUE(audio.opened());

    ClipInfo click = audio.loadClip("click");
    EXPECT_TRUE(click.loaded);
    EXPECT_NEAR(click.lengthSeconds, 0.5, 0.01);
    EXPECT_FALSE(audio.loadClip("missing").loaded);
    EXPECT_FALSE(audio.loadClip("noise").loaded);
    // This path would lead back to the existing click.wav, so the refusal is about the form of the
    // name and not about a missing file.
    EXPECT_FALSE(audio.loadClip("../audio/click").loaded);

    // More voices than the mixer starts with: none steals another's channel.
    for (int voice = 0; voice < 40; ++voice)
        audio.play(voice, "click", true, 0.5f);
    // The voices loop, so a half-second clip cannot run out between being started and being
    // checked.
    for (int voice = 0; voice < 40; ++voice)
        EXPECT_TRUE(audio.isPlaying(voice)) << voice;
    audio.stop(3);
    EXPECT_FALSE(audio.isPlaying(3));
    EXPECT_TRUE(audio.isPlaying(4));
    audio.play(4, "click", false, 1.0f);  // replaying a voice keeps it on its channel
    EXPECT_TRUE(audio.isPlaying(4));

    audio.play(50, "missing", false, 1.0f);  // nothing to play: silent, no crash
    EXPECT_FALSE(audio.isPlaying(50));
    audio.play(4, "missing", false, 1.0f);  // a voice told to play nothing stops
    EXPECT_FALSE(audio.isPlaying(4));
    EXPECT_FALSE(audio.isPlaying(999));

    // Paused voices hold their place; a voice started while paused waits too.
    audio.setPaused(true);
    EXPECT_TRUE(audio.paused());
    // A paused voice still counts as playing, so callers cannot use isPlaying() to find out
    // whether sound is audible.
    EXPECT_TRUE(audio.isPlaying(5));
    audio.play(60, "click", true, 1.0f);
    EXPECT_TRUE(audio.isPlaying(60));
    audio.setPaused(false);
    EXPECT_FALSE(audio.paused());
    EXPECT_TRUE(audio.isPlaying(60));
}

TEST_F(SdlAudioDeviceTest, WithoutADeviceEverythingGoesToTheSilentOne) {
    // SDL knows no driver of this name, so opening the audio fails and the fallback takes over.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto recording = std::make_unique<RecordingAudio>();
    // Taken before the move, since the unique_ptr is empty afterwards. The device owns the object
    // from then on, so the pointer is good only while `audio` lives.
    RecordingAudio* silent = recording.get();
    SdlAudioDevice audio(content(), std::move(recording));
    ASSERT_FALSE(audio.opened());

    // The file on disk lasts 0.5 seconds; 2.0 can only be the fallback's answer.
    EXPECT_NEAR(audio.loadClip("click").lengthSeconds, 2.0, 1e-9);
    audio.play(1, "click", false, 1.0f);
    EXPECT_TRUE(audio.isPlaying(1));
    audio.stop(1);
    audio.setPaused(true);
    EXPECT_TRUE(audio.paused());
    audio.advance(0.25);
    // The log holds loads, plays and stops in the order they arrived. Pausing and advancing are
    // not logged, so they are checked through paused() and `advanced`.
    EXPECT_EQ(silent->log, "load click;play 1 click;stop 1;");
    EXPECT_DOUBLE_EQ(silent->advanced, 0.25);
}

}  // namespace
}  // namespace engine::sdl
