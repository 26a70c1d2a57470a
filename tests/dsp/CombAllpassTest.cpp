#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "DQAllpass.h"
#include "DQComb.h"

namespace {

constexpr float kAddGain = 0.5f;  // gain given to DQComb::ProcessAdd
constexpr float kPreset = 0.25f;  // what an accumulating variant finds in its output

// The comb and the allpass share their buffer and ramps; one pair is built per case and a
// variant picks the filter it drives.
struct Filters {
    DQComb comb;
    DQAllpass allpass;
    explicit Filters(double seconds) : comb(seconds), allpass(seconds) {}
};

struct Variant {
    const char* name;
    bool allpass;
    bool adds;        // accumulates into its output
    bool fixedDelay;  // delay held for the whole block
    void (*run)(Filters&, const DQSignal&, DQSignal&);
};

const Variant kVariants[] = {
    {"DQComb::Process", false, false, false,
     [](Filters& f, const DQSignal& in, DQSignal& out) { f.comb.Process(in, out); }},
    {"DQComb::ProcessAdd", false, true, false,
     [](Filters& f, const DQSignal& in, DQSignal& out) { f.comb.ProcessAdd(in, out, kAddGain); }},
    {"DQComb::ProcessFixedDelay", false, false, true,
     [](Filters& f, const DQSignal& in, DQSignal& out) { f.comb.ProcessFixedDelay(in, out); }},
    {"DQAllpass::Process", true, false, false,
     [](Filters& f, const DQSignal& in, DQSignal& out) { f.allpass.Process(in, out); }},
    {"DQAllpass::ProcessAdd", true, true, false,
     [](Filters& f, const DQSignal& in, DQSignal& out) { f.allpass.ProcessAdd(in, out); }},
    {"DQAllpass::ProcessFixedDelay", true, false, true,
     [](Filters& f, const DQSignal& in, DQSignal& out) { f.allpass.ProcessFixedDelay(in, out); }},
};

DQFeedbackDelay& Of(Filters& f, const Variant& v)
{
    return v.allpass ? static_cast<DQFeedbackDelay&>(f.allpass) : static_cast<DQFeedbackDelay&>(f.comb);
}

// One block through the variant; an accumulating variant's preset and gain are taken out again,
// so every variant returns the same response.
void RunBlock(const Variant& v, Filters& f, const DQSignal& in, float* response)
{
    DQSignal out(v.adds ? kPreset : 0.0f);
    v.run(f, in, out);
    const float gain = (v.adds && !v.allpass) ? kAddGain : 1.0f;
    for (uint32_t i = 0; i < DQBlockSize; ++i) response[i] = v.adds ? (out[i] - kPreset) / gain : out[i];
}

std::vector<float> Render(const Variant& v, Filters& f, const std::vector<float>& input)
{
    std::vector<float> response(input.size());
    DQSignal in;
    for (size_t b = 0; b < input.size() / DQBlockSize; ++b) {
        std::copy_n(input.data() + b * DQBlockSize, DQBlockSize, in.Samples());
        RunBlock(v, f, in, response.data() + b * DQBlockSize);
    }
    return response;
}

std::vector<float> Impulse(uint32_t blocks)
{
    std::vector<float> x(blocks * DQBlockSize, 0.0f);
    x[0] = 1.0f;
    return x;
}

std::vector<float> Noise(uint32_t blocks, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(blocks * DQBlockSize);
    for (float& s : x) s = u(rng);
    return x;
}

TEST(DQFeedbackDelay, BufferIsWholeBlocksPlusOne)
{
    struct Case {
        double seconds;
        uint32_t length;
    };
    const Case cases[] = {
        {0.1, 4608},   // 4410 samples: 17 whole blocks plus one
        {0.06, 2816},  // the tuned combs' 2646 samples
        {0.0, 256},
        {-2.0, 256},
        {std::numeric_limits<double>::quiet_NaN(), 256},
    };
    for (const Case& c : cases) {
        DQComb comb(c.seconds);
        EXPECT_EQ(comb.Length(), c.length) << c.seconds;
        EXPECT_EQ(comb.WritePosition(), 0u);
        EXPECT_EQ(comb.frequency, 440.0);
        for (uint32_t i = 0; i <= comb.Length(); ++i) ASSERT_EQ(comb.Buffer()[i], 0.0f);
    }
}

// Impulse responses of every block operation: the comb outputs g^(m - 1) at m * d, the
// allpass -1 at 0 and (1 - g^2) g^(m - 1) at m * d; silence elsewhere. The buffers include one
// of a single block, whose end is reached, and wrapped, in every block.
TEST(DQFeedbackDelay, ImpulseResponses)
{
    struct Case {
        double seconds;
        double delay;  // samples
        double g;
    };
    const Case cases[] = {
        {0.1, 100, 0.0}, {0.1, 100, 0.5}, {0.1, 37, -0.7}, {0.0, 100, 0.5}, {0.0, 255, 0.9},
    };
    constexpr uint32_t kBlocks = 8;
    for (const Variant& v : kVariants)
        for (const Case& c : cases) {
            Filters f(c.seconds);
            Of(f, v).delay.SetTarget(c.delay);
            Of(f, v).feedback.SetTarget(c.g);
            const std::vector<float> r = Render(v, f, Impulse(kBlocks));
            const auto d = static_cast<uint32_t>(c.delay);
            for (uint32_t n = 0; n < r.size(); ++n) {
                double expected = 0.0;
                if (n % d == 0 && n > 0) {
                    const double tap = std::pow(c.g, n / d - 1);
                    expected = v.allpass ? (1.0 - c.g * c.g) * tap : tap;
                }
                if (n == 0 && v.allpass) expected = -1.0;
                ASSERT_NEAR(r[n], expected, 1e-6) << v.name << " delay " << c.delay << " g " << c.g << " n " << n;
            }
        }
}

// A delay of 100.25 samples weights the samples written 100 and 101 samples earlier by 0.75
// and 0.25, also where the read crosses the buffer's end through the guard entry.
TEST(DQFeedbackDelay, FractionalDelayInterpolatesNeighbours)
{
    const std::vector<float> x = Noise(6, 7);
    for (const Variant& v : kVariants) {
        if (v.allpass) continue;
        for (double seconds : {0.1, 0.0}) {
            Filters f(seconds);
            f.comb.delay.SetTarget(100.25);
            f.comb.feedback.SetTarget(0.0);
            const std::vector<float> r = Render(v, f, x);
            for (uint32_t n = 0; n < r.size(); ++n) {
                const double newer = n >= 100 ? x[n - 100] : 0.0;
                const double older = n >= 101 ? x[n - 101] : 0.0;
                ASSERT_NEAR(r[n], 0.75 * newer + 0.25 * older, 1e-6)
                    << v.name << " buffer " << seconds << " s, n " << n;
            }
        }
    }
}

// Fed x[n] = n + 1 without feedback, the output reveals the delay in use: d = n + 1 - y.
TEST(DQFeedbackDelay, FrequencyJumpsFirstThenRampsOverOneBlock)
{
    std::vector<float> ramp(4 * DQBlockSize);
    for (uint32_t n = 0; n < ramp.size(); ++n) ramp[n] = static_cast<float>(n + 1);
    for (const Variant& v : kVariants) {
        if (v.allpass) continue;
        Filters f(0.1);
        f.comb.SetFrequency(441.0);  // 100 samples, at once
        f.comb.feedback.SetTarget(0.0);
        std::vector<float> r(ramp.size());
        DQSignal in;
        for (uint32_t b = 0; b < 4; ++b) {
            if (b == 2) f.comb.SetFrequency(220.5);  // 200 samples
            std::copy_n(ramp.data() + b * DQBlockSize, DQBlockSize, in.Samples());
            RunBlock(v, f, in, r.data() + b * DQBlockSize);
        }
        EXPECT_EQ(f.comb.frequency, 220.5);
        for (uint32_t n = 100; n < r.size(); ++n) {
            const uint32_t i = n % DQBlockSize;
            double delay = 100.0;
            if (n >= 2 * DQBlockSize) {
                delay = 200.0;
                if (n < 3 * DQBlockSize && !v.fixedDelay) delay = 100.0 + (i + 1) * 100.0 / DQBlockSize;
            }
            ASSERT_NEAR(ramp[n] - r[n], delay, 2e-3) << v.name << " n " << n;
        }
    }
}

// While the loop gain ramps, each sample's output is produced before the ramp steps and the
// value stored in the loop after it. Checked against a model of the loop with a whole-sample
// delay, for every operation, over a block in which the gain moves from 0.5 to 0.9.
TEST(DQFeedbackDelay, OutputTakesTheGainBeforeItsStepAndTheLoopAfter)
{
    constexpr uint32_t kDelay = 100;
    constexpr uint32_t kBlocks = 3;
    const std::vector<float> x = Noise(kBlocks, 5);
    for (const Variant& v : kVariants) {
        Filters f(0.1);
        DQFeedbackDelay& filter = Of(f, v);
        filter.delay.SetTarget(kDelay);
        filter.feedback.SetTarget(0.5);
        std::vector<float> r(x.size());
        DQSignal in;
        // The model: its own ramp and the history of every value stored in the loop.
        DQVInterp gain;
        gain.SetTarget(0.5);
        std::vector<float> stored;
        for (uint32_t b = 0; b < kBlocks; ++b) {
            if (b == 1) {
                filter.feedback.SetTarget(0.9);
                gain.SetTarget(0.9);
            }
            std::copy_n(x.data() + b * DQBlockSize, DQBlockSize, in.Samples());
            RunBlock(v, f, in, r.data() + b * DQBlockSize);
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                const size_t n = stored.size();
                const float y = n >= kDelay ? stored[n - kDelay] : 0.0f;
                const float xn = x[n];
                const double gOut = gain.value;
                gain.Step();
                const double gLoop = gain.value;
                float expected = y;
                if (v.allpass) {
                    const float go = static_cast<float>(gOut);
                    const float gl = static_cast<float>(gLoop);
                    expected = (1.0f - go * go) * y - xn;
                    stored.push_back(gl * y + xn);
                } else {
                    stored.push_back(static_cast<float>(gLoop * y + xn));
                }
                ASSERT_NEAR(r[n], expected, 2e-6) << v.name << " n " << n;
            }
        }
    }
}

