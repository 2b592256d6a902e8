// Hero exclamations: formant "words" so that each hero has its own voice: a high kid, a
// growling zombie, a rolling pirate, a bleeping robot, a cackling witch, a sharp ninja and a
// deep, booming warrior. Each hero has an effort shout (pulling) and a cheer (happy).
#include "recipes.h"

namespace sfx {
namespace {

// Formants of the vowels used below (first, second), roughly as an adult voice sings them.
struct Formants {
    // Centre frequencies in Hz for the two resonators of a vowel.
    double f1, f2;
};
constexpr Formants kA{780, 1250}, kE{520, 1850}, kI{320, 2300}, kO{520, 880}, kU{360, 780};

// Builds a vowel gliding between two formant pairs; passing the same pair twice holds the mouth
// still. Vibrato and envelope keep their defaults, so a syllable sounds for length plus a 0.08 s
// release, and the caller's buffer has to hold both.
Vowel syllable(double start, double length, double pitch, double pitchEnd, Formants from,
               Formants to, double breath, double volume) {
    Vowel v;
    v.start = start;
    v.length = length;
    v.pitch = pitch;
    v.pitchEnd = pitchEnd;
    v.f1 = from.f1;
    v.f2 = from.f2;
    v.f1End = to.f1;
    v.f2End = to.f2;
    v.breath = breath;
    v.volume = volume;
    return v;
}

// Fades about 132 samples at each end before scaling, so the peak is that of the faded sound. It
// also evens out loudness between heroes: a syllable's volume matters only against other parts of
// the same buffer.
Buffer finish(Buffer b) {
    b.fadeEdges(0.003);
    b.normalise(0.85f);
    return b;
}

Buffer boyVoice() {
    Buffer b(0.35, false);
    b.add(syllable(0, 0.18, 340, 300, kU, kA, 0.2, 0.8));
    return finish(std::move(b));
}
// Pitch rises from 360 to 470 Hz while the formants spread apart, the first falling to 320 and the
// second climbing to 2300, which brightens the cheer.
Buffer boyHappy() {
    Buffer b(0.6, false);
    b.add(syllable(0, 0.4, 360, 470, kE, kI, 0.12, 0.8));
    return finish(std::move(b));
}

Buffer zombieVoice() {
    Buffer b(0.75, false);
    Vowel v = syllable(0, 0.55, 96, 78, kU, kO, 0.4, 0.9);
    // Set before add(), which renders at once; a later change would not be heard. A depth of 0.9
    // semitones swings the pitch about 5 percent each way, and nine swings a second make it a
    // growl.
    v.vibratoHz = 9;
    v.vibratoDepth = 0.9;
    b.add(v);
    return finish(std::move(b));
}
Buffer zombieHappy() {
    Buffer b(0.7, false);
    Vowel v = syllable(0, 0.5, 110, 135, kO, kA, 0.35, 0.9);
    v.vibratoHz = 7;
    v.vibratoDepth = 0.7;
    b.add(v);
    return finish(std::move(b));
}

Buffer pirateVoice() {
    Buffer b(0.65, false);
    // The end formants are given directly since this sound lies between the vowels of the table.
    Vowel v = syllable(0, 0.45, 150, 118, kA, Formants{460, 1300}, 0.2, 0.9);
    v.vibratoHz = 24;  // a rolled r
    v.vibratoDepth = 0.35;
    b.add(v);
    return finish(std::move(b));
}
Buffer pirateHappy() {
    Buffer b(0.7, false);
    b.add(syllable(0, 0.16, 170, 180, kI, kO, 0.15, 0.8));
    // Starts at 0.24 s, exactly when the first syllable's release ends (0.16 + 0.08), so the two
    // are distinct but leave no pause.
    b.add(syllable(0.24, 0.26, 200, 160, kO, kO, 0.35, 0.8));
    return finish(std::move(b));
}

Buffer robotVoice() {
    Buffer b(0.4, false);
    // Square tones instead of vowels, so no formants soften the sound. Vibrato at 60 Hz is too
    // quick to hear as a wobble and roughens the tone instead.
    b.add(Tone{.wave = Wave::Square,
               .length = 0.09,
               .freq = 620,
               .volume = 0.5,
               .env = {0.002, 0.02, 0.8, 0.02},
               .vibratoHz = 60,
               .vibratoDepth = 0.6,
               .duty = 0.3,
               .lowpass = 3000});
    // The first beep ends at 0.11 s, leaving 20 ms of silence before this lower, falling one.
    b.add(Tone{.wave = Wave::Square,
               .start = 0.13,
               .length = 0.14,
               .freq = 410,
               .freqEnd = 300,
               .volume = 0.5,
               .env = {0.002, 0.02, 0.8, 0.04},
               .vibratoHz = 60,
               .vibratoDepth = 0.6,
               .duty = 0.3,
               .lowpass = 2500});
    return finish(std::move(b));
}
Buffer robotHappy() {
    Buffer b(0.6, false);
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        // Each note lasts 0.1 s with its release and the next starts after 0.09 s, so the arpeggio
        // runs together without gaps.
        b.add(Tone{.wave = Wave::Square,
                   .start = i * 0.09,
                   .length = 0.07,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.45,
                   .env = {0.002, 0.02, 0.8, 0.03},
                   .vibratoHz = 45,
                   .vibratoDepth = 0.5,
                   .duty = 0.3,
                   .lowpass = 4000});
    }
    return finish(std::move(b));
}

Buffer witchVoice() {
    Buffer b(0.3, false);
    b.add(syllable(0, 0.14, 430, 400, kE, kE, 0.35, 0.8));
    return finish(std::move(b));
}
Buffer witchHappy() {
    Buffer b(0.8, false);
    for (int i = 0; i < 4; ++i) {
        // Four short bursts, 0.14 s apart, make the cackle. Each starts 35 Hz above the one before
        // (400, 435, 470, 505) and drops 20 Hz; each lasts 0.17 s, so its tail runs into the next.
        b.add(syllable(i * 0.14, 0.09, 400 + i * 35.0, 380 + i * 35.0, kE, kA, 0.4, 0.8));
    }
    return finish(std::move(b));
}

Buffer ninjaVoice() {
    Buffer b(0.35, false);
    // A brief hiss acts as a consonant; the vowel enters at 0.02 s, before the hiss has died away.
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.03,
               .volume = 0.3,
               .env = {0.002, 0.02, 0.5, 0.02},
               .highpass = 2500});
    b.add(syllable(0.02, 0.18, 270, 220, kI, kA, 0.25, 0.9));
    return finish(std::move(b));
}
Buffer ninjaHappy() {
    Buffer b(0.5, false);
    b.add(syllable(0, 0.3, 240, 300, kA, kI, 0.15, 0.85));
    return finish(std::move(b));
}

