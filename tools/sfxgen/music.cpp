// Music loops. Each is a whole number of bars in a buffer that wraps, so the last notes'
// tails ring into the first bar and the loop point cannot be heard.
#include <array>

#include "recipes.h"

namespace sfx {
namespace {

// A tempo and a length in beats. The beat count has to be four times the number of bars the loop
// below writes, because seconds() sizes the wrapping buffer: at 150 bpm a beat is 0.4 s, so 24
// beats give 9.6 s.
struct Song {
    double bpm;
    int beats;
    double beat() const { return 60.0 / bpm; }
    double seconds() const { return beat() * beats; }
};

// The thump lies in the pitch, which falls from 150 to 45 Hz by equal ratios: about 82 Hz after
// 0.06 s, then a steady 45 Hz through the release.
void kick(Buffer& b, double t, double vol = 0.9) {
    b.add(Tone{.wave = Wave::Sine,
               .start = t,
               .length = 0.12,
               .freq = 150,
               .freqEnd = 45,
               .volume = vol,
               .env = {0.001, 0.1, 0.1, 0.05}});
}
// Filtered noise makes the rattle and a short falling triangle gives the drum its body. Both scale
// with vol, so their balance holds at any loudness.
void snare(Buffer& b, double t, double vol = 0.45) {
    b.add(Tone{.wave = Wave::Noise,
               .start = t,
               .length = 0.06,
               .volume = vol,
               .env = {0.001, 0.06, 0.1, 0.05},
               .lowpass = 7000,
               .highpass = 900});
    b.add(Tone{.wave = Wave::Triangle,
               .start = t,
               .length = 0.04,
               .freq = 210,
               .freqEnd = 160,
               .volume = vol * 0.6,
               .env = {0.001, 0.04, 0.1, 0.03}});
}
void hat(Buffer& b, double t, double vol = 0.12) {
    b.add(Tone{.wave = Wave::Noise,
               .start = t,
               .length = 0.015,
               .volume = vol,
               .env = {0.001, 0.012, 0.1, 0.02},
               .highpass = 7500});
}
// The low-pass dulls the edge of the saw, and a sine on the same note restores the weight
// underneath. The 0.04 s release comes on top of len.
void bass(Buffer& b, double t, double note, double len, double vol = 0.35) {
    b.add(Tone{.wave = Wave::Saw,
               .start = t,
               .length = len,
               .freq = midiToHz(note),
               .volume = vol,
               .env = {0.005, 0.08, 0.6, 0.04},
               .lowpass = 700});
    b.add(Tone{.wave = Wave::Sine,
               .start = t,
               .length = len,
               .freq = midiToHz(note),
               .volume = vol * 0.6,
               .env = {0.005, 0.08, 0.7, 0.04}});
}
void lead(Buffer& b, double t, double note, double len, double vol = 0.16) {
    b.add(Tone{.wave = Wave::Square,
               .start = t,
               .length = len,
               .freq = midiToHz(note),
               .volume = vol,
               .env = {0.004, 0.05, 0.6, 0.05},
               .vibratoHz = 6,
               .vibratoDepth = 0.1,
               .duty = 0.25,
               .lowpass = 3800});
}
void pad(Buffer& b, double t, const std::array<double, 3>& chord, double len, double vol = 0.12) {
    for (double n : chord) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = t,
                   .length = len,
                   .freq = midiToHz(n),
                   .volume = vol,
                   .env = {0.12, 0.3, 0.7, 0.3},
                   .vibratoHz = 4.5,
                   .vibratoDepth = 0.06});
    }
}
// Takes no length because the note is let go after 0.05 s, in the middle of its decay: the main
// tone has only fallen to about 0.8 and fades from there over 0.25 s. The octave above dies
// sooner, so the attack is brighter than the tail.
void pluck(Buffer& b, double t, double note, double vol = 0.3) {
    b.add(Tone{.wave = Wave::Triangle,
               .start = t,
               .length = 0.05,
               .freq = midiToHz(note),
               .volume = vol,
               .env = {0.002, 0.2, 0.15, 0.25}});
    b.add(Tone{.wave = Wave::Sine,
               .start = t,
               .length = 0.05,
               .freq = midiToHz(note + 12),
               .volume = vol * 0.3,
               .env = {0.002, 0.1, 0.1, 0.15}});
}

// Chords as MIDI triads.
constexpr std::array<double, 3> kC{60, 64, 67}, kAm{57, 60, 64}, kF{53, 57, 60}, kG{55, 59, 62},
    kE{52, 56, 59}, kDm{50, 53, 57};

// Only scales the level. Fading the edges here would put a dip at the loop point.
Buffer finish(Buffer b) {
    b.normalise(0.8f);
    return b;
}

