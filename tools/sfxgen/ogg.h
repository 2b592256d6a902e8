#pragma once
// Writes mono Ogg Vorbis files at kSampleRate, the format the game's sounds ship in: a tenth of the
// size of the PCM they are made from, which matters most to the browser build's download.
#include <filesystem>
#include <vector>

#include "wav.h"

namespace sfx {

// Samples are floats in [-1, 1]; values outside are clamped. Returns false when the file
// cannot be written.
bool writeOgg(const std::filesystem::path& path, const std::vector<float>& samples);

}  // namespace sfx