Buffer rostamVoice() {
    Buffer b(0.7, false);
    b.add(syllable(0, 0.42, 108, 92, kA, kA, 0.18, 1.0));
    // The resonators sit at 780 and 1250 Hz and weaken the 108 Hz fundamental, so a plain sine
    // over the same pitch range puts the depth back.
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.3,
               .freq = 108,
               .freqEnd = 92,
               .volume = 0.2,
               .env = {0.02, 0.1, 0.6, 0.1}});
    return finish(std::move(b));
}
Buffer rostamHappy() {
    Buffer b(0.8, false);
    b.add(syllable(0, 0.2, 125, 115, kO, kO, 0.3, 0.9));
    // Begins 20 ms after the first shout has faded at 0.28 s, and opens from kO to kA for a bigger
    // finish.
    b.add(syllable(0.3, 0.3, 130, 105, kO, kA, 0.3, 0.9));
    return finish(std::move(b));
}

}  // namespace

// Two recipes per hero, a shout and a cheer. The names become the file names, so renaming one
// changes the file that is written.
std::vector<Recipe> voiceRecipes() {
    return {
        {"boy_voice", boyVoice},       {"boy_happy", boyHappy},       {"zombie_voice", zombieVoice},
        {"zombie_happy", zombieHappy}, {"pirate_voice", pirateVoice}, {"pirate_happy", pirateHappy},
        {"robot_voice", robotVoice},   {"robot_happy", robotHappy},   {"witch_voice", witchVoice},
        {"witch_happy", witchHappy},   {"ninja_voice", ninjaVoice},   {"ninja_happy", ninjaHappy},
        {"rostam_voice", rostamVoice}, {"rostam_happy", rostamHappy}};
}

}  // namespace sfx
