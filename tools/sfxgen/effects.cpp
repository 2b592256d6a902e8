// Interface and match effects: short, bright and distinct from each other at phone volume.
#include "recipes.h"

namespace sfx {
namespace {

// Each recipe starts here with its full length fixed up front, then mixes its tones into the
// buffer. The length has to leave room for the latest tone's fade as well as its body, so moving a
// tone later or lengthening it may call for a longer buffer.
Buffer oneShot(double seconds) {
    return Buffer(seconds, false);
}

// The last step of each recipe. The 2 ms fades keep the sound from starting or stopping with a
// jump, which would be heard as a tick. Normalising comes after them so that the peak is measured
// on the faded signal. Since it rescales the whole mix, the volumes inside a recipe only set the
// balance between its layers, not the final loudness.
Buffer finish(Buffer b, float peak = 0.85f) {
    b.fadeEdges(0.002);
    b.normalise(peak);
    return b;
}

Buffer click() {
    Buffer b = oneShot(0.08);
    // Designated initialisers must follow the order in which Tone declares its fields, so a new
    // field has to go in its proper place and not at the end. Fields left out keep Tone's
    // defaults.
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.02,
               .freq = 1500,
               .freqEnd = 900,
               .volume = 0.8,
               .env = {0.001, 0.02, 0.3, 0.04}});
    // Five milliseconds of noise above 3000 Hz give the attack a hard edge. Noise has no pitch, so
    // the noise layers here set no freq and are shaped by their filters instead.
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.005,
               .volume = 0.2,
               .env = {0.0005, 0.004, 0.2, 0.01},
               .highpass = 3000});
    return finish(std::move(b));
}

// Stays related to click but lower and duller: it falls from 900 to 500 Hz, starting at the pitch
// where click ends, with a triangle wave and no noise layer.
Buffer backClick() {
    Buffer b = oneShot(0.1);
    b.add(Tone{.wave = Wave::Triangle,
               .length = 0.03,
               .freq = 900,
               .freqEnd = 500,
               .volume = 0.8,
               .env = {0.001, 0.03, 0.3, 0.05}});
    return finish(std::move(b));
}

Buffer warning() {
    Buffer b = oneShot(0.5);
    // Two beeps, the second about a fourth lower (370 / 494 is close to 3 / 4). They start 0.2 s
    // apart and last 0.14 s, which leaves a gap of 0.06 s so that they are heard as two.
    for (int i = 0; i < 2; ++i) {
        b.add(Tone{.wave = Wave::Square,
                   .start = i * 0.2,
                   .length = 0.14,
                   .freq = i == 0 ? 494.0 : 370.0,
                   .volume = 0.5,
                   .env = {0.005, 0.04, 0.8, 0.05},
                   .lowpass = 2500});
    }
    return finish(std::move(b));
}

Buffer popUp() {
    Buffer b = oneShot(0.25);
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.12,
               .freq = 380,
               .freqEnd = 1250,
               .volume = 0.8,
               .env = {0.005, 0.05, 0.8, 0.1}});
    // Runs an octave above the first sweep, 760 to 2500 Hz against 380 to 1250. It starts 0.02 s
    // later and is 0.02 s shorter, so both bodies end together at 0.12 s.
    b.add(Tone{.wave = Wave::Triangle,
               .start = 0.02,
               .length = 0.1,
               .freq = 760,
               .freqEnd = 2500,
               .volume = 0.25,
               .env = {0.005, 0.05, 0.6, 0.08}});
    return finish(std::move(b));
}

// Three layers make one gesture: noise kept between 300 and 1800 Hz for the rush, a sine dropping
// from 180 to 70 Hz for the thump, and a quiet saw that enters 0.03 s later as a creak.
Buffer pull() {
    Buffer b = oneShot(0.22);
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.1,
               .volume = 0.6,
               .env = {0.01, 0.05, 0.5, 0.1},
               .lowpass = 1800,
               .highpass = 300});
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.06,
               .freq = 180,
               .freqEnd = 70,
               .volume = 0.9,
               .env = {0.002, 0.05, 0.4, 0.08}});
    b.add(Tone{.wave = Wave::Saw,
               .start = 0.03,
               .length = 0.06,
               .freq = 240,
               .freqEnd = 200,
               .volume = 0.15,
               .env = {0.01, 0.03, 0.6, 0.05},
               .lowpass = 900});
    return finish(std::move(b));
}

