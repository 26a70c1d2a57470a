#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "DQOpt.h"
#include "NoiseGenerator.h"
#include "PXSSpat.h"
#include "ProcessorRig.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int BlocksPerSecond = static_cast<int>(DQSampleRate / DQBlockSize);

// A spatialiser fed with a held block on its inlet.
struct Fed {
    PXSSpat* spat = new PXSSpat;
    ProcessorRig rig{spat};
    DQSignal& in = rig.Feed(0);
};

// Index of the first sample of `samples` that is not 0.
size_t FirstSound(const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f) return i;
    return samples.size();
}

// The pan law's gain at q (0 full left, 1 full right) for the left side.
double PanLaw(double q)
{
    const double theta = q * 1.5707963;
    return std::cos(theta) * 1.41421356 * std::sin(theta + 0.785398163);
}

TEST(ZIrez, StandingStill)
{
    // At Velocity 0 the source stays at the curve's start, and the distance smoother holds the
    // distance it stands at from the first block on: D = sqrt(u^2 + v^2) with the lateral
    // position drawn towards the centre, loudness 1 / ((2 D)^2 + 1), a direct delay of
    // D x 40 / 342 s, and an undelayed send at 1 / ((2.5 - v)^2 + 1). The default curve starts at
    // its second point (-0.5, -0.2), drawn towards the centre by 0.5 / 1.3; the same points listed
    // from the third start at (0, 0.5), straight ahead.
    struct Row {
        const char* path;
        double x, lateral, v;  // of the start
    };
    const Row rows[] = {{PXSSpat::DefaultPath, -0.5, 0.5 / 1.3 * -0.5, 0.8},
                        {"0.5,-0.2, 0,0.5, -0.5,-0.2", 0.0, 0.0, 1.5}};
    for (const Row& r : rows) {
        Fed f;
        f.spat->Velocity.Set(0.0);
        f.spat->PathSegments.Set(r.path);
        f.in.Fill(0.0f);
        f.in[0] = 1.0f;  // one impulse at the first sample
        std::vector<float> left, right, send;
        for (int b = 0; b < 40; ++b) {
            f.rig.Run();
            left.insert(left.end(), f.rig.Out(0).Samples(), f.rig.Out(0).Samples() + DQBlockSize);
            right.insert(right.end(), f.rig.Out(1).Samples(), f.rig.Out(1).Samples() + DQBlockSize);
            send.insert(send.end(), f.rig.Out(2).Samples(), f.rig.Out(2).Samples() + DQBlockSize);
            f.in.Fill(0.0f);
        }
        const double u = r.x - r.lateral;
        const double distance = std::sqrt(u * u + r.v * r.v);
        EXPECT_FLOAT_EQ(f.spat->DistanceSmootherPole(), 1.0f);
        EXPECT_NEAR(f.spat->SmoothedDistance(), distance, 1e-5) << r.path;
        EXPECT_EQ(FirstSound(send), 0u);
        EXPECT_NEAR(send[0], 1.0 / ((2.5 - r.v) * (2.5 - r.v) + 1.0), 1e-5) << r.path;
        // The impulse arrives `delay` samples late, shared between the samples on either side
        // (the taps step through the block in float seconds, so the two reads lie a few
        // thousandths of a sample more or less than one apart).
        const double delay = distance * 40.0 / 342.0 * DQSampleRate;
        const size_t at = static_cast<size_t>(delay);
        EXPECT_EQ(FirstSound(left), at) << r.path;
        EXPECT_EQ(FirstSound(right), at) << r.path;
        const double gain = 1.0 / (4.0 * distance * distance + 1.0);
        const double q = (r.lateral + 1.0) * 0.5;
        EXPECT_NEAR(left[at] + left[at + 1], gain * PanLaw(q), 0.005 * gain) << r.path;
        EXPECT_NEAR(right[at] + right[at + 1], gain * PanLaw(1.0 - q), 0.005 * gain) << r.path;
        EXPECT_NEAR(left[at + 1] / (left[at] + left[at + 1]), delay - static_cast<double>(at), 3e-3);  // interpolated
    }
    EXPECT_NEAR(PanLaw(0.5), 1.0, 1e-6);  // straight ahead: the same gain on both sides
}