TEST(DQComb, ReverbTimeSetsTheLoopGainForSixtyDecibels)
{
    struct Case {
        double loops;  // reverb time in loop times
        double gain;
    };
    const Case cases[] = {{1.0, 0.001}, {3.0, 0.1}, {0.5, 1e-6}};
    for (const Case& c : cases) {
        DQComb comb(0.1);
        comb.SetFrequency(441.0);
        comb.SetReverbTime(c.loops / 441.0);
        EXPECT_NEAR(comb.feedback.value, c.gain, c.gain * 1e-9) << c.loops;
    }
}

// The flanger runs its comb in place: reading each input sample before writing its output
// makes that the same as separate signals, for every operation, while parameters move.
TEST(DQFeedbackDelay, InPlaceEqualsSeparateSignals)
{
    const std::vector<float> x = Noise(5, 11);
    for (const Variant& v : kVariants) {
        Filters a(0.01), b(0.01);
        DQSignal in, out, inPlace;
        for (uint32_t blk = 0; blk < 5; ++blk) {
            for (Filters* f : {&a, &b}) {
                Of(*f, v).SetFrequency(300.0 + 150.0 * blk);
                Of(*f, v).feedback.SetTarget(0.6 - 0.2 * blk);
            }
            std::copy_n(x.data() + blk * DQBlockSize, DQBlockSize, in.Samples());
            out.Copy(in);
            inPlace.Copy(in);
            v.run(a, in, out);
            v.run(b, inPlace, inPlace);
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], inPlace[i]) << v.name << " block " << blk;
        }
    }
}

