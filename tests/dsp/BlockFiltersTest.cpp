/*
 * Tests the one-pole block filters and the threshold gate on whole DQSignal blocks. Render drives
 * a filter block by block over a sample vector, so every check also proves that the filter's state
 * carries across block boundaries. The output is compared with closed-form impulse responses, with
 * the gains of the transfer functions measured by SteadyAmplitude, with the same filter run in
 * place, and with what is left after non-finite corners or samples. Filters come either from
 * WithPole, which sets the pole directly, or from SetCorner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "DQBlockFilters.h"

namespace {

using BlockFilter = void (*)(OnePoleFilterState&, const DQSignal&, DQSignal&);

// Only whole blocks are processed, so a tail shorter than DQBlockSize would stay zero in y. The
// same filter state is passed to every block, which is what lets the impulse tests see state
// carried from one block into the next.
std::vector<float> Render(BlockFilter run, OnePoleFilterState& filter, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    DQSignal in, out;
    for (size_t b = 0; b < x.size() / DQBlockSize; ++b) {
        std::copy_n(x.data() + b * DQBlockSize, DQBlockSize, in.Samples());
        run(filter, in, out);
        std::copy_n(out.Samples(), DQBlockSize, y.data() + b * DQBlockSize);
    }
    return y;
}

// The brace list fills state, a and b in that order: the state starts at 0 and a = 1 - b. With b =
// 0.9, a = 0.1, so the low-pass impulse response runs 0.1, 0.09, 0.081.
OnePoleFilterState WithPole(float b) { return {0.0f, 1.0f - b, b}; }

// Impulse responses across block boundaries: the low-pass gives a * b^n, the high-pass
// b at 0 and b^n (b - 1) after; with b = 0 the low-pass passes its input and the high-pass is
// silent.
TEST(OnePoleBlocks, ImpulseResponsesCarryStateAcrossBlocks)
{
    struct Case {
        const char* name;
        BlockFilter run;
        float b;
        double (*h)(double b, uint32_t n);
    };
    const Case cases[] = {
        {"low-pass", OnePoleLowPassBlock, 0.9f, [](double b, uint32_t n) { return (1.0 - b) * std::pow(b, n); }},
        {"low-pass", OnePoleLowPassBlock, 0.0f, [](double, uint32_t n) { return n == 0 ? 1.0 : 0.0; }},
        {"high-pass", OnePoleHighPassBlock, 0.9f,
         [](double b, uint32_t n) { return n == 0 ? b : std::pow(b, n) * (b - 1.0); }},
        {"high-pass", OnePoleHighPassBlock, 0.0f, [](double, uint32_t) { return 0.0; }},
    };
    // Three blocks long, so the impulse's tail crosses two block boundaries.
    std::vector<float> impulse(3 * DQBlockSize, 0.0f);
    impulse[0] = 1.0f;
    for (const Case& c : cases) {
        OnePoleFilterState filter = WithPole(c.b);
        const std::vector<float> y = Render(c.run, filter, impulse);
        // For the high-pass with b = 0.9 this expects 0.9 at n = 0, then 0.9 * -0.1 = -0.09, then
        // 0.81 * -0.1 = -0.081, within an absolute 1e-6.
        for (uint32_t n = 0; n < y.size(); ++n)
            ASSERT_NEAR(y[n], c.h(c.b, n), 1e-6) << c.name << " b " << c.b << " n " << n;
    }
}

// Amplitude of the settled response to a unit sine, from its mean power.
double SteadyAmplitude(BlockFilter run, OnePoleFilterState filter, double hz)
{
    // 200 blocks, of which only the second half is measured, so the filter's start-up transient
    // has died away.
    std::vector<float> x(200 * DQBlockSize);
    for (uint32_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / DQSampleRate));
    const std::vector<float> y = Render(run, filter, x);
    double power = 0.0;
    for (size_t n = y.size() / 2; n < y.size(); ++n) power += static_cast<double>(y[n]) * y[n];
    // A sine of amplitude A has mean power A^2 / 2, so the amplitude is sqrt(2 * mean power); a
    // unit sine gives power 0.5 and amplitude 1.
    return std::sqrt(2.0 * power / (y.size() / 2));
}

// Measured gains follow the transfer functions a / (1 - b z^-1) and
// b (1 - z^-1) / (1 - b z^-1); the corner rule puts the low-pass 3 dB down at the corner.
TEST(OnePoleBlocks, CornerRuleShapesTheResponse)
{
    for (double corner : {200.0, 1000.0, 16000.0}) {
        OnePoleFilterState filter;
        filter.SetCorner(corner);
        // Keeping a + b = 1 gives the low-pass a DC gain of a / (1 - b) = 1.
        EXPECT_FLOAT_EQ(filter.a + filter.b, 1.0f);
        // At the corner the amplitude must be sqrt(0.5), about 0.707, which is 3 dB down.
        EXPECT_NEAR(SteadyAmplitude(OnePoleLowPassBlock, filter, corner), std::sqrt(0.5), 0.005) << corner;
        for (double hz : {50.0, 1000.0, 7000.0, 15000.0}) {
            const double w = 2.0 * std::numbers::pi * hz / DQSampleRate;
            const double b = filter.b;
            // The magnitude of the pole factor, |1 - b e^{-jw}|.
            const double pole = std::hypot(1.0 - b * std::cos(w), b * std::sin(w));
            // The magnitude of the high-pass zero, |1 - e^{-jw}|.
            const double zero = std::hypot(1.0 - std::cos(w), std::sin(w));
            EXPECT_NEAR(SteadyAmplitude(OnePoleLowPassBlock, filter, hz), filter.a / pole, 0.005) << corner << " " << hz;
            EXPECT_NEAR(SteadyAmplitude(OnePoleHighPassBlock, filter, hz), b * zero / pole, 0.005) << corner << " " << hz;
        }
        // At 0 Hz every input sample is sin(0) = 0, so the high-pass output must stay below 1e-6.
        EXPECT_LT(SteadyAmplitude(OnePoleHighPassBlock, filter, 0.0), 1e-6) << corner;
    }
}

TEST(OnePoleBlocks, InPlaceEqualsSeparateSignals)
{
    // Both filters get the same corner and identical input for each block, and the outputs are
    // compared exactly, so running in place must not change even the rounding.
    for (BlockFilter run : {OnePoleLowPassBlock, OnePoleHighPassBlock}) {
        OnePoleFilterState a, b;
        a.SetCorner(300.0);
        b.SetCorner(300.0);
        DQSignal in, out, inPlace;
        for (int blk = 0; blk < 3; ++blk) {
            for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = std::sin(0.05f * (i + blk * DQBlockSize));
            inPlace.Copy(in);
            run(a, in, out);
            run(b, inPlace, inPlace);
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], inPlace[i]);
        }
    }
}

// A corner that is not a finite number, or an input sample that is not one, leaves a filter
// that works again from the next clean block on.
TEST(OnePoleBlocks, NonFiniteCornersAndInputsDoNotStick)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double corner : {nan, inf, -inf}) {
        OnePoleFilterState filter;
        filter.SetCorner(corner);
        // A non-finite corner falls back to b = 0 and a = 1, which by the impulse test makes the
        // low-pass pass its input.
        EXPECT_EQ(filter.b, 0.0f) << corner;
        EXPECT_EQ(filter.a, 1.0f) << corner;
    }
    for (BlockFilter run : {OnePoleLowPassBlock, OnePoleHighPassBlock})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            OnePoleFilterState filter;
            filter.SetCorner(1000.0);
            DQSignal in(0.5f), out;
            // One bad sample in the middle of the first block; only the second, clean block's
            // output is checked, along with the state it leaves.
            in[100] = bad;
            run(filter, in, out);
            in.Fill(0.5f);
            run(filter, in, out);
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(out[i])) << bad;
            EXPECT_TRUE(std::isfinite(filter.state));
        }
}

TEST(ThresholdGateBlock, ZeroesOnlyWhatLiesStrictlyInside)
{
    constexpr float t = 1.0e-6f;
    struct Case {
        float in;
        float out;
    };
    // Both t and -t are kept, so the gate removes only values strictly inside (-t, t);
    // nextafter(t, 0) is the float just below t and is zeroed.
    const Case cases[] = {
        {t, t},   {-t, -t}, {0.99f * t, 0.0f}, {-0.99f * t, 0.0f}, {0.0f, 0.0f},
        {0.5f, 0.5f}, {-2.0f * t, -2.0f * t}, {std::nextafter(t, 0.0f), 0.0f},
    };
    // The samples after the cases are filled with 7, which lies outside the gate, so they must
    // come out unchanged.
    DQSignal s(7.0f);
    constexpr uint32_t kCases = sizeof(cases) / sizeof(cases[0]);
    for (uint32_t i = 0; i < kCases; ++i) s[i] = cases[i].in;
    ThresholdGateBlock(t, s);
    for (uint32_t i = 0; i < kCases; ++i) EXPECT_EQ(s[i], cases[i].out) << cases[i].in;
    for (uint32_t i = kCases; i < DQBlockSize; ++i) ASSERT_EQ(s[i], 7.0f);
}

}  // namespace
