#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

// One point of a mapping curve.
struct MIDIMappingPoint {
    int32_t input;  // 14-bit controller value, 0..16384
    double output;  // normally 0..1
};

// A piecewise-linear map from a 14-bit controller value to 0..1 (normally). A new curve holds the
// two points {0, 0.0} and {16384, 1.0}: 16384 is one past the largest 14-bit value.
//
// Invariant, kept by the curve editor and checked by Read: at least two points, the first with
// input 0, inputs never decreasing (two points may share an input: the curve then steps there).
// Evaluate is safe on any point list all the same.
//
// The editors change the points on the user-interface thread under the MIDI control server's lock;
// Evaluate runs on the audio thread under the same lock.
class PXMIDIMappingCurve {
public:
    static constexpr int32_t InputEnd = 16384;

    PXMIDIMappingCurve();

    std::vector<MIDIMappingPoint>& Points() noexcept { return points; }
    const std::vector<MIDIMappingPoint>& Points() const noexcept { return points; }

    // Back to the two default points.
    void Reset();

    // The mapped value of the 14-bit input x (audio thread; no allocation). From 16383 on, and from
    // the last point's input on, the last point's output; below the first point's input, the first
    // point's output; between two points, the linear blend in steps of 2^-18 of the span.
    double Evaluate(int32_t x) const noexcept;

    // True when `points` keeps the invariant above.
    static bool IsValid(const std::vector<MIDIMappingPoint>& points) noexcept;

    // Text form: "{ ", the points as {input,output} joined by ", ", then " } "; the default curve
    // is "{ {0,0}, {16384,1} } ". Numbers use "." whatever the stream's locale.
    void Write(std::ostream& out) const;
    // Replaces the points with the list read. A list that is cut short, cannot be read, or breaks
    // the invariant gives the default curve instead. Returns true when the read list was taken.
    bool Read(std::istream& in);

private:
    std::vector<MIDIMappingPoint> points;
};

std::ostream& operator<<(std::ostream& out, const PXMIDIMappingCurve& curve);
std::istream& operator>>(std::istream& in, PXMIDIMappingCurve& curve);