TEST(DQFeedbackDelay, WritePositionReachesLengthAndWrapsAtTheNextBlock)
{
    for (const Variant& v : kVariants) {
        Filters f(0.015);  // 661 samples: two whole blocks plus one
        DQFeedbackDelay& filter = Of(f, v);
        DQSignal in(1.0f), out;
        const uint32_t expected[] = {256, 512, 768, 256, 512, 768};
        for (uint32_t position : expected) {
            v.run(f, in, out);
            ASSERT_EQ(filter.WritePosition(), position) << v.name;
        }
        Filters one(0.0);  // a single block: every block starts at the wrap
        v.run(one, in, out);
        v.run(one, in, out);
        EXPECT_EQ(Of(one, v).WritePosition(), DQBlockSize) << v.name;
    }
}

// A delay beyond the buffer is read at the longest delay it holds: on a one-block buffer an
// impulse returns (almost entirely) 256 samples later, whatever was asked.
TEST(DQFeedbackDelay, DelayBeyondTheBufferIsClampedToIt)
{
    for (const Variant& v : kVariants) {
        if (v.allpass) continue;
        for (double delay : {256.0, 1000.0, 1e30, std::numeric_limits<double>::infinity()}) {
            Filters f(0.0);
            f.comb.delay.SetTarget(delay);
            f.comb.feedback.SetTarget(0.0);
            const std::vector<float> r = Render(v, f, Impulse(3));
            for (uint32_t n = 0; n < r.size(); ++n)
                ASSERT_NEAR(r[n], n == 256 ? 1.0f : 0.0f, 1e-4) << v.name << " delay " << delay << " n " << n;
        }
    }
}

