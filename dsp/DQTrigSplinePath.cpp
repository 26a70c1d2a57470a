/*
 * Turns a text list of control points into a closed spline held as x and y tables, and reads
 * placed points from them. The constructor fills four weight tables once. SetPoints parses into
 * local arrays and, only when the count is acceptable, stores them and calls Render, which blends
 * each window of four consecutive points (wrapping) into one segment of the tables. GetPoint wraps
 * a position onto the tables, interpolates, and then rotates and scales the point in polar form
 * about the origin. Until a SetPoints succeeds the tables are zero and GetPoint returns the
 * origin.
 */
#include "DQTrigSplinePath.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "DQOpt.h"

namespace {

constexpr double QuarterTurn = 1.5707963;
constexpr float NearZeroRendered = 0.001f;  // rendered coordinates closer to 0 read as 0
constexpr float NearZeroPlaced = 1e-6f;     // placed coordinates closer to 0 are returned as 0
constexpr double Pi = 3.1415926;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal floating-point literal at `p` (leading blanks, optional sign, digits with an optional
// "." and an optional exponent), read the same whatever the C locale. Text that is not a number,
// and a number a float cannot hold, read as 0.
float ReadNumber(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    // The sign is applied after parsing because from_chars rejects a leading '+'.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* start = p;
    const char* q = p;
    while (q < end && IsDigit(*q)) ++q;
    const bool intDigits = q > start;
    bool fracDigits = false;
    if (q < end && *q == '.') {
        const char* f = q + 1;
        while (f < end && IsDigit(*f)) ++f;
        fracDigits = f > q + 1;
        if (intDigits || fracDigits) q = f;
    }
    if (!intDigits && !fracDigits) return 0.0f;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        const char* digits = e;
        while (e < end && IsDigit(*e)) ++e;
        if (e > digits) q = e;
    }
    double value = 0.0;
    // from_chars ignores the locale. A double out of range fails it and reads as 0; a value beyond
    // float range, such as 1e39, becomes infinite on the cast below and also reads as 0.
    const auto result = std::from_chars(start, q, value, std::chars_format::general);
    if (result.ec != std::errc()) return 0.0f;
    const float f = static_cast<float>(negative ? -value : value);
    return std::isfinite(f) ? f : 0.0f;
}

// Position just after the next comma at or after p, or end when there is none.
const char* PastComma(const char* p, const char* end, bool& found)
{
    const void* c = std::memchr(p, ',', static_cast<size_t>(end - p));
    found = c != nullptr;
    return found ? static_cast<const char*>(c) + 1 : end;
}

}  // namespace

DQTrigSplinePath::DQTrigSplinePath(uint32_t capacity_)
    : capacity(capacity_), usedSamples(capacity_), pointCount(1),
      xTable(new float[capacity_ + 1]()), yTable(new float[capacity_ + 1]())
{
    for (uint32_t k = 0; k < BasisSize; ++k)
        Basis(static_cast<float>(k * 0.0009765625), basis[0][k], basis[1][k], basis[2][k], basis[3][k]);
}

void DQTrigSplinePath::Basis(float u, float& a, float& b, float& c, float& d) noexcept
{
    const double t = QuarterTurn * u;
    // The weights add up to 1 because cs² + sn² = 1. u = 0 gives (0, 0, 1, 0), and u = 1 gives
    // about (0, 1, 0, 0).
    const double cs = static_cast<float>(std::cos(t));
    const double sn = static_cast<float>(std::sin(t));
    a = static_cast<float>(0.5 * cs * (cs - 1.0));
    b = static_cast<float>(0.5 * sn * (sn + 1.0));
    c = static_cast<float>(0.5 * cs * (cs + 1.0));
    d = static_cast<float>(0.5 * sn * (sn - 1.0));
}

DQTrigSplinePath::~DQTrigSplinePath()
{
    delete[] xTable;
    delete[] yTable;
}

void DQTrigSplinePath::SetPoints(const char* text) noexcept
{
    if (text == nullptr) return;
    const char* p = text;
    const char* const end = text + std::strlen(text);
    // Parsing into locals means a rejected text leaves the current points and tables as they were.
    std::array<float, MaxPoints> xs{};
    std::array<float, MaxPoints> ys{};
    uint32_t n = 0;
    while (p < end && n < MaxPoints) {
        const float x = ReadNumber(p, end);
        bool comma = false;
        p = PastComma(p, end, comma);
        if (!comma) break;  // a lone trailing value makes no point
        const float y = ReadNumber(p, end);
        // The comma after y is optional, so "0,1, 2,3, 4,5" gives three points. "0,1,2" stops at
        // the lone 2 and, with one point, is rejected.
        p = PastComma(p, end, comma);
        xs[n] = x;
        ys[n] = y;
        ++n;
    }
    // Too few points make no closed spline; more points than samples leave a segment empty.
    if (n < MinPoints || n > capacity) return;
    pointX = xs;
    pointY = ys;
    pointCount = n;
    Render();
}

