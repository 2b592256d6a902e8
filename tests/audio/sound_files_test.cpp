// The sounds cannot be listened to in a build, so each generated file is checked for what a
// listener would notice: a file the mixer cannot open, the wrong length, silence, clipping,
// and for music a click where the loop wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kAudio = QUORVI_GENERATED_AUDIO_DIR;

struct Wav {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> samples;
    // Counts all samples whatever the channel, so it is the playing time only for one channel,
    // which the test also requires. 22050 samples at 44100 a second give 0.5. A rate of zero gives
    // 0 and no division.
    double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
};

std::uint32_t le32(const unsigned char* p) {
    // Puts the number together byte by byte, so the host's byte order does not matter: 44 AC 00 00
    // in hex is 68 + 172 * 256 = 44100. The top byte is made unsigned before the shift, because a
    // value of 128 or more would not fit in a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Reads the chunks the way a strict player does: RIFF/WAVE, a PCM fmt chunk, a data chunk
// whose size fits the file.
std::optional<Wav> readWav(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The length is tested first, so that the comparisons never read past the end of a short file.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) ||
        std::memcmp(bytes.data() + 8, "WAVE", 4)) {
        return std::nullopt;
    }
    // The size in the header leaves out the first eight bytes: a file of 52 bytes must say 44.
    if (le32(bytes.data() + 4) != bytes.size() - 8) return std::nullopt;
    Wav wav;
    bool haveFmt = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint32_t size = le32(bytes.data() + pos + 4);
        const unsigned char* body = bytes.data() + pos + 8;
        // Checked before the body is read, so a chunk that claims more bytes than are left ends
        // the reading.
        if (pos + 8 + size > bytes.size()) return std::nullopt;
        if (!std::memcmp(bytes.data() + pos, "fmt ", 4)) {
            // The fields read below reach to byte 16 of the body, and format 1 is plain PCM.
            if (size < 16 || le16(body) != 1) return std::nullopt;
            wav.channels = le16(body + 2);
            wav.rate = static_cast<int>(le32(body + 4));
            wav.bits = le16(body + 14);
            // The stored byte rate must agree with the other fields: 44100 * 1 * 16 / 8 = 88200.
            if (le32(body + 8) !=
                static_cast<std::uint32_t>(wav.rate * wav.channels * wav.bits / 8))
                return std::nullopt;
            haveFmt = true;
        } else if (!std::memcmp(bytes.data() + pos, "data", 4)) {
            // The sample size is known only from the format chunk, so that must come first. An odd
            // size would leave half a sample at the end.
            if (!haveFmt || wav.bits != 16 || size % 2) return std::nullopt;
            for (std::uint32_t i = 0; i < size; i += 2) {
                // Dividing by 32768 maps the lowest value to exactly -1 and the highest, 32767, to
                // just under 1.
                wav.samples.push_back(static_cast<std::int16_t>(le16(body + i)) / 32768.0f);
            }
            // Reading stops at the first data chunk, and whatever follows it is not looked at.
            return wav;
        }
        // Chunks start on even offsets, so an odd body has one byte of padding that its size
        // leaves out: a body of 5 bytes moves the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// The name is the file's name without ".wav", and both limits are allowed lengths. The loops flag
// chooses between the seam check and the check for quiet ends, and asks for a higher average
// level.
struct Expected {
    const char* name;
    double minSeconds;
    double maxSeconds;
    bool loops;
};

// A generated sound is checked only if it has a row here, so a new one must be added with its
// range of lengths.
const Expected kSounds[] = {
    {"click", 0.03, 0.3, false},
    {"backClick", 0.03, 0.3, false},
    {"warning", 0.2, 1.0, false},
    {"popUp", 0.1, 0.6, false},
    {"pull", 0.08, 0.5, false},
    {"win", 0.8, 3.0, false},
    {"lose", 0.8, 3.0, false},
    {"counter", 0.02, 0.3, false},
    {"boosterExtraPower", 0.3, 1.5, false},
    {"boosterFreeze", 0.3, 1.5, false},
    {"boosterReverse", 0.3, 1.5, false},
    {"boosterFreezeTime", 0.3, 1.5, false},
    {"coinCount", 0.05, 0.4, false},
    {"levelUp", 0.6, 2.5, false},
    {"heroBuy", 0.4, 1.5, false},
    {"heroUpgrade", 0.6, 2.0, false},
    {"shopGold", 0.4, 1.5, false},
    {"shopGems", 0.4, 1.5, false},
    {"shopHero", 0.6, 2.0, false},
    {"shopPack", 0.5, 1.8, false},
    {"boy_voice", 0.15, 1.2, false},
    {"boy_happy", 0.15, 1.2, false},
    {"zombie_voice", 0.15, 1.2, false},
    {"zombie_happy", 0.15, 1.2, false},
    {"pirate_voice", 0.15, 1.2, false},
    {"pirate_happy", 0.15, 1.2, false},
    {"robot_voice", 0.15, 1.2, false},
    {"robot_happy", 0.15, 1.2, false},
    {"witch_voice", 0.15, 1.2, false},
    {"witch_happy", 0.15, 1.2, false},
    {"ninja_voice", 0.15, 1.2, false},
    {"ninja_happy", 0.15, 1.2, false},
    {"rostam_voice", 0.15, 1.2, false},
    {"rostam_happy", 0.15, 1.2, false},
    {"introMusic", 4.0, 8.0, true},
    {"matchMusic", 8.0, 16.0, true},
    {"menuMusic", 15.0, 30.0, true},
};

}  // namespace

