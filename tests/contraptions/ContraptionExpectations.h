#pragma once

#include <string>
#include <utility>
#include <vector>

class PXContraptionMaker;

// What the contraption contract expects of one type where types differ. Every other rule (no
// allocation while processing, no NaN or infinity that lasts, finite output after damaged property
// text, a document line that reads back to the same text) holds for every type alike.
struct ContraptionExpectation {
    // The largest magnitude a new contraption may give out while its inputs are silent, with its
    // default settings, with every setting moved and with its playing settings; kMakesSound for a type that makes sound from
    // nothing (a generator), of which no silence is expected.
    float silenceFloor = 0.0f;
    // The names of the text properties holding sound files that the type plays: a real file is
    // loaded into each while it plays, and no block may allocate meanwhile (the files are read off
    // the audio thread).
    std::vector<std::string> soundFileProperties = {};
    // Property values (name, text as the document holds it) under which a type that plays only when
    // told to (a sequencer with an empty pattern, a level at zero) plays: the checks also run with
    // them, and the sound files are loaded with them set.
    std::vector<std::pair<std::string, std::string>> playing = {};
};

inline constexpr float kMakesSound = -1.0f;
// Below one step of the 16-bit device output: the uniform noise of +/-3.0517578125e-08 that effects
// and filters add to their input, after the gains, feedback and resonances of their settings.
inline constexpr float kEffectNoiseFloor = 1.0f / 32768.0f;

// The type's entry in the table of ContraptionExpectations.cpp; without one, the default of its
// category: "Effects" and "Filters" may give out kEffectNoiseFloor, every other type exact silence.
ContraptionExpectation ExpectationFor(const PXContraptionMaker& maker);
