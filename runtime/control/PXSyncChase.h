#pragma once

// The song clock's period (samples per tick) for each block of one output buffer while it
// follows MIDI clock: from the present period toward the one needed at the front, from the
// MIDI tempo's at the back, so that the clock reaches the MIDI position at the buffer's end and
// runs on at the MIDI tempo. Audio thread.
struct PXSyncChase {
    static constexpr int kMaxBlocks = 64;

    // `frames`: the buffer's frames (whole blocks, at most kMaxBlocks); `t`: the buffer's play time
    // less the sync offset (ms); `tempo`, `stampPosition`, `stamp`: the MIDI clock state (beats per
    // minute, ticks, ms); `position` and `period`: the document clock, updated in place when the
    // clock must jump. Fills `table` with one period per block; returns the number of blocks.
    static int Plan(int frames, double t, double tempo, double stampPosition, double stamp, double& position,
                    double& period, double (&table)[kMaxBlocks]) noexcept;

    // Samples per tick at a tempo: 44100 / (tempo / 60 * 24).
    static double NominalPeriod(double tempo) noexcept;
};