// Parameters no owner sends (negative, huge or non-numeric delays, loop gains above 1, inputs
// that are not numbers) never read outside the buffer, and once sane parameters and input
// return the output is finite again: nothing unbounded or non-numeric stays in the loop.
TEST(DQFeedbackDelay, HostileParametersAndInputRecover)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double delays[] = {-5.0, -inf, 4607.99999, 4608.0, 1e12, inf, nan};
    const double gains[] = {5.0, -3.0, 1.0, inf, nan};
    const std::vector<float> x = Noise(1, 3);
    DQSignal clean, hostile, out;
    std::copy_n(x.data(), DQBlockSize, clean.Samples());
    hostile.Copy(clean);
    hostile[10] = std::numeric_limits<float>::quiet_NaN();
    hostile[20] = std::numeric_limits<float>::infinity();
    for (const Variant& v : kVariants)
        for (double delay : delays)
            for (double g : gains) {
                Filters f(0.1);
                DQFeedbackDelay& filter = Of(f, v);
                filter.SetFrequency(441.0);
                filter.feedback.SetTarget(0.5);
                for (int blk = 0; blk < 4; ++blk) {
                    filter.delay.SetTarget(delay);
                    filter.feedback.SetTarget(g);
                    filter.SetFrequency(delay);
                    out.Fill(0.0f);
                    v.run(f, blk % 2 ? hostile : clean, out);
                }
                // Bounded while the loop gain is clamped to 1: a clean block stays finite.
                out.Fill(0.0f);
                v.run(f, clean, out);
                for (uint32_t i = 0; i < DQBlockSize; ++i)
                    ASSERT_TRUE(std::isfinite(out[i])) << v.name << " delay " << delay << " g " << g;
                filter.SetFrequency(441.0);
                filter.feedback.SetTarget(0.5);
                for (int blk = 0; blk < 24; ++blk) {  // more than the whole buffer
                    out.Fill(0.0f);
                    v.run(f, clean, out);
                    for (uint32_t i = 0; i < DQBlockSize; ++i)
                        ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) < 100.0f)
                            << v.name << " delay " << delay << " g " << g << " block " << blk;
                }
                ASSERT_TRUE(std::isfinite(filter.delay.value) && std::isfinite(filter.feedback.value));
            }
}

}  // namespace
