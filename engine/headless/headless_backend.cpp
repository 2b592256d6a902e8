/*
 * Supplies the engine's input, clip lengths and text widths with no window or sound device.
 * Playing a voice goes through loadClip, which measures the clip by walking its file's chunks or
 * pages and remembers the result by name. From then on a voice is only a record: advance adds game
 * time to it and ends it once its length is reached, and the queries read that record. Input runs
 * separately: the caller fills one pending state, and each poll hands it over and resets its
 * one-frame parts.
 */
#include "engine/headless/headless_backend.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. Each
// byte is widened to unsigned before its shift, because a top byte of 0x80 or more would not fit a
// signed int after << 24.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// The length of a RIFF/WAVE file from its "fmt " and "data" chunks; nullopt for anything else.
std::optional<double> wavLength(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12)) return std::nullopt;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint32_t byteRate = 0;
    // The cap bounds the walk through a file made of endless small chunks. The "fmt " chunk has to
    // come before "data", since the length needs its byte rate.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return std::nullopt;
        std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
            byteRate = le32(fmt + 8);
            if (le16(fmt + 2) == 0) return std::nullopt;  // no channels
            // 16 bytes of the chunk are already read. Chunks are padded to an even size, and the
            // padding is not counted in size: a size of 18 skips 2 more bytes, a size of 17 skips
            // 1 + 1.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) return std::nullopt;
            // For example, 352800 data bytes at 176400 bytes per second give 2.0 s. The samples
            // themselves are never read.
            return static_cast<double>(size) / byteRate;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
        if (!in) return std::nullopt;
    }
    return std::nullopt;
}

// The length of an Ogg Vorbis file: the last page's granule position (samples) over the rate
// of the identification header; nullopt for anything else.
std::optional<double> oggLength(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::uint32_t rate = 0;
    std::uint64_t lastGranule = 0;
    std::size_t pos = 0;
    // A page is a 27-byte header, a table of segment sizes, then the body. Each bound is checked
    // before the bytes behind it are read.
    while (pos + 27 <= size) {
        if (std::memcmp(b + pos, "OggS", 4) != 0 || b[pos + 4] != 0) return std::nullopt;
        const std::size_t segments = b[pos + 26];
        if (pos + 27 + segments > size) return std::nullopt;
        // The body's size is the sum of the table: entries 255 and 10 make 265 bytes, so the next
        // page starts 27 + 2 + 265 bytes after this one.
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += b[pos + 27 + i];
        const std::size_t start = pos + 27 + segments;
        if (start + body > size) return std::nullopt;
        if (pos == 0) {
            // 1 "vorbis", version, channels, rate
            if (body < 16 || b[start] != 1 || std::memcmp(b + start + 1, "vorbis", 6) != 0)
                return std::nullopt;
            // The rate follows the type byte (1), "vorbis" (6), the version (4) and the channel
            // count (1), hence offset 12. It ends at byte 16, which the body size check above
            // covers.
            rate = le32(b + start + 12);
        }
        const std::uint64_t granule = static_cast<std::uint64_t>(le32(b + pos + 6)) |
                                      static_cast<std::uint64_t>(le32(b + pos + 10)) << 32;
        if (granule != ~std::uint64_t{0}) lastGranule = granule;  // all ones: no packet ends here
        pos = start + body;
    }
    // The pages must fill the file exactly. Trailing bytes too few for a header end the loop with
    // pos short of size, and an empty file leaves rate at 0.
    if (rate == 0 || pos != size) return std::nullopt;
    return static_cast<double>(lastGranule) / rate;
}

ClipInfo HeadlessAudio::loadClip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    ClipInfo info;
    const std::string ogg = "audio/" + name + ".ogg";
    const std::string wav = "audio/" + name + ".wav";
    if (auto path = content_.findFirstOf({ogg, wav})) {
        const bool isOgg = path->extension() == ".ogg";
        if (auto length = isOgg ? oggLength(*path) : wavLength(*path)) {
            info = {true, *length};
        } else {
            logWarning("Sound \"" + name + "\" is not a readable " +
                       (isOgg ? "Ogg Vorbis" : "WAV") + " file");
        }
    } else {
        logWarning("Sound \"" + name + "\" not found");
    }
    // Failures are stored too, so a missing or unreadable clip is looked up and warned about once
    // per name, however often it is played.
    clips_.emplace(name, info);
    return info;
}

void HeadlessAudio::play(int voice, const std::string& clip, bool loop, float volume) {
    ClipInfo info = loadClip(clip);
    // Creates the voice on first use or overwrites what it was playing. The other methods use
    // find, so asking about an unknown voice adds no entry.
    Voice& v = voices_[voice];
    v.clip = clip;
    v.length = info.lengthSeconds;
    v.played = 0;
    v.volume = volume;
    v.loop = loop;
    // A clip that did not load, or a one-shot of zero length, is recorded and counted but never
    // reported as playing.
    v.playing = info.loaded && (loop || info.lengthSeconds > 0);
    ++playCount_;
}

void HeadlessAudio::stop(int voice) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.playing = false;
}

bool HeadlessAudio::isPlaying(int voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.playing;
}

void HeadlessAudio::setVolume(int voice, float volume) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void HeadlessAudio::advance(double seconds) {
    if (paused_) return;
    for (auto& [id, v] : voices_) {
        if (!v.playing) continue;
        v.played += seconds;
        // The tolerance absorbs rounding in the summed frame times: sixty steps of 1/60 may land
        // just under 1.0, and a 1 s clip would then last one frame too long. A looping voice never
        // ends here, and its played time grows past the clip length without wrapping.
        if (!v.loop && v.played >= v.length - 1e-9) v.playing = false;
    }
}

std::string HeadlessAudio::clipOf(int voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? std::string() : it->second.clip;
}

float HeadlessAudio::volumeOf(int voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0 : it->second.volume;
}

double HeadlessAudio::playedSeconds(int voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0 : it->second.played;
}

float ApproximateTextMetrics::lineWidth(const std::string& utf8, float fontSize, bool bold) const {
    float em = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // one width per code point
        // For example, "é a" in regular weight is 0.52 + 0.3 + 0.52 = 1.34 em, so 67 wide at font
        // size 50. The second byte of "é" adds nothing.
        em += c == ' ' ? 0.3f : (bold ? 0.56f : 0.52f);
    }
    return em * fontSize;
}

HeadlessBackend::HeadlessBackend(ContentPaths content) : audio_(std::move(content)) {}

void HeadlessBackend::pollInput(InputState& input) {
    // The copy has to come before the resets, or the frame would never see a press. Pointer
    // position, pointerDown and backHeld are not reset, so they last until the caller changes
    // them.
    input = next_;
    // What happened this frame is gone next frame; what is held stays held.
    next_.pointerPressed = next_.pointerReleased = false;
    next_.backPressed = false;
    next_.wheel = 0;
    next_.keysPressed.clear();
    next_.textInput.clear();
    next_.quitRequested = false;
    next_.appPaused = next_.appResumed = false;
}

}  // namespace engine