Buffer introMusic() {
    const Song s{100, 8};
    Buffer b(s.seconds(), true);
    const std::array<double, 3> chords[] = {kC, kG};
    const double melody[] = {72, 74, 76, 79, 77, 76, 74, 71};
    for (int bar = 0; bar < 2; ++bar) {
        const double t0 = bar * 4 * s.beat();
        // 2.1 s held plus the 0.3 s release fills the 2.4 s bar exactly, so the two chords do not
        // blur together.
        pad(b, t0, chords[bar], 4 * s.beat() - 0.3, 0.14);
        bass(b, t0, chords[bar][0] - 12, 1.8 * s.beat());
        bass(b, t0 + 2 * s.beat(), chords[bar][0] - 12, 1.8 * s.beat());
        for (int i = 0; i < 4; ++i) {
            lead(b, t0 + i * s.beat(), melody[bar * 4 + i], 0.8 * s.beat(), 0.15);
            kick(b, t0 + i * s.beat(), i % 2 == 0 ? 0.8 : 0.5);
            hat(b, t0 + (i + 0.5) * s.beat());
        }
    }
    // A roll of sixteenths on the last beat, 0.15 s apart and growing from 0.2 to 0.44, leads back
    // into the first bar.
    for (int i = 0; i < 4; ++i)
        snare(b, 7 * s.beat() + i * s.beat() / 4, 0.2 + i * 0.08);
    return finish(std::move(b));
}

Buffer matchMusic() {
    const Song s{150, 24};
    Buffer b(s.seconds(), true);
    const std::array<double, 3> chords[] = {kAm, kF, kC, kG, kF, kE};
    // Indices into the bar's triad, one per eighth note, so the same figure follows whatever chord
    // is playing.
    const int arp[] = {0, 1, 2, 1, 2, 1, 0, 2};
    const double e = s.beat() / 2;
    for (int bar = 0; bar < 6; ++bar) {
        const double t0 = bar * 4 * s.beat();
        const auto& c = chords[bar];
        for (int i = 0; i < 8; ++i) {
            const double t = t0 + i * e;
            // Odd eighths jump up an octave: over kAm the bass alternates between notes 45 and 57.
            bass(b, t, c[0] - 12 + (i % 2 == 1 ? 12 : 0), e * 0.8, 0.3);
            lead(b, t, c[arp[i]] + 12, e * 0.7, 0.13);
            hat(b, t + e / 2, 0.1);
        }
        for (int beat = 0; beat < 4; ++beat) {
            if (beat % 2 == 0)
                kick(b, t0 + beat * s.beat());
            else
                snare(b, t0 + beat * s.beat());
        }
        // An extra soft kick on the last eighth pushes into the next bar.
        kick(b, t0 + 3.5 * s.beat(), 0.5);
        // 1.4 s held plus 0.3 s of release overruns the 1.6 s bar by 0.1 s; in the last bar that
        // overrun wraps to the start of the loop.
        pad(b, t0, c, 4 * s.beat() - 0.2, 0.06);
    }
    return finish(std::move(b));
}

Buffer menuMusic() {
    const Song s{100, 32};
    Buffer b(s.seconds(), true);
    const std::array<double, 3> chords[] = {kC, kAm, kF, kG, kC, kAm, kDm, kG};
    // One row per bar and one note per beat, in step with the chords above; a change to either
    // needs the same number of bars in both.
    const double tune[8][4] = {{76, 79, 81, 79}, {76, 72, 74, 76}, {77, 76, 74, 72},
                               {74, 71, 72, 74}, {76, 79, 84, 83}, {81, 79, 76, 72},
                               {74, 77, 76, 74}, {71, 72, 74, 79}};
    for (int bar = 0; bar < 8; ++bar) {
        const double t0 = bar * 4 * s.beat();
        const auto& c = chords[bar];
        pad(b, t0, c, 4 * s.beat() - 0.35, 0.1);
        bass(b, t0, c[0] - 12, 1.6 * s.beat(), 0.22);
        // The second bass note is a fifth above the first: 48, then 55, over kC.
        bass(b, t0 + 2 * s.beat(), c[0] - 12 + 7, 1.6 * s.beat(), 0.18);
        for (int i = 0; i < 4; ++i) {
            pluck(b, t0 + i * s.beat(), tune[bar][i], 0.3);
            hat(b, t0 + (i + 0.5) * s.beat(), 0.06);
        }
        kick(b, t0, 0.45);
        kick(b, t0 + 2 * s.beat(), 0.3);
    }
    return finish(std::move(b));
}

}  // namespace

// Stores the functions without calling them, so a loop is rendered only when make() runs.
std::vector<Recipe> musicRecipes() {
    return {{"introMusic", introMusic}, {"matchMusic", matchMusic}, {"menuMusic", menuMusic}};
}

}  // namespace sfx
