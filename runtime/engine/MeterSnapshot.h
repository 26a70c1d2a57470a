#pragma once

#include <array>
#include <cstdint>

// One time-stamped picture of the engine's level meters and the song clock, written by the audio
// thread every eighth block and read by the main window's 50 ms timer.
struct MeterSnapshot {
    struct Pair {
        float left = 0.0f;   // decaying peak, 1.0 = full scale
        float right = 0.0f;
    };

    std::array<Pair, 8> inputMeters{};   // SoundIn, AuxIn1..7
    std::array<Pair, 8> outputMeters{};  // SoundOut, AuxOut1..7
    bool clockRunning = false;           // the document's song clock runs
    int32_t position = 0;                // song position, ticks, truncated towards zero
    double tempo = 100.0;                // beats per minute
    bool chasing = false;                // the song clock follows MIDI clock
    int32_t time = 0;                    // play time of the block, KWMilliseconds (wrapping)
};
