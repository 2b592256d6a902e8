/*
 * Checks the sound synthesiser by its numbers. Tones are added to a buffer and the samples are
 * read back, to see where a late tone's tail goes and what normalising does to loud and silent
 * buffers. The WAV writer is tested through a real file, whose bytes are decoded here by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "synth.h"
#include "wav.h"

namespace {

// Sums the squares of the samples from "from" up to but not including "to", stopping early if the
// buffer ends. Only pure silence gives exactly 0.
double energy(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        e += static_cast<double>(s[i]) * s[i];
    return e;
}

}  // namespace

TEST(Synth, LoopingBufferWrapsTailsToItsStartAndOneShotDropsThem) {
    // Starts at 0.9 and lasts 0.2 seconds, so its last 0.1 seconds lie beyond the one-second
    // buffers below.
    const sfx::Tone late{.wave = sfx::Wave::Sine,
                         .start = 0.9,
                         .length = 0.2,
                         .freq = 440,
                         .volume = 0.5,
                         .env = {0.001, 0.01, 1.0, 0.01}};
    sfx::Buffer loop(1.0, true);
    loop.add(late);
    sfx::Buffer once(1.0, false);
    once.add(late);
    const std::size_t head = sfx::kSampleRate / 20;  // the first 50 ms
    EXPECT_GT(energy(loop.samples(), 0, head), 10.0);
    EXPECT_EQ(energy(once.samples(), 0, head), 0.0);
    // The tail is mixed into the start and does not make the loop longer.
    EXPECT_EQ(loop.samples().size(), static_cast<std::size_t>(sfx::kSampleRate));
}

TEST(Synth, NormaliseSetsThePeakAndLeavesSilenceAlone) {
    sfx::Buffer b(0.1, false);
    // The peak is 0 here, so scaling by 0.8 / 0 would spoil every sample.
    b.normalise(0.8f);
    for (float s : b.samples())
        ASSERT_EQ(s, 0.0f);
    b.add(sfx::Tone{.wave = sfx::Wave::Square, .length = 0.05, .freq = 300, .volume = 3.0});
    b.normalise(0.8f);
    float peak = 0;
    for (float s : b.samples())
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.8f, 1e-6);
}

TEST(Synth, WavClampsOutOfRangeSamples) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvi_synth_" + std::to_string(::getpid()) + ".wav");
    ASSERT_TRUE(sfx::writeWav(path, {0.0f, 2.0f, -2.0f, 0.5f}));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // A header of 44 bytes and four samples of two bytes each.
    ASSERT_EQ(bytes.size(), 44u + 8u);
    auto sample = [&](int i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + 44 + 2 * i);
        return static_cast<std::int16_t>(p[0] | p[1] << 8);
    };
    EXPECT_EQ(sample(0), 0);
    EXPECT_EQ(sample(1), 32767);
    // Both ends are clamped to 1 and scaled by 32767, so the lowest value is -32767 and not
    // -32768. A half gives 16383.5, which is rounded up to 16384.
    EXPECT_EQ(sample(2), -32767);
    EXPECT_EQ(sample(3), 16384);
    EXPECT_FALSE(sfx::writeWav("/nonexistent-dir/x.wav", {0.0f}));
}
