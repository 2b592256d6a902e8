/*
 * Renders tones and vowels sample by sample and adds them into one float buffer, so overlapping
 * sounds simply sum. For each sample, both add() methods advance a phase from the current pitch,
 * shape the source with filters or resonators, apply the envelope and hand the result to mix(),
 * which wraps or drops positions outside the buffer. The noise generator's state belongs to the
 * buffer and carries on from one call to the next, so the order of the calls affects the noise.
 * Level and edge fades work on the finished mix and belong after the last add().
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "wav.h"

namespace sfx {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Gives the level t seconds into a note released at held. A zero attack or decay skips its branch,
// so neither divides by zero. The release starts from the level actually reached, even mid-attack;
// the inner call passes a later held so that it cannot recurse again.
double envelopeAt(const Envelope& e, double t, double held) {
    if (t < 0) return 0;
    double level;
    if (t < e.attack) {
        level = t / e.attack;
    } else if (t < e.attack + e.decay) {
        level = 1.0 - (1.0 - e.sustain) * (t - e.attack) / e.decay;
    } else {
        level = e.sustain;
    }
    if (t > held) {
        const double r = (t - held) / std::max(e.release, 1e-4);
        // The level reached at the release start falls away from there.
        const double atHeld = envelopeAt(e, held, held + 1.0);
        level = r >= 1.0 ? 0.0 : atHeld * (1.0 - r);
    }
    return level;
}

// Moves by equal ratios, which the ear hears as an even glide. Clamping u keeps the end pitch
// through the release.
double slide(double from, double to, double u) {
    if (to <= 0 || to == from) return from;
    return from * std::pow(to / from, std::clamp(u, 0.0, 1.0));
}

// Band-pass biquad with constant peak gain, re-tuned every sample for gliding formants.
struct Resonator {
    // The last two inputs and outputs. They start at zero, so each vowel needs its own resonators
    // or it would inherit the ringing of the one before.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x, double freq, double q) {
        const double w = kTwoPi * freq / kSampleRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0;
        const double b2 = -alpha / a0;
        const double a1 = -2.0 * std::cos(w) / a0;
        const double a2 = (1.0 - alpha) / a0;
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace

// Note 69 is 440 Hz and 12 notes double it, so 81 gives 880 Hz.
double midiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

Buffer::Buffer(double seconds, bool loop)
    : samples_(static_cast<std::size_t>(std::llround(seconds * kSampleRate)), 0.0f), loop_(loop) {}

double Buffer::seconds() const {
    return static_cast<double>(samples_.size()) / kSampleRate;
}

// In a loop of 211680 samples, index 211700 lands on 20. The remainder of a negative index is
// negative in C++, hence the correction. The empty check comes first because a remainder by zero
// is undefined.
void Buffer::mix(std::int64_t index, float value) {
    const auto n = static_cast<std::int64_t>(samples_.size());
    if (n == 0) return;
    if (loop_) {
        index %= n;
        if (index < 0) index += n;
    } else if (index < 0 || index >= n) {
        return;
    }
    samples_[static_cast<std::size_t>(index)] += value;
}

void Buffer::add(const Tone& tone) {
    const double total = tone.length + tone.env.release;
    const auto first = static_cast<std::int64_t>(std::llround(tone.start * kSampleRate));
    const auto count = static_cast<std::int64_t>(total * kSampleRate);
    // Phase is counted in cycles and accumulated, so a changing pitch bends the wave without
    // jumps.
    double phase = 0;
    double lp = 0, hpIn = 0, hpOut = 0;
    const double lpA =
        tone.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * tone.lowpass / kSampleRate) : 1.0;
    const double hpA = tone.highpass > 0 ? std::exp(-kTwoPi * tone.highpass / kSampleRate) : 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double f = slide(tone.freq, tone.freqEnd, t / std::max(tone.length, 1e-4));
        if (tone.vibratoDepth > 0) {
            // Depth is in semitones: 12 would swing the pitch a full octave each way.
            f *= std::pow(2.0, tone.vibratoDepth / 12.0 * std::sin(kTwoPi * tone.vibratoHz * t));
        }
        phase += f / kSampleRate;
        phase -= std::floor(phase);
        double v = 0;
        switch (tone.wave) {
            case Wave::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case Wave::Square:
                v = phase < tone.duty ? 0.7 : -0.7;
                break;
            case Wave::Saw:
                v = 2.0 * phase - 1.0;
                break;
            case Wave::Triangle:
                v = 1.0 - 4.0 * std::abs(phase - 0.5);
                break;
            case Wave::Noise:
                noiseState_ = noiseState_ * 1664525u + 1013904223u;
                // The top 24 bits map to the range from -1 up to just below 1.
                v = static_cast<double>(noiseState_ >> 8) / static_cast<double>(1u << 23) - 1.0;
                break;
        }
        lp += lpA * (v - lp);
        v = lp;
        if (tone.highpass > 0) {
            hpOut = hpA * (hpOut + v - hpIn);
            hpIn = v;
            v = hpOut;
        }
        // The envelope comes after the filters, so their ringing cannot outlast the note.
        mix(first + i, static_cast<float>(v * tone.volume * envelopeAt(tone.env, t, tone.length)));
    }
}

void Buffer::add(const Vowel& vowel) {
    const double total = vowel.length + vowel.env.release;
    const auto first = static_cast<std::int64_t>(std::llround(vowel.start * kSampleRate));
    const auto count = static_cast<std::int64_t>(total * kSampleRate);
    Resonator r1, r2;
    double phase = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double u = std::clamp(t / std::max(vowel.length, 1e-4), 0.0, 1.0);
        double f = slide(vowel.pitch, vowel.pitchEnd, u);
        f *= std::pow(2.0, vowel.vibratoDepth / 12.0 * std::sin(kTwoPi * vowel.vibratoHz * t));
        phase += f / kSampleRate;
        phase -= std::floor(phase);
        noiseState_ = noiseState_ * 1664525u + 1013904223u;
        const double noise =
            static_cast<double>(noiseState_ >> 8) / static_cast<double>(1u << 23) - 1.0;
        // A glottal-like pulse: a saw softened by its own square.
        const double buzz = (2.0 * phase - 1.0) * (1.0 - phase);
        const double src = buzz * (1.0 - vowel.breath) + noise * vowel.breath;
        // Formants glide linearly and, like the pitch, stay at their end values during the
        // release.
        const double f1 = vowel.f1End > 0 ? vowel.f1 + (vowel.f1End - vowel.f1) * u : vowel.f1;
        const double f2 = vowel.f2End > 0 ? vowel.f2 + (vowel.f2End - vowel.f2) * u : vowel.f2;
        const double v = r1.run(src, f1, 6.0) * 1.0 + r2.run(src, f2, 8.0) * 0.6;
        mix(first + i,
            static_cast<float>(v * 3.0 * vowel.volume * envelopeAt(vowel.env, t, vowel.length)));
    }
}

// Also raises quiet mixes: a loudest sample of 0.4 with peak 0.8 doubles everything.
void Buffer::normalise(float peak) {
    float most = 0;
    for (float s : samples_)
        most = std::max(most, std::abs(s));
    if (most <= 0) return;
    const float k = peak / most;
    for (float& s : samples_)
        s *= k;
}

void Buffer::fadeEdges(double seconds) {
    // Capped at half the buffer so that the two fades never overlap.
    const auto n = std::min(samples_.size() / 2, static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        samples_[i] *= k;
        samples_[samples_.size() - 1 - i] *= k;
    }
}

}  // namespace sfx
