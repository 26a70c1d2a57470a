#pragma once

#include <cstdint>

#include "DQSignal.h"

// Circular delay line sized in whole blocks. Entry [length] is a guard copy of entry [0] so that
// interpolation over the wrap needs no test.
class DQDelayLine {
public:
    // length = seconds of whole blocks plus two spare blocks; zero-filled, write position 0.
    explicit DQDelayLine(double seconds);
    DQDelayLine(const DQDelayLine&) = delete;
    DQDelayLine& operator=(const DQDelayLine&) = delete;
    ~DQDelayLine();

    uint32_t Length() const noexcept { return length; }
    uint32_t WritePosition() const noexcept { return writePosition; }
    const float* Buffer() const noexcept { return buffer; }

    // Zeroes all length + 1 entries.
    DQDelayLine& Clear() noexcept;
    // The line as built: zeroed, the write position at 0. Audio thread (one pass over the buffer).
    void Reset() noexcept;
    // Appends one block at the write position; NaN and infinite samples are stored as 0.
    void WriteBlock(const DQSignal& in) noexcept;
    // One block at a fixed delay behind the write position, linearly interpolated.
    void ReadBlock(DQSignal& out, double delaySeconds) const noexcept;
    // One block read from `delaySeconds` behind the write position, moving `rate` samples per
    // output sample; `delaySeconds` is updated for the next block before this one is read.
    DQDelayLine& ReadAtRate(DQSignal& out, double& delaySeconds, double rate) noexcept;

    // Any position (including huge, negative or non-finite ones) folded into [0, length).
    double WrapPosition(double position) const noexcept;

private:
    uint32_t length;         // usable samples, a multiple of DQBlockSize
    uint32_t writePosition;  // where the next block goes, a multiple of DQBlockSize
    float* buffer;           // length + 1 floats, owned
};
