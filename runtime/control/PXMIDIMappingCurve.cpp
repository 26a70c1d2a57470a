#include "PXMIDIMappingCurve.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <utility>

#include "PXTextFormat.h"

namespace {

constexpr uint32_t FractionBits = 18;
constexpr uint32_t FractionOne = 1u << FractionBits;  // 262144
constexpr float FractionScale = 3.8146973e-6f;         // 2^-18

}  // namespace

PXMIDIMappingCurve::PXMIDIMappingCurve() { Reset(); }

void PXMIDIMappingCurve::Reset() { points = {{0, 0.0}, {InputEnd, 1.0}}; }

double PXMIDIMappingCurve::Evaluate(int32_t x) const noexcept
{
    const size_t count = points.size();
    if (count == 0) return 0.0;
    if (x >= 16383) return points.back().output;
    size_t i = 0;
    while (i < count - 1 && points[i].input <= x) ++i;
    // Here points[i - 1].input <= x < points[i].input, so the span is never zero; otherwise x lies
    // before the first point or at or past the last one.
    if (i == 0) return points.front().output;
    if (points[i].input <= x) return points.back().output;
    const MIDIMappingPoint& lo = points[i - 1];
    const MIDIMappingPoint& hi = points[i];
    // 64-bit, so that inputs far outside 0..16384 cannot overflow; for valid curves this is the
    // same as the 32-bit quotient, and f stays below 2^18.
    const uint64_t offset = static_cast<uint64_t>(static_cast<int64_t>(x) - lo.input);
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi.input) - lo.input);
    const uint32_t f = static_cast<uint32_t>((offset << FractionBits) / span);
    return (f * hi.output + (FractionOne - f) * lo.output) * FractionScale;
}

bool PXMIDIMappingCurve::IsValid(const std::vector<MIDIMappingPoint>& points) noexcept
{
    if (points.size() < 2 || points.front().input != 0) return false;
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].input < points[i - 1].input) return false;
    }
    return true;
}

void PXMIDIMappingCurve::Write(std::ostream& out) const
{
    const PXClassicNumberFormat format(out);
    PXWriteList(out, points, [](std::ostream& o, const MIDIMappingPoint& p) {
        // The shortest text that reads back as the same double: a point drawn in the editor (a
        // multiple of 1/128, up to seven digits) comes back unchanged, and what was read from six
        // digits is written as it was read.
        char output[32];
        const std::to_chars_result end = std::to_chars(output, output + sizeof output, p.output);
        o << '{' << p.input << ',';
        o.write(output, end.ptr - output);
        o << '}';
    });
}

bool PXMIDIMappingCurve::Read(std::istream& in)
{
    std::vector<MIDIMappingPoint> read;
    bool whole;
    {
        const PXClassicNumberFormat format(in);
        whole = PXReadList(in, read, [](std::istream& i, MIDIMappingPoint& p) {
            PXSkipPunctuation(i) >> p.input;
            PXSkipPunctuation(i) >> p.output;
            PXSkipPunctuation(i);
            return static_cast<bool>(i);
        });
    }
    if (whole && IsValid(read)) {
        points = std::move(read);
        return true;
    }
    Reset();
    return false;
}

std::ostream& operator<<(std::ostream& out, const PXMIDIMappingCurve& curve)
{
    curve.Write(out);
    return out;
}

std::istream& operator>>(std::istream& in, PXMIDIMappingCurve& curve)
{
    curve.Read(in);
    return in;
}