Buffer win() {
    Buffer b = oneShot(1.7);
    // MIDI note numbers, where 12 steps are an octave: 72, 76, 79 and 84 are C, E, G and the C
    // above. Played one by one 0.12 s apart, the last starts at 0.36 s and its body ends at 0.46
    // s, just before the chord at 0.5 s.
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        b.add(Tone{.wave = Wave::Square,
                   .start = i * 0.12,
                   .length = 0.1,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.35,
                   .env = {0.005, 0.05, 0.7, 0.06},
                   .duty = 0.3,
                   .lowpass = 4000});
    }
    // The same four notes now sound together and are held with a slight vibrato. Start, length and
    // the last envelope value add up to 0.5 + 0.8 + 0.35 = 1.65 s, which fits the 1.7 s buffer.
    for (double n : {72.0, 76.0, 79.0, 84.0}) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = 0.5,
                   .length = 0.8,
                   .freq = midiToHz(n),
                   .volume = 0.3,
                   .env = {0.01, 0.2, 0.6, 0.35},
                   .vibratoHz = 6,
                   .vibratoDepth = 0.15});
    }
    // Note 88 is the E above the chord's top C. At volume 0.12 against 0.3 it brightens the chord
    // without being heard as a separate tune.
    b.add(Tone{.wave = Wave::Square,
               .start = 0.5,
               .length = 0.8,
               .freq = midiToHz(88),
               .volume = 0.12,
               .env = {0.01, 0.2, 0.5, 0.35},
               .duty = 0.25,
               .lowpass = 5000});
    return finish(std::move(b));
}

Buffer lose() {
    Buffer b = oneShot(1.6);
    // Three notes going down by one semitone each, 0.3 s apart. The loop's spacing also fixes the
    // final note below at 3 * 0.3 = 0.9 s, so a change of tempo has to be made in both places.
    const double notes[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        b.add(Tone{.wave = Wave::Saw,
                   .start = i * 0.3,
                   .length = 0.24,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.4,
                   .env = {0.01, 0.05, 0.8, 0.05},
                   .lowpass = 1400});
    }
    // Continues the descent at note 64, then slides two semitones down to 62 while it is held. The
    // wider vibrato makes it waver, and the lower cut-off leaves it darker than the three notes
    // before it.
    b.add(Tone{.wave = Wave::Saw,
               .start = 0.9,
               .length = 0.5,
               .freq = midiToHz(64),
               .freqEnd = midiToHz(62),
               .volume = 0.4,
               .env = {0.01, 0.05, 0.8, 0.15},
               .vibratoHz = 5,
               .vibratoDepth = 0.4,
               .lowpass = 1200});
    return finish(std::move(b));
}

// A tick short enough to be repeated quickly: the buffer is only 0.07 s. It is finished at a peak
// of 0.8, a little under the default, as coinCount is.
Buffer counter() {
    Buffer b = oneShot(0.07);
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.01,
               .freq = 2200,
               .volume = 0.6,
               .env = {0.0005, 0.01, 0.2, 0.04}});
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.004,
               .volume = 0.4,
               .env = {0.0005, 0.003, 0.3, 0.006},
               .highpass = 4000});
    return finish(std::move(b), 0.8f);
}

Buffer boosterExtraPower() {
    Buffer b = oneShot(0.8);
    b.add(Tone{.wave = Wave::Saw,
               .length = 0.45,
               .freq = 180,
               .freqEnd = 900,
               .volume = 0.45,
               .env = {0.01, 0.1, 0.9, 0.2},
               .vibratoHz = 14,
               .vibratoDepth = 0.5,
               .lowpass = 3000});
    // Sweeps over the same fivefold range as the saw but ends an octave higher, at 1800 Hz.
    // Starting at 0.1 s and lasting 0.35 s, it reaches its top together with the saw at 0.45 s.
    b.add(Tone{.wave = Wave::Square,
               .start = 0.1,
               .length = 0.35,
               .freq = 360,
               .freqEnd = 1800,
               .volume = 0.2,
               .env = {0.01, 0.1, 0.8, 0.2},
               .duty = 0.25,
               .lowpass = 5000});
    b.add(Tone{.wave = Wave::Sine,
               .length = 0.15,
               .freq = 90,
               .freqEnd = 50,
               .volume = 0.7,
               .env = {0.002, 0.1, 0.3, 0.1}});
    return finish(std::move(b));
}

