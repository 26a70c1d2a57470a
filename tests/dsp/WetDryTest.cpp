/*
 * Checks the wet and dry gain pair that SetWetDryGains derives from a mix value, and the block
 * blend MixWetDryBlock applies with it. Four reference mixes pin the curve, and a sweep shows that
 * wet² + dry² stays constant. NaN, infinity and 1e300 must leave an existing pair untouched. The
 * block test compares each output sample with the same formula worked in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WetDryGains.h"

namespace {

TEST(SetWetDryGains, ReferencePoints)
{
    struct Case {
        double mix;
        float wet;
        float dry;
        double tolerance;
    };
    // Neither end is exactly 0 or 1: at mix 0 wet is about 1.6e-7 and dry 0.99985, and at mix 1
    // dry is slightly negative. At 0.5 both are near 0.707.
    const Case cases[] = {
        {0.0, 1.6337e-07f, 0.99984896f, 1e-11},
        {0.5, 0.70700139f, 0.70699859f, 1e-8},
        {0.7, 0.89087319f, 0.45391953f, 1e-8},
        {1.0, 0.99984896f, -3.836e-06f, 1e-9},
    };
    for (const Case& c : cases) {
        WetDryGains g;
        SetWetDryGains(g, c.mix);
        // Wet at mix 0 is nearly zero, so it takes that case's tight 1e-11 tolerance; every other
        // wet value is held to 1e-8.
        EXPECT_NEAR(g.wet, c.wet, c.mix == 0.0 ? c.tolerance : 1e-8) << c.mix;
        EXPECT_NEAR(g.dry, c.dry, c.tolerance) << c.mix;
    }
}

TEST(SetWetDryGains, PowerStaysConstantOverTheRange)
{
    for (int k = 0; k <= 40; ++k) {
        WetDryGains g;
        SetWetDryGains(g, k / 40.0);
        // 41 mixes from 0 to 1 in steps of 0.025. The constant matches the ends, since 0.99984896²
        // ≈ 0.99969794.
        EXPECT_NEAR(g.wet * g.wet + g.dry * g.dry, 0.99969794, 1e-6) << k;
    }
}

TEST(SetWetDryGains, NonFiniteMixKeepsThePair)
{
    for (double mix : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        WetDryGains g;
        // A valid mix is set first, so the check shows that a bad mix keeps this pair rather than
        // resetting it.
        SetWetDryGains(g, 0.7);
        const WetDryGains before = g;
        SetWetDryGains(g, mix);
        EXPECT_EQ(g.wet, before.wet) << mix;
        EXPECT_EQ(g.dry, before.dry) << mix;
    }
    EXPECT_EQ(WetDryGains{}.wet, 1.0f);
    EXPECT_EQ(WetDryGains{}.dry, 0.0f);
}

TEST(MixWetDryBlock, BlendsWetOutputWithDryInput)
{
    WetDryGains g;
    SetWetDryGains(g, 0.7);
    DQSignal wet, dry;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        wet[i] = std::sin(0.1f * i);
        dry[i] = 1.0f - 0.004f * i;
    }
    DQSignal out(wet);
    MixWetDryBlock(g, dry, out);
    // Each sample is worked in double and rounded once to float, so equality must be exact.
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        ASSERT_EQ(out[i], static_cast<float>(static_cast<double>(wet[i]) * g.wet + static_cast<double>(dry[i]) * g.dry));

    // The same signal as wet and dry is scaled by wet + dry.
    DQSignal same(dry);
    // The dry input and the output may be the same buffer.
    MixWetDryBlock(g, same, same);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_NEAR(same[i], dry[i] * (g.wet + g.dry), 1e-6);

    // At mix 0 the output is (nearly) the dry input; at mix 1 (nearly) the wet one.
    WetDryGains allDry, allWet;
    SetWetDryGains(allDry, 0.0);
    SetWetDryGains(allWet, 1.0);
    DQSignal a(wet), b(wet);
    MixWetDryBlock(allDry, dry, a);
    MixWetDryBlock(allWet, dry, b);
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        // The 2e-4 bound covers end gains of 0.99985 rather than 1, plus the leftover 1.6e-7 or
        // -3.8e-6, on samples up to 1 in size.
        ASSERT_NEAR(a[i], dry[i], 2e-4);
        ASSERT_NEAR(b[i], wet[i], 2e-4);
    }
}

}  // namespace
