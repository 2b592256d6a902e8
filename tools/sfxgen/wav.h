#pragma once
// Writes mono 16-bit PCM WAV files, the one format the game's sounds use.
#include <filesystem>
#include <vector>

namespace sfx {

constexpr int kSampleRate = 44100;

// Samples are floats in [-1, 1]; values outside are clamped. Returns false when the file
// cannot be written.
bool writeWav(const std::filesystem::path& path, const std::vector<float>& samples);

}  // namespace sfx