TEST(ZIrez, DistanceSmootherFollowsTheVelocity)
{
    // Velocity 0.5 on the three-point default: corner 7.5 Hz at the block rate.
    Fed f;
    f.rig.Run();
    EXPECT_NEAR(f.spat->DistanceSmootherPole(), 0.76196, 5e-6);
    // Backwards at the same speed gives the same smoother.
    f.spat->Velocity.Set(-0.5);
    f.rig.Run();
    EXPECT_NEAR(f.spat->DistanceSmootherPole(), 0.76196, 5e-6);
}

TEST(ZIrez, PanningFollowsTheLateralPosition)
{
    // A path drawn far to the left (every point at x = -0.9, on the listener's line) plays on the
    // left only; mirrored, on the right only. The curve is held still at Velocity 0.
    struct Row {
        const char* path;
        bool leftLouder;
    };
    const Row rows[] = {{"-0.9,-1, -0.91,-1.01, -0.9,-1.02", true}, {"0.9,-1, 0.91,-1.01, 0.9,-1.02", false}};
    for (const Row& r : rows) {
        Fed f;
        f.spat->Velocity.Set(0.0);
        f.spat->PathSegments.Set(r.path);
        f.spat->DopplerAmount.Set(0.0);
        f.in.Fill(0.5f);
        f.rig.Run(4);
        const float l = f.rig.Out(0)[100];
        const float rr = f.rig.Out(1)[100];
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(rr));
        if (r.leftLouder)
            EXPECT_GT(l, 10.0f * std::fabs(rr)) << r.path;
        else
            EXPECT_GT(rr, 10.0f * std::fabs(l)) << r.path;
    }
}

TEST(ZIrez, AMovingSourceForAMinuteStaysBoundedAndAudible)
{
    // Forwards and backwards, at full speed, on a drawn path of several points.
    for (double velocity : {3.0, -3.0, 0.7}) {
        Fed f;
        f.spat->PathSegments.Set("0,0.9, -0.8,0.3, -0.5,-0.6, 0.1,-0.9, 0.7,-0.4, 0.9,0.5");
        f.spat->Velocity.Set(velocity);
        f.spat->Scale.Set(20.0);
        f.spat->DopplerAmount.Set(2.0);  // delays past the line's length wrap within it
        float peak = 0.0f;
        double energy = 0.0;
        bool finite = true;
        for (int b = 0; b < 60 * BlocksPerSecond; ++b) {
            FillTestWave(f.in, static_cast<float>(b));
            f.rig.Run();
            for (int j = 0; j < 3; ++j)
                for (uint32_t i = 0; i < DQBlockSize; ++i) {
                    const float s = f.rig.Out(j)[i];
                    finite = finite && std::isfinite(s);
                    peak = std::fmax(peak, std::fabs(s));
                    energy += static_cast<double>(s) * s;
                }
        }
        EXPECT_TRUE(finite) << velocity;
        EXPECT_LE(peak, 1.0f) << velocity;
        EXPECT_GT(energy, 1.0) << velocity;
        EXPECT_TRUE(std::isfinite(f.spat->SmoothedDistance()));
    }
}

TEST(ZIrez, HostileDocumentsRenderWithoutHangOrNaN)
{
    // Points on the singular line y = -1 - Separation / 2, huge and non-finite placements, a
    // broken path text: each renders finite samples, quickly.
    struct Row {
        const char* text;
    };
    const Row rows[] = {
        {"\"0,-1.5, 0.5,-1.5, -0.5,-1.5\" 0 0 0 1 0 1 1 1 1 1"},
        {"\"0,-1.5, 0.5,-1.5, -0.5,-1.5\" 0 0 0 1 0.3 20 2 1 1 1"},
        {"\"1e30,1e30, -1e30,2, 5,5\" 1e300 -1e300 1e300 1e300 3 20 2 1 1 1"},
        {"\"0,0.5, -0.5,-0.2, 0.5,-0.2\" nan inf -inf nan nan nan nan nan nan nan"},
        {"\"garbage\" 0 0 0 0 1e9 -1e9 1e9 -5 0 1e9"},
        {"\"\" 0 -1.5 0 0 -3 1 2 1 1 1"},
    };
    for (const Row& r : rows) {
        Fed f;
        std::istringstream doc(r.text);
        f.spat->ReadProperties(doc);
        const auto started = std::chrono::steady_clock::now();
        bool finite = true;
        for (int b = 0; b < 5 * BlocksPerSecond; ++b) {
            FillTestWave(f.in, static_cast<float>(b));
            if (b == 7) f.in[3] = std::numeric_limits<float>::quiet_NaN();
            f.rig.Run();
            for (int j = 0; j < 3; ++j)
                for (uint32_t i = 0; i < DQBlockSize; ++i) {
                    // A NaN input sample may come out as NaN; nothing else may.
                    if (b >= 7 && b <= 7 + BlocksPerSecond + 2) continue;
                    finite = finite && std::isfinite(f.rig.Out(j)[i]);
                }
        }
        EXPECT_TRUE(finite) << r.text;
        EXPECT_TRUE(std::isfinite(f.spat->SmoothedDistance())) << r.text;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << r.text;
    }
}

