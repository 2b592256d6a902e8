// The shop's purchase sounds: each kind of item rings differently, all short and bright.
#include "recipes.h"

namespace sfx {
namespace {

// Fades first, so that normalise measures the peak left after the fades. Each shop recipe ends
// here, so the volumes inside one set the balance between its tones, not the final loudness.
Buffer finish(Buffer b, float peak = 0.85f) {
    b.fadeEdges(0.002);
    b.normalise(peak);
    return b;
}

// A shower of coins: quick square blips climbing and scattering.
Buffer shopGold() {
    // One-shot, so tails don't wrap to the start and the length has to hold them: the last blip
    // starts at 7 * 0.07 = 0.49 s and, with 0.04 held and 0.12 of release, ends at 0.65 s.
    Buffer b(0.9, false);
    const double notes[] = {83, 88, 86, 91, 88, 95, 91, 96};
    for (int i = 0; i < 8; ++i) {
        // Blips start 0.07 s apart but sound for 0.16 s, so up to three overlap.
        b.add(Tone{.wave = Wave::Square,
                   .start = i * 0.07,
                   .length = 0.04,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.35,
                   .env = {0.001, 0.03, 0.6, 0.12},
                   .duty = 0.25,
                   .lowpass = 7000});
    }
    return finish(std::move(b), 0.8f);
}

// Glassy sparkles: high sines with a shimmer on top.
Buffer shopGems() {
    Buffer b(1.0, false);
    const double notes[] = {88, 92, 95, 100, 104};
    for (int i = 0; i < 5; ++i) {
        b.add(Tone{.wave = Wave::Sine,
                   .start = i * 0.09,
                   .length = 0.08,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.5,
                   .env = {0.002, 0.06, 0.5, 0.35},
                   .vibratoHz = 9,
                   .vibratoDepth = 0.1});
    }
    // Ends at 0.05 + 0.4 + 0.3 = 0.75 s, just before the last sine's tail runs out at 0.79 s.
    b.add(Tone{.wave = Wave::Noise,
               .start = 0.05,
               .length = 0.4,
               .volume = 0.08,
               .env = {0.05, 0.1, 0.5, 0.3},
               .highpass = 8000});
    return finish(std::move(b));
}

// A short fanfare: a rising triad and a held chord.
Buffer shopHero() {
    Buffer b(1.3, false);
    const double notes[] = {67, 71, 74};
    for (int i = 0; i < 3; ++i) {
        b.add(Tone{.wave = Wave::Square,
                   .start = i * 0.12,
                   .length = 0.1,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.3,
                   .env = {0.004, 0.05, 0.7, 0.06},
                   .duty = 0.35,
                   .lowpass = 4500});
    }
    // The triad again, 12 notes or one octave higher. It enters at 0.38 s while the last rising
    // note still fades until 0.24 + 0.1 + 0.06 = 0.40 s, so no gap opens.
    for (double n : {79.0, 83.0, 86.0}) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = 0.38,
                   .length = 0.5,
                   .freq = midiToHz(n),
                   .volume = 0.3,
                   .env = {0.01, 0.1, 0.7, 0.3},
                   .vibratoHz = 6,
                   .vibratoDepth = 0.15});
    }
    return finish(std::move(b));
}

// A box flung open: a whoosh up, then a bright chime.
Buffer shopPack() {
    Buffer b(1.1, false);
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.25,
               .volume = 0.4,
               .env = {0.08, 0.1, 0.6, 0.08},
               .lowpass = 3000,
               .highpass = 400});
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.25,
               .freq = 300,
               .freqEnd = 900,
               .volume = 0.3,
               .env = {0.05, 0.1, 0.6, 0.05}});
    // Starts under the tail of the whoosh, which ends at 0.25 + 0.08 = 0.33 s; the chime itself is
    // over at 0.95 s.
    for (double n : {84.0, 88.0, 91.0, 96.0}) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = 0.3,
                   .length = 0.3,
                   .freq = midiToHz(n),
                   .volume = 0.28,
                   .env = {0.002, 0.08, 0.6, 0.35}});
    }
    return finish(std::move(b));
}

}  // namespace

// The names become file names in main, so renaming an entry renames its .ogg. Only the functions
// are stored here; synthesis waits until make is called.
std::vector<Recipe> shopRecipes() {
    return {{"shopGold", shopGold},
            {"shopGems", shopGems},
            {"shopHero", shopHero},
            {"shopPack", shopPack}};
}

}  // namespace sfx