void DQTrigSplinePath::Render() noexcept
{
    const uint32_t n = pointCount;
    // Samples beyond m * n stay unused. For example, capacity 1000 with 3 points gives m = 333 and
    // usedSamples 999, and entry 999 repeats entry 0.
    const uint32_t m = capacity / n;  // samples per segment
    usedSamples = m * n;
    const auto& A = basis[0];
    const auto& B = basis[1];
    const auto& C = basis[2];
    const auto& D = basis[3];
    // The window starts at the last three points, so segment j blends points j - 3 .. j modulo n;
    // n >= 3 keeps n - 3 from wrapping.
    uint32_t a = n - 3, b = n - 2, c = n - 1;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t d = j;
        for (uint32_t i = 0; i < m; ++i) {
            // k falls from 1024 at i = 0 toward 0 (1024, 768, 512, 256 for m = 4) and stays within
            // the 1025 basis entries.
            const int32_t k = _DQTruncate(static_cast<float>(1024.0 - (static_cast<double>(i) / m) * 1024.0));
            const uint32_t at = j * m + i;
            xTable[at] = static_cast<float>(double(pointX[a]) * A[k] + double(pointX[b]) * B[k] +
                                            double(pointX[c]) * C[k] + double(pointX[d]) * D[k]);
            yTable[at] = static_cast<float>(double(pointY[a]) * A[k] + double(pointY[b]) * B[k] +
                                            double(pointY[c]) * C[k] + double(pointY[d]) * D[k]);
        }
        a = b;
        b = c;
        c = d;
    }
    xTable[usedSamples] = xTable[0];
    yTable[usedSamples] = yTable[0];
}

void DQTrigSplinePath::GetPoint(float position, float& outX, float& outY) const noexcept
{
    const float n = static_cast<float>(pointCount);
    // fmod in place of repeated subtraction: the same result, but it ends for huge positions.
    float p = std::isfinite(position) ? std::fmod(position, n) : 0.0f;
    if (p < 0.0f) p += n;
    // A tiny negative position can round up to n after n is added; for example, -1e-9 with 3
    // points gives 3.0f.
    if (p >= n) p = 0.0f;

    float x = xTable[0];
    float y = yTable[0];
    if (usedSamples > 0) {
        // For example, with 3 points, usedSamples 999 and p = 1.5: s = 499.5, k = 499, f = 0.5.
        const float s = static_cast<float>(static_cast<double>(p) / n * usedSamples);
        int32_t k = _DQTruncate(s);
        float f = s - static_cast<float>(k);
        if (static_cast<uint32_t>(k) >= usedSamples) {  // rounding landed on the closing entry
            k = static_cast<int32_t>(usedSamples) - 1;
            f = 1.0f;
        }
        x = xTable[k] + (xTable[k + 1] - xTable[k]) * f;
        y = yTable[k] + (yTable[k + 1] - yTable[k]) * f;
    }
    if (-NearZeroRendered < x && x < NearZeroRendered) x = 0.0f;
    if (-NearZeroRendered < y && y < NearZeroRendered) y = 0.0f;

    float a = 0.0f;
    if (x != 0.0f)
        a = static_cast<float>(std::atan(static_cast<double>(y) / x));
    else
        a = static_cast<float>(y > 0.0f ? 1.5 * Pi : 0.5 * Pi);
    float r = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    // atan covers only (-pi/2, pi/2), so a negative radius turns the angle half a turn. For
    // example, x = -1, y = 0 gives a = 0, r = -1 and outX = -1. With x = 0, the chosen angle
    // together with the negative radius gives back y.
    if (!(x > 0.0f)) r = -r;

    a = static_cast<float>(a + rotation);
    r = static_cast<float>(r * scale);
    outY = static_cast<float>(std::sin(static_cast<double>(a)) * r + originY);
    outX = static_cast<float>(std::cos(static_cast<double>(a)) * r + originX);
    if (-NearZeroPlaced < outX && outX < NearZeroPlaced) outX = 0.0f;
    if (-NearZeroPlaced < outY && outY < NearZeroPlaced) outY = 0.0f;
}