Buffer boosterFreeze() {
    Buffer b = oneShot(0.9);
    // The notes jump up and down instead of climbing, which sounds like scattered ice and not like
    // a melody. They start 0.07 s apart, but the long last envelope value of 0.35 lets them ring
    // into each other.
    const double notes[] = {96, 91, 100, 93, 98, 103};
    for (int i = 0; i < 6; ++i) {
        b.add(Tone{.wave = Wave::Sine,
                   .start = i * 0.07,
                   .length = 0.03,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.35,
                   .env = {0.001, 0.05, 0.3, 0.35}});
    }
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.5,
               .volume = 0.25,
               .env = {0.05, 0.2, 0.5, 0.25},
               .highpass = 5000});
    return finish(std::move(b));
}

Buffer boosterReverse() {
    Buffer b = oneShot(0.85);
    b.add(Tone{.wave = Wave::Square,
               .length = 0.6,
               .freq = 1400,
               .freqEnd = 220,
               .volume = 0.35,
               .env = {0.01, 0.1, 0.8, 0.15},
               .vibratoHz = 22,
               .vibratoDepth = 1.2,
               .duty = 0.4,
               .lowpass = 3500});
    // Answers the long fall with a quick rise from 330 to 880 Hz. It enters at 0.55 s, 0.05 s
    // before the falling tone's body ends, so the turn has no gap.
    b.add(Tone{.wave = Wave::Sine,
               .start = 0.55,
               .length = 0.1,
               .freq = 330,
               .freqEnd = 880,
               .volume = 0.5,
               .env = {0.005, 0.05, 0.6, 0.1}});
    return finish(std::move(b));
}

Buffer boosterFreezeTime() {
    Buffer b = oneShot(1.0);
    for (double n : {88.0, 95.0, 100.0}) {
        b.add(Tone{.wave = Wave::Sine,
                   .length = 0.05,
                   .freq = midiToHz(n),
                   .volume = 0.35,
                   .env = {0.001, 0.1, 0.4, 0.8}});
        // A quiet second partial for each note. The factor 2.76 is not a whole number, so it does
        // not blend in as a harmonic and the pair sounds like struck metal: note 88, about 1319
        // Hz, gets a partial near 3639 Hz. Its shorter envelope lets it die away before the note
        // itself.
        b.add(Tone{.wave = Wave::Sine,
                   .length = 0.05,
                   .freq = midiToHz(n) * 2.76,
                   .volume = 0.08,
                   .env = {0.001, 0.05, 0.2, 0.3}});
    }
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.04,
               .volume = 0.6,
               .env = {0.001, 0.03, 0.3, 0.05},
               .lowpass = 6000,
               .highpass = 1500});
    return finish(std::move(b));
}

Buffer coinCount() {
    Buffer b = oneShot(0.16);
    b.add(Tone{.wave = Wave::Square,
               .length = 0.03,
               .freq = midiToHz(83),
               .volume = 0.4,
               .env = {0.001, 0.02, 0.7, 0.01},
               .duty = 0.25,
               .lowpass = 6000});
    // Five semitones above the first note. It starts at 0.04 s, which is the first note's length
    // of 0.03 plus its last envelope value of 0.01, so the two follow each other without blurring.
    b.add(Tone{.wave = Wave::Square,
               .start = 0.04,
               .length = 0.05,
               .freq = midiToHz(88),
               .volume = 0.4,
               .env = {0.001, 0.03, 0.6, 0.06},
               .duty = 0.25,
               .lowpass = 6000});
    return finish(std::move(b), 0.8f);
}

Buffer levelUp() {
    Buffer b = oneShot(1.3);
    // A G major chord climbed over two octaves, 0.08 s per note. The sixth starts at 0.4 s and its
    // body ends at 0.47 s, which leaves the chord at 0.5 s a clean entry.
    const double notes[] = {67, 71, 74, 79, 83, 86};
    for (int i = 0; i < 6; ++i) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = i * 0.08,
                   .length = 0.07,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.45,
                   .env = {0.002, 0.04, 0.7, 0.08}});
    }
    // Holds the top three notes of the climb and adds 91, the next G up. The noise layer below
    // shares this start and length, so the two have to be moved together.
    for (double n : {79.0, 83.0, 86.0, 91.0}) {
        b.add(Tone{.wave = Wave::Square,
                   .start = 0.5,
                   .length = 0.4,
                   .freq = midiToHz(n),
                   .volume = 0.12,
                   .env = {0.005, 0.1, 0.6, 0.3},
                   .vibratoHz = 7,
                   .vibratoDepth = 0.2,
                   .duty = 0.3,
                   .lowpass = 5000});
    }
    b.add(Tone{.wave = Wave::Noise,
               .start = 0.5,
               .length = 0.4,
               .volume = 0.1,
               .env = {0.01, 0.2, 0.4, 0.3},
               .highpass = 7000});
    return finish(std::move(b));
}

