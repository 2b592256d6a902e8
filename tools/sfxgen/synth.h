#pragma once
// A tiny additive synthesiser for the game's sound effects, voices and music loops:
// oscillators with pitch slides and vibrato, ADSR envelopes, one-pole filters, a formant
// voice, all mixed into one buffer. A looping buffer wraps every tail around to its start,
// so a music loop has no seam.
#include <cstdint>
#include <vector>

namespace sfx {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

struct Envelope {
    double attack = 0.005;
    double decay = 0.05;
    double sustain = 0.7;
    double release = 0.05;
};

struct Tone {
    Wave wave = Wave::Sine;
    double start = 0;     // seconds into the sound
    double length = 0.1;  // seconds held before the release
    double freq = 440;
    double freqEnd = 0;  // slide target (exponential); 0 keeps the pitch
    double volume = 0.5;
    Envelope env;
    double vibratoHz = 0;
    double vibratoDepth = 0;  // semitones
    double duty = 0.5;        // of the square wave
    double lowpass = 0;       // one-pole cut-off in Hz, 0 = open
    double highpass = 0;      // one-pole cut-off in Hz, 0 = open
};

// A sung or shouted syllable: a buzzing source through two formant resonators that glide
// from one vowel to the next.
struct Vowel {
    double start = 0;
    double length = 0.2;
    double pitch = 200;
    double pitchEnd = 0;
    double f1 = 700, f2 = 1200;   // formants at the start
    double f1End = 0, f2End = 0;  // and at the end (0 = unchanged)
    double breath = 0.1;          // share of noise in the source
    double volume = 0.5;
    double vibratoHz = 5, vibratoDepth = 0.2;
    Envelope env{0.02, 0.05, 0.8, 0.08};
};

double midiToHz(double note);

class Buffer {
public:
    Buffer(double seconds, bool loop);

    void add(const Tone& tone);
    void add(const Vowel& vowel);
    // Scales so the loudest sample sits at `peak`; a silent buffer stays silent.
    void normalise(float peak);
    // A short fade at both ends keeps one-shot sounds free of clicks.
    void fadeEdges(double seconds);

    const std::vector<float>& samples() const { return samples_; }
    double seconds() const;

private:
    void mix(std::int64_t index, float value);

    std::vector<float> samples_;
    bool loop_;
    std::uint32_t noiseState_ = 0x1234567u;
};

}  // namespace sfx
