#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DQFMOscillator.h"
#include "DQOscillator.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points 0, 1, 2, 3 and a guard point of 10, so that a read of the guard point shows.
struct RampTable : DQFunctionTable {
    RampTable() : DQFunctionTable(4)
    {
        for (uint32_t i = 0; i < 4; ++i) (*this)[i] = static_cast<float>(i);
        (*this)[4] = 10.0f;
    }
};

struct SineTable : DQFunctionTable {
    SineTable() : DQFunctionTable(1024) { AddSine(1.0f, 1.0f, 0.0f, 0.0f); }
};

template <typename Osc>
std::vector<float> Render(Osc& osc, int blocks)
{
    std::vector<float> out;
    DQSignal block;
    for (int b = 0; b < blocks; ++b) {
        for (uint32_t i = 0; i < DQBlockSize; ++i) block[i] = osc.Tick();
        out.insert(out.end(), block.Samples(), block.Samples() + DQBlockSize);
    }
    return out;
}

int RisingZeroCrossings(const std::vector<float>& x)
{
    int n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) ++n;
    return n;
}

TEST(DQInterpLookup, AWholePositionReadsOnlyItsOwnPoint)
{
    // The entry after the guard point does not belong to the table: poison it.
    const float points[] = {0.0f, 1.0f, 2.0f, 3.0f, 10.0f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ(_DQInterpLookup(points, 4.0f), 10.0f);
    EXPECT_EQ(_DQInterpLookup(points, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(_DQInterpLookup(points, 3.25f), 4.75f);
}

TEST(DQOscillator, RendersTheFrequencyAtFullLevel)
{
    const SineTable sine;
    const int blocks = 172;  // just under a second
    const double seconds = blocks * DQBlockSize / DQSampleRate;
    for (double hz : {27.5, 440.0, 1000.0, 5512.5, 15000.0}) {
        DQOscillator osc(&sine, 0.0, 0.0);
        osc.SetFrequency(hz);
        EXPECT_DOUBLE_EQ(osc.increment, 1024 * hz / DQSampleRate);
        const std::vector<float> x = Render(osc, blocks);

        double peak = 0.0, energy = 0.0;
        for (float v : x) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(static_cast<double>(v)));
            energy += static_cast<double>(v) * v;
        }
        EXPECT_NEAR(RisingZeroCrossings(x), hz * seconds, 1.0) << hz;
        EXPECT_NEAR(peak, 1.0, hz < 10000.0 ? 1e-3 : 0.05) << hz;
        EXPECT_NEAR(std::sqrt(energy / x.size()), std::sqrt(0.5), 1e-2) << hz;
        EXPECT_GE(osc.phase, 0.0);
        EXPECT_LE(osc.phase, 1024.0);
    }
}

// Ticks an oscillator over the 4-point ramp table from each case's start and checks every value,
// that the phase never leaves [0, 4], and where it ends.
struct TickCase {
    double phase, increment;
    std::vector<float> values;  // successive ticks
    double phaseAfter;
};

template <class Oscillator, size_t N>
void ExpectTicks(const DQFunctionTable& table, const TickCase (&cases)[N])
{
    for (const TickCase& c : cases) {
        Oscillator osc(&table, c.phase, c.increment);
        for (size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_FLOAT_EQ(osc.Tick(), c.values[k]) << "phase " << c.phase << " inc " << c.increment << " #" << k;
            EXPECT_GE(osc.phase, 0.0);
            EXPECT_LE(osc.phase, 4.0);
        }
        EXPECT_DOUBLE_EQ(osc.phase, c.phaseAfter) << "phase " << c.phase << " inc " << c.increment;
    }
}

TEST(DQOscillator, TickReadsThenAdvancesWithAStrictWrap)
{
    const RampTable t;
    using Case = TickCase;
    const Case cases[] = {
        {1.0, 0.0, {1, 1, 1}, 1.0},                 // frequency 0 holds its value
        {0.0, 0.5, {0, 0.5f, 1, 1.5f}, 2.0},        // linear interpolation between points
        {0.0, 2.0, {0, 2, 10, 2, 10}, 2.0},         // phase lands on the size: guard point, then wrap
        {3.5, 0.5, {6.5f, 10, 0.5f}, 1.0},          // the last interval interpolates toward the guard
        {0.0, 9.0, {0, 1, 2, 3, 10, 1}, 2.0},       // more than a cycle per tick: repeated subtraction
        {2.0, 4.0, {2, 2, 2}, 2.0},                 // exactly one cycle per tick
    };
    ExpectTicks<DQOscillator>(t, cases);
}

TEST(DQOscillator, SetPhaseTakesAFractionOfACycle)
{
    const RampTable t;
    struct Case {
        double fraction, phase;
    };
    const Case cases[] = {
        {0.0, 0.0}, {0.25, 1.0}, {2.25, 1.0}, {1.0, 4.0}, {3.0, 4.0},  // whole cycles above 1 stay at the end
        {-0.25, 3.0}, {-1.0, 0.0}, {1e300, 4.0}, {kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0},
    };
    for (const Case& c : cases) {
        DQOscillator osc(&t, 2.0, 0.0);
        osc.SetPhase(c.fraction);
        EXPECT_DOUBLE_EQ(osc.phase, c.phase) << c.fraction;
    }

    DQOscillator osc(&t, 0.0, 1.0);
    osc.SetPhase(1.0);
    EXPECT_FLOAT_EQ(osc.Tick(), 10.0f);  // the guard point, then the cycle restarts
    EXPECT_FLOAT_EQ(osc.Tick(), 1.0f);
}

TEST(DQOscillator, SwitchingTablesKeepsThePhase)
{
    const RampTable ramp;
    DQFunctionTable doubled(4);
    for (uint32_t i = 0; i <= 4; ++i) doubled[i] = 2.0f * ramp[i];
    DQOscillator osc(&ramp, 0.0, 1.25);
    EXPECT_FLOAT_EQ(osc.Tick(), 0.0f);
    osc.table = &doubled;
    EXPECT_DOUBLE_EQ(osc.phase, 1.25);
    EXPECT_FLOAT_EQ(osc.Tick(), 2.5f);
    osc.table = &ramp;
    EXPECT_FLOAT_EQ(osc.Tick(), 2.5f);
}

// Whatever an owner writes into the fields, ticks read inside the table, end, and give finite values.
template <typename Osc>
void ExpectSafeForAnyFields(bool phaseStaysInTable)
{
    const RampTable t;
    const double values[] = {0.0,   3.75,  -0.5,  -5.0, 1e6,  -1e6,  1e12,   -1e12,
                             1e300, -1e300, kInf, -kInf, kNaN, 4.0 + 1e-12, -1e-300};
    for (double phase : values)
        for (double increment : values) {
            Osc osc(&t, phase, increment);
            for (int k = 0; k < 50; ++k) {
                const float v = osc.Tick();
                ASSERT_TRUE(v >= 0.0f && v <= 10.0f) << "phase " << phase << " inc " << increment;
                if (phaseStaysInTable || increment >= 0.0) {
                    ASSERT_TRUE(osc.phase >= 0.0 && osc.phase <= 4.0) << "phase " << phase << " inc " << increment;
                }
            }
        }
    // A NaN increment holds the oscillator at the start of the table; a good one resumes it.
    Osc osc(&t, 1.0, kNaN);
    osc.Tick();
    EXPECT_EQ(osc.phase, 0.0);
    osc.increment = 1.0;
    EXPECT_FLOAT_EQ(osc.Tick(), 0.0f);
    EXPECT_FLOAT_EQ(osc.Tick(), 1.0f);
}

TEST(DQOscillator, AnyPhaseOrIncrementStaysInsideTheTable) { ExpectSafeForAnyFields<DQOscillator>(false); }

TEST(DQFMOscillator, AnyPhaseOrIncrementStaysInsideTheTable) { ExpectSafeForAnyFields<DQFMOscillator>(true); }

TEST(DQFMOscillator, PhaseWrapsBothWays)
{
    const RampTable t;
    using Case = TickCase;
    const Case cases[] = {
        {1.0, -1.5, {1, 6.5f, 2, 0.5f}, 3.0},  // -0.5 wraps up to 3.5, which reads toward the guard point
        {0.0, -4.0, {0, 0, 0}, 0.0},           // landing on 0 from above needs no wrap
        {0.5, -9.0, {0.5f, 6.5f, 2.5f}, 1.5},  // more than a cycle backwards: repeated addition
        {0.0, 2.0, {0, 2, 10, 2}, 4.0},        // forwards exactly as the plain oscillator
        {3.0, 1.5, {3, 0.5f}, 2.0},
    };
    ExpectTicks<DQFMOscillator>(t, cases);
}

TEST(DQFMOscillator, NegativeFrequencyRunsTheWaveBackwards)
{
    const SineTable sine;
    DQOscillator forward(&sine, 0.0, 0.0);
    DQFMOscillator fm(&sine, 0.0, 0.0), backward(&sine, 0.0, 0.0);
    forward.SetFrequency(440.0);
    fm.SetFrequency(440.0);
    backward.SetFrequency(-440.0);
    const std::vector<float> f = Render(forward, 172), g = Render(fm, 172), b = Render(backward, 172);
    EXPECT_EQ(f, g);  // a positive increment gives exactly the plain oscillator's samples
    for (size_t i = 0; i < b.size(); ++i) ASSERT_NEAR(b[i], -f[i], 2e-5) << i;  // sin(-x) = -sin(x)
    EXPECT_NEAR(RisingZeroCrossings(b), 440.0 * 172 * DQBlockSize / DQSampleRate, 1.0);
}

TEST(DQFMOscillator, MutualModulationStaysBoundedAndFinite)
{
    // Two oscillators modulating each other's frequency by their last outputs at full depth:
    // the increments swing through zero into negative values every cycle.
    const SineTable sine;
    DQFMOscillator a(&sine, 0.0, 0.0), b(&sine, 0.0, 0.0);
    float ya = 0.0f, yb = 0.0f;
    const double f = 220.0, depth = 2.0;
    bool sawNegative = false;
    for (int n = 0; n < 44100; ++n) {
        a.increment = 1024 / (DQSampleRate / ((yb * depth + 1) * f));
        b.increment = 1024 / (DQSampleRate / ((ya * depth + 1) * f * 1.5));
        sawNegative = sawNegative || a.increment < 0.0 || b.increment < 0.0;
        ya = a.Tick();
        yb = b.Tick();
        ASSERT_TRUE(std::fabs(ya) <= 1.0f && std::fabs(yb) <= 1.0f) << n;
        ASSERT_TRUE(a.phase >= 0.0 && a.phase <= 1024.0 && b.phase >= 0.0 && b.phase <= 1024.0) << n;
    }
    EXPECT_TRUE(sawNegative);
}

}  // namespace