TEST(SoundFiles, EachIsAValidAudibleUnclippedWavOfItsLength) {
    std::uintmax_t total = 0;
    for (const Expected& e : kSounds) {
        SCOPED_TRACE(e.name);
        const fs::path path = kAudio / (std::string(e.name) + ".wav");
        // Has to stop the test, since file_size() throws when the file is missing.
        ASSERT_TRUE(fs::exists(path));
        total += fs::file_size(path);
        const std::optional<Wav> wav = readWav(path);
        ASSERT_TRUE(wav.has_value()) << "not a PCM WAV file";
        EXPECT_EQ(wav->channels, 1);
        EXPECT_EQ(wav->rate, 44100);
        EXPECT_EQ(wav->bits, 16);
        EXPECT_GE(wav->seconds(), e.minSeconds);
        EXPECT_LE(wav->seconds(), e.maxSeconds);

        float peak = 0;
        double sumSquares = 0;
        int fullScaleRun = 0, longestFullScaleRun = 0;
        for (float s : wav->samples) {
            peak = std::max(peak, std::abs(s));
            sumSquares += static_cast<double>(s) * s;
            // Counts neighbouring samples near full scale and starts again at the first lower one.
            // Two in a row already fail, as the flat top of a cut-off wave would show.
            fullScaleRun = std::abs(s) > 0.995f ? fullScaleRun + 1 : 0;
            longestFullScaleRun = std::max(longestFullScaleRun, fullScaleRun);
        }
        // The average level over the whole file finds what the peak cannot: one loud click in a
        // silent file passes the peak check but not this one.
        const double rms = std::sqrt(sumSquares / std::max<std::size_t>(1, wav->samples.size()));
        EXPECT_GT(peak, 0.3f) << "too quiet";
        EXPECT_LT(peak, 0.99f) << "clipped";
        EXPECT_LT(longestFullScaleRun, 2);
        EXPECT_GT(rms, e.loops ? 0.05 : 0.02) << "nearly silent";

        if (e.loops) {
            // Across the wrap the step must look like an ordinary step of the music, not
            // like the jump of a cut-off note.
            std::vector<float> steps;
            steps.reserve(wav->samples.size());
            for (std::size_t i = 1; i < wav->samples.size(); ++i) {
                steps.push_back(std::abs(wav->samples[i] - wav->samples[i - 1]));
            }
            // Picks the limit that only about one step in a thousand reaches. Four seconds at
            // 44100 give 176399 steps, so the rank is 176399 - 176 = 176223. With fewer than 1000
            // steps the rank would equal the size and lie past the end.
            const std::size_t rank = steps.size() - steps.size() / 1000;
            // Puts at the rank the value that a full sort would put there, without sorting the
            // rest. The steps are no longer in playing order afterwards.
            std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(rank),
                             steps.end());
            // When the music loops, the first sample is played directly after the last one.
            const float wrapStep = std::abs(wav->samples.front() - wav->samples.back());
            EXPECT_LE(wrapStep, steps[rank]) << "audible seam at the loop point";
        } else {
            // One-shots start and end at rest so that they never click.
            EXPECT_LT(std::abs(wav->samples.front()), 0.01f);
            EXPECT_LT(std::abs(wav->samples.back()), 0.01f);
        }
    }
    // The limit holds for all listed files together, 6291456 bytes.
    EXPECT_LT(total, 6u * 1024 * 1024) << "sounds should stay a few MB";
}
