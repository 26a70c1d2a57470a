/*
 * Builds and fills a float lookup table whose last point, at index size, is a guard copy for
 * interpolation. AddSine and Normalize reset the guard to entry 0 after changing the table proper,
 * while the two curves compute all size + 1 points directly. LoadChannel fills only the table
 * proper, so a caller sets the guard afterwards with WrapGuardPoint or ExtendGuardPoint.
 */
#include "DQFunctionTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

// The trailing () value-initialises all size + 1 floats to 0.0.
DQFunctionTable::DQFunctionTable(uint32_t size_) : size(size_), points(new float[static_cast<size_t>(size_) + 1]())
{
}

DQFunctionTable::~DQFunctionTable() { delete[] points; }

void DQFunctionTable::Clear() noexcept { std::fill_n(points, size + 1, 0.0f); }

void DQFunctionTable::WrapGuardPoint() noexcept { points[size] = points[0]; }

void DQFunctionTable::ExtendGuardPoint() noexcept
{
    // With size 0 there is no last entry to copy, so the lone point stays as it is.
    if (size > 0) points[size] = points[size - 1];
}

void DQFunctionTable::Normalize(float peak) noexcept
{
    float m = -FLT_MAX;
    for (uint32_t i = 0; i < size; ++i) {
        const float a = points[i] > 0.0f ? points[i] : -points[i];
        if (a > m) m = a;
    }
    // The peak is the largest magnitude over points 0 .. size - 1 only; an all-zero table gives
    // scale 0, so it stays zero instead of being divided by zero.
    const float scale = (m == 0.0f) ? 0.0f : static_cast<float>(static_cast<double>(peak) / m);
    for (uint32_t i = 0; i < size; ++i) points[i] *= scale;
    points[size] = points[0];
}

void DQFunctionTable::AddSine(float cycles, float amplitude, float phaseDegrees, float offset) noexcept
{
    // The routine writes pi with these digits; 1/180 is kept in extended precision.
    constexpr long double kPi = 3.1415926L;
    const double phi = static_cast<double>(phaseDegrees * (1.0L / 180.0L) * kPi);
    for (uint32_t i = 0; i < size; ++i) {
        const double x = (static_cast<double>(i) / size) * 3.1415926 * 2.0 * cycles + phi;
        points[i] = static_cast<float>(static_cast<double>(points[i]) + std::sin(x) * amplitude + offset);
    }
    points[size] = points[0];
}

void DQFunctionTable::FillPanCurve() noexcept
{
    for (uint32_t i = 0; i <= size; ++i) {
        const float x = static_cast<float>(static_cast<double>(i) / size);
        const double theta = x * 1.5707963;
        // sqrt(2) x sin(theta + pi/4) equals sin(theta) + cos(theta), so each point is cos^2 + sin
        // x cos: x = 0 gives 1, x = 0.5 gives 1, and x = 1 gives about 0.
        points[i] = static_cast<float>(std::cos(theta) * 1.41421356 * std::sin(theta + 0.785398163));
    }
}

void DQFunctionTable::FillSqrtCurve() noexcept
{
    for (uint32_t i = 0; i <= size; ++i) points[i] = static_cast<float>(std::sqrt(static_cast<double>(i) / size));
}

void DQFunctionTable::LoadChannel(const char* path, uint32_t firstFrame, int channel, int channelCount,
                                  long dataOffset)
{
    if (channelCount <= 0 || channel < 0 || channel >= channelCount || dataOffset < 0) return;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return;

    // Byte offset of the first wanted frame at 2 bytes per sample: for example dataOffset 44,
    // firstFrame 100 and two channels give 44 + 100 x 2 x 2 = 444.
    const long long start = static_cast<long long>(dataOffset) +
                            static_cast<long long>(firstFrame) * 2LL * static_cast<long long>(channelCount);
    uint32_t filled = 0;
    if (fseeko(f, static_cast<off_t>(start), SEEK_SET) == 0) {
        const size_t frameBytes = static_cast<size_t>(channelCount) * 2;
        constexpr uint32_t kFramesPerRead = 4096;
        std::vector<unsigned char> chunk(frameBytes * kFramesPerRead);
        while (filled < size) {
            const uint32_t want = std::min(kFramesPerRead, size - filled);
            const size_t got = std::fread(chunk.data(), frameBytes, want, f);
            for (size_t k = 0; k < got; ++k) {
                const unsigned char* s = chunk.data() + k * frameBytes + static_cast<size_t>(channel) * 2;
                const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(s[0] | (s[1] << 8)));
                // Scaled by 1/32768, so -32768 maps to -1.0 and 32767 to just under 1.0.
                points[filled++] = static_cast<float>(v * 3.0517578125e-05);
            }
            if (got < want) break;
        }
    }
    // A short read or a failed seek leaves the remaining points zeroed; a failed seek zeroes the
    // whole table proper.
    std::fill(points + filled, points + size, 0.0f);
    std::fclose(f);
}
