#pragma once

#include <cstdint>

// A table of `size` float points plus one guard point at [size], so that a reader can
// interpolate between floor(p) and the next entry for any p in [0, size) without wrapping.
class DQFunctionTable {
public:
    explicit DQFunctionTable(uint32_t size);  // all size + 1 points 0.0
    DQFunctionTable(const DQFunctionTable&) = delete;
    DQFunctionTable& operator=(const DQFunctionTable&) = delete;
    ~DQFunctionTable();

    uint32_t Size() const noexcept { return size; }
    float* Points() noexcept { return points; }
    const float* Points() const noexcept { return points; }
    float& operator[](uint32_t i) noexcept { return points[i]; }
    float operator[](uint32_t i) const noexcept { return points[i]; }

    void Clear() noexcept;
    void WrapGuardPoint() noexcept;    // guard = entry 0 (periodic tables)
    void ExtendGuardPoint() noexcept;  // guard = entry size - 1 (one-shot data)
    void Normalize(float peak) noexcept;
    void AddSine(float cycles, float amplitude, float phaseDegrees, float offset) noexcept;
    void FillPanCurve() noexcept;   // equal-power pan curve over size + 1 points
    void FillSqrtCurve() noexcept;  // sqrt(i / size) over size + 1 points
    // Fills points 0 .. size - 1 from one channel of little-endian 16-bit interleaved PCM,
    // starting at `firstFrame` frames past `dataOffset` bytes; points without a whole frame
    // become 0. An unopenable file, or a channel that does not exist, leaves the table as it is.
    // The guard point is not written.
    void LoadChannel(const char* path, uint32_t firstFrame, int channel, int channelCount, long dataOffset);

private:
    uint32_t size;  // points of the table proper
    float* points;  // size + 1 floats, owned; [size] is the guard point
};