TEST(ZIrez, AnOutOfRangeVelocityIsHeldAtTheLimit)
{
    // A document's extreme velocity travels at 3 points per second, a second per turn here.
    Fed f;
    f.spat->Velocity.Set(1e9);
    f.in.Fill(0.25f);
    f.rig.Run(BlocksPerSecond);
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(f.rig.Out(j)[0]));
}

// A tap reads a whole block at once: every sample equals the line read at that sample's own delay
// (the ramp's value + the samples left in the block, in float, counted down from one block), the
// position folded into the line as DQDelayLine::WrapPosition folds it and interpolated by
// _DQInterpLookup. The delays cover reads inside the line, across its start, onto its end,
// farther than one line length away, ahead of the write position, and not a number.
TEST(ZIrez, ATapsBlockReadIsEachSamplesOwnRead)
{
    DQDelayLine line(PXSSpat::LineSeconds);
    const double length = line.Length();
    NoiseGenerator noise(3, -1.0, 2.0);
    DQSignal block;
    const float inv = static_cast<float>(1.0 / DQSampleRate);
    // Delays in samples at the block's first sample, each stepping by `slope` samples a sample.
    struct Row {
        double first, slope;
    };
    const Row rows[] = {{0.0, 0.0},          {100.5, 0.37},          {5157.89, -0.01},       {length - 300.0, 0.0},
                        {length - 128.0, 1.5}, {length + 0.25, 0.0}, {3.5 * length, -2.0},  {-700.0, 0.0},
                        {-1e12, 0.0},         {0.75, 0.003}};
    for (uint32_t blocks = 0; blocks < line.Length() / DQBlockSize + 3; ++blocks) {
        for (uint32_t i = 0; i < DQBlockSize; ++i) block[i] = noise.Next();
        line.WriteBlock(block);
        for (const Row& r : rows) {
            double delays[DQBlockSize];
            for (uint32_t i = 0; i < DQBlockSize; ++i) delays[i] = (r.first + r.slope * i) / DQSampleRate;
            if (r.first == 0.75) delays[17] = NaN;
            if (r.first == 0.0 && r.slope == 0.0) {
                // Samples 40 to 47 a thousandth of a sample before the line's end, which float rounds
                // onto the end (the guard point).
                float t = static_cast<float>(DQBlockSize) * inv;
                for (uint32_t i = 0; i < 48; ++i, t -= inv)
                    if (i >= 40) delays[i] = (line.WritePosition() - (length - 0.001)) / DQSampleRate - t;
            }
            SpatialDelayTap tap{&line, {}};
            DQSignal out;
            tap.Read(delays, out);
            float t = static_cast<float>(DQBlockSize) * inv;
            for (uint32_t i = 0; i < DQBlockSize; ++i, t -= inv) {
                double position = line.WritePosition() - (delays[i] + t) * DQSampleRate;
                if (!(position >= 0.0 && position < length)) position = line.WrapPosition(position);
                const float expected = _DQInterpLookup(line.Buffer(), static_cast<float>(position));
                ASSERT_EQ(std::memcmp(&out[i], &expected, sizeof expected), 0)
                    << "block " << blocks << ", delay " << r.first << " + " << r.slope << " x " << i << ": " << out[i]
                    << " against " << expected;
            }
        }
    }
}

}  // namespace