// A hero joins the team: two bright coin strikes, then a short fanfare rising to its fifth.
Buffer heroBuy() {
    Buffer b = oneShot(0.9);
    // Notes 88 and 93 are five semitones apart, the same rise as in coinCount but higher. The
    // second strike's body ends at 0.07 + 0.05 = 0.12 s, before the fanfare begins at 0.18 s.
    for (int i = 0; i < 2; ++i) {
        b.add(Tone{.wave = Wave::Square,
                   .start = i * 0.07,
                   .length = 0.05,
                   .freq = midiToHz(i == 0 ? 88 : 93),
                   .volume = 0.35,
                   .env = {0.001, 0.03, 0.6, 0.08},
                   .duty = 0.25,
                   .lowpass = 7000});
    }
    // The same notes as win, played faster. Only the last one (i == 3) is held, for 0.3 s instead
    // of 0.07, and only it has vibrato, which would not be noticed on the short ones.
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = 0.18 + i * 0.09,
                   .length = i == 3 ? 0.3 : 0.07,
                   .freq = midiToHz(notes[i]),
                   .volume = 0.5,
                   .env = {0.003, 0.05, 0.7, i == 3 ? 0.2 : 0.06},
                   .vibratoHz = i == 3 ? 6.0 : 0.0,
                   .vibratoDepth = i == 3 ? 0.15 : 0});
    }
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.12,
               .volume = 0.12,
               .env = {0.001, 0.06, 0.3, 0.1},
               .highpass = 6000});
    return finish(std::move(b));
}

// A hero grows stronger: a rising sweep that lands on a shimmering major chord.
Buffer heroUpgrade() {
    Buffer b = oneShot(1.2);
    // The saw's sweep and the noise under it build up to the chord at 0.34 s. The noise body lasts
    // exactly that long, so a change to the chord's start means changing both lengths too.
    b.add(Tone{.wave = Wave::Saw,
               .length = 0.32,
               .freq = 180,
               .freqEnd = 900,
               .volume = 0.3,
               .env = {0.02, 0.1, 0.8, 0.05},
               .lowpass = 3000});
    b.add(Tone{.wave = Wave::Noise,
               .length = 0.34,
               .volume = 0.12,
               .env = {0.05, 0.1, 0.8, 0.05},
               .highpass = 2500});
    for (double n : {72.0, 76.0, 79.0, 84.0}) {
        b.add(Tone{.wave = Wave::Triangle,
                   .start = 0.34,
                   .length = 0.45,
                   .freq = midiToHz(n),
                   .volume = 0.3,
                   .env = {0.004, 0.12, 0.65, 0.35},
                   .vibratoHz = 6,
                   .vibratoDepth = 0.12});
    }
    // The shimmer: i % 2 alternates between notes 96 and 99, giving 96, 99, 96, 99, 96. The notes
    // start every 0.06 s from 0.36 to 0.6 s, on top of the held chord.
    for (int i = 0; i < 5; ++i) {
        b.add(Tone{.wave = Wave::Sine,
                   .start = 0.36 + i * 0.06,
                   .length = 0.04,
                   .freq = midiToHz(96 + (i % 2) * 3),
                   .volume = 0.15,
                   .env = {0.001, 0.03, 0.4, 0.06}});
    }
    return finish(std::move(b));
}

}  // namespace

// Pairs each effect's name with the function that builds it; no sound is made here. The functions
// are private to this source file, so a new effect can be reached from outside only once it has a
// row in this table.
std::vector<Recipe> effectRecipes() {
    return {{"click", click},
            {"backClick", backClick},
            {"warning", warning},
            {"popUp", popUp},
            {"pull", pull},
            {"win", win},
            {"lose", lose},
            {"counter", counter},
            {"boosterExtraPower", boosterExtraPower},
            {"boosterFreeze", boosterFreeze},
            {"boosterReverse", boosterReverse},
            {"boosterFreezeTime", boosterFreezeTime},
            {"coinCount", coinCount},
            {"levelUp", levelUp},
            {"heroBuy", heroBuy},
            {"heroUpgrade", heroUpgrade}};
}

}  // namespace sfx
