#pragma once

#include <array>
#include <cstdint>

// A closed spline through a short list of 2-D control points, blended with sine and cosine over a
// quarter turn, rendered once into x and y tables and then read at any position with a placement
// (rotation, scale, origin) applied. One owner per object; no locks.
class DQTrigSplinePath {
public:
    static constexpr uint32_t MinPoints = 3;    // the closed spline needs this many
    static constexpr uint32_t MaxPoints = 100;  // points beyond this are ignored
    static constexpr uint32_t BasisSize = 1025; // basis entries k = 0 .. 1024

    // Tables of capacity + 1 floats, all zero; one point, origin (0, 0), rotation 0, scale 1.
    explicit DQTrigSplinePath(uint32_t capacity);
    DQTrigSplinePath(const DQTrigSplinePath&) = delete;
    DQTrigSplinePath& operator=(const DQTrigSplinePath&) = delete;
    ~DQTrigSplinePath();

    // Parses "x,y, x,y, ..." and renders the closed path. A text with fewer than three whole pairs,
    // or with more points than the capacity holds samples, changes nothing; pairs beyond the
    // hundredth and a lone trailing value are ignored. Allocates nothing (audio thread safe).
    void SetPoints(const char* text) noexcept;

    uint32_t GetPointCount() const noexcept { return pointCount; }
    uint32_t GetCapacity() const noexcept { return capacity; }
    uint32_t GetUsedSamples() const noexcept { return usedSamples; }
    const float* GetXTable() const noexcept { return xTable; }
    const float* GetYTable() const noexcept { return yTable; }
    // The four blending weights at u (0 .. 1, a fraction of a quarter turn); they add up to 1.
    static void Basis(float u, float& a, float& b, float& c, float& d) noexcept;
    // Basis table 0..3 (A, B, C, D), BasisSize entries each.
    const float* GetBasis(int which) const noexcept { return basis[which & 3].data(); }

    void SetOrigin(float x, float y) noexcept { originX = x; originY = y; }
    void SetRotation(double radians) noexcept { rotation = radians; }
    void SetScale(double s) noexcept { scale = s; }

    // The placed point at `position` (control-point units; any value, wrapped onto the path).
    void GetPoint(float position, float& x, float& y) const noexcept;

private:
    void Render() noexcept;

    uint32_t capacity;     // samples the tables can hold
    uint32_t usedSamples;  // (capacity div point count) * point count
    uint32_t pointCount;   // control points
    float* xTable;         // capacity + 1 floats; [usedSamples] repeats [0]
    float* yTable;         // capacity + 1 floats
    float originX = 0.0f;
    float originY = 0.0f;
    double rotation = 0.0;  // radians
    double scale = 1.0;
    std::array<std::array<float, BasisSize>, 4> basis;  // A, B, C, D
    std::array<float, MaxPoints> pointX{};              // control points of the last render
    std::array<float, MaxPoints> pointY{};
};
