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

#include <vorbis/vorbisfile.h>

#include "engine/headless/headless_backend.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAudio = QUORVI_GENERATED_AUDIO_DIR;

struct Sound {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
    // Counts all samples whatever the channel, so it is the playing time only for one channel,
    // which the test also requires. 22050 samples at 44100 a second give 0.5. A rate of zero gives
    // 0 and no division.
    double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
};

// Decodes the whole file as the native mixer does (libvorbisfile), refusing anything that is
// not one logical Vorbis stream.
std::optional<Sound> readOgg(const fs::path& path) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return std::nullopt;
    std::optional<Sound> result;
    if (const vorbis_info* info = ov_info(&file, -1); info && ov_streams(&file) == 1) {
        Sound wav;
        wav.channels = info->channels;
        wav.rate = static_cast<int>(info->rate);
        bool broken = false;
        for (;;) {
            float** pcm = nullptr;
            int section = 0;
            const long n = ov_read_float(&file, &pcm, 4096, &section);
            if (n == 0) break;
            if (n < 0) {
                broken = true;
                break;
            }
            wav.samples.insert(wav.samples.end(), pcm[0], pcm[0] + n);
        }
        if (!broken) result = std::move(wav);
    }
    ov_clear(&file);
    return result;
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

TEST(SoundFiles, EachIsAValidAudibleUnclippedOggOfItsLength) {
    std::uintmax_t total = 0;
    for (const Expected& e : kSounds) {
        SCOPED_TRACE(e.name);
        const fs::path path = kAudio / (std::string(e.name) + ".ogg");
        ASSERT_TRUE(fs::exists(path));
        total += fs::file_size(path);
        EXPECT_FALSE(fs::exists(kAudio / (std::string(e.name) + ".wav"))) << "stale WAV beside it";
        const std::optional<Sound> wav = readOgg(path);
        ASSERT_TRUE(wav.has_value()) << "not an Ogg Vorbis file";
        EXPECT_EQ(wav->channels, 1);
        EXPECT_EQ(wav->rate, 44100);
        EXPECT_GE(wav->seconds(), e.minSeconds);
        EXPECT_LE(wav->seconds(), e.maxSeconds);

        float peak = 0;
        double sumSquares = 0;
        int fullScaleRun = 0, longestFullScaleRun = 0;
        for (float s : wav->samples) {
            peak = std::max(peak, std::abs(s));
            sumSquares += static_cast<double>(s) * s;
            fullScaleRun = std::abs(s) > 0.995f ? fullScaleRun + 1 : 0;
            longestFullScaleRun = std::max(longestFullScaleRun, fullScaleRun);
        }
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
            const std::size_t rank = steps.size() - steps.size() / 1000;
            std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(rank),
                             steps.end());
            const float wrapStep = std::abs(wav->samples.front() - wav->samples.back());
            EXPECT_LE(wrapStep, steps[rank]) << "audible seam at the loop point";
        } else {
            // One-shots start and end at rest so that they never click. The codec smears an
            // attack that starts at once a little into the first samples: far from a click.
            EXPECT_LT(std::abs(wav->samples.front()), 0.06f);
            EXPECT_LT(std::abs(wav->samples.back()), 0.01f);
        }
    }
    // The browser build downloads them before its first frame.
    EXPECT_LT(total, 1536u * 1024) << "sounds should stay well under 2 MB";
}

// The headless backend times clips from the Ogg pages alone; it must agree with the decoder,
// and refuse a file cut short rather than guess.
TEST(SoundFiles, HeadlessLengthsMatchTheDecodedOnes) {
    for (const char* name : {"click", "win", "menuMusic"}) {
        SCOPED_TRACE(name);
        const fs::path path = kAudio / (std::string(name) + ".ogg");
        const std::optional<Sound> sound = readOgg(path);
        ASSERT_TRUE(sound.has_value());
        const std::optional<double> length = engine::oggLength(path);
        ASSERT_TRUE(length.has_value());
        EXPECT_NEAR(*length, sound->seconds(), 1e-6);
    }
    const fs::path cut = fs::temp_directory_path() / "quorvi-cut-sound.ogg";
    const auto whole = fs::file_size(kAudio / "win.ogg");
    fs::copy_file(kAudio / "win.ogg", cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, whole / 2);
    EXPECT_FALSE(engine::oggLength(cut).has_value());
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << "RIFF....WAVEjunk";
    EXPECT_FALSE(engine::oggLength(cut).has_value());
    fs::remove(cut);
}
