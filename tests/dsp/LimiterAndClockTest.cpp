/*
 * Tests the feedback limiter that sits on cycle-closing outlets: its gain envelope and clipping,
 * its dither generator and its DC blocker. Some tests call the static Process and AddDither
 * helpers on records directly; others build whole loops in a context and run them. The last tests
 * cover the dither seed taken from the replaceable SeedClock and the song clock that Process
 * advances. Limiter state lives in records passed by reference, so each test starts from a fresh
 * record or a fresh context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TestPipes.h"

namespace {

using Limiter = DQDynSigContext::OutletLimiter;

TEST(OutletLimiter, ConstantThreeIsClippedThenSettlesNearOneThird)
{
    Limiter::Record r;
    DQSignal in(3.0f), out;
    Limiter::Process(r, in, out);
    // On the first block of a constant 3 the gain has not dropped yet, so every sample is clipped
    // at 2.
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(out[0], 2.0f) << "clipped while the gain is above 2/3";
    int clipped = 0;
    for (uint32_t i = 0; i < DQBlockSize; ++i) clipped += out[i] == 2.0f;
    EXPECT_EQ(clipped, static_cast<int>(DQBlockSize));

    // After 40 more blocks the gain settles near 1/3, so 3 × 1/3 ≈ 1, well inside the clip.
    for (int block = 0; block < 40; ++block) Limiter::Process(r, in, out);
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        ASSERT_LE(std::fabs(out[i]), 2.0f);
        ASSERT_NEAR(out[i], 1.0f, 0.02f) << "gain about 1/3 on an input of 3";
    }
    EXPECT_NEAR(r.gain, 1.0f / 3.0f, 0.01f);
}

TEST(OutletLimiter, QuietSignalPassesAndReleaseReturnsToUnity)
{
    Limiter::Record r;
    DQSignal loud(4.0f), quiet(0.5f), out;
    // One loud block, then enough quiet blocks for the gain to release back to 1 and the state to
    // return to 0.
    Limiter::Process(r, loud, out);
    for (int block = 0; block < 60; ++block) Limiter::Process(r, quiet, out);
    EXPECT_EQ(r.state, 0);
    EXPECT_NEAR(r.gain, 1.0f, 1e-4);
    EXPECT_NEAR(out[DQBlockSize - 1], 0.5f, 1e-4);
}

TEST(OutletLimiter, DitherIsTinyUniformAndUses32BitArithmetic)
{
    Limiter::Dither d;
    d.state = 0xFFFF0000u;  // a seed whose products wrap modulo 2^32
    DQSignal x(0.0f);
    Limiter::AddDither(d, x);
    // First value: r = (0xFFFF0000 >> 16) & 0x7FFF = 0x7FFF.
    EXPECT_FLOAT_EQ(x[0], static_cast<float>(0x7FFF / 32768.0 * 6.103515625e-08 - 3.0517578125e-08));
    uint32_t expected = 0xFFFF0000u;
    // The state takes one 32-bit linear congruential step per sample and wraps as unsigned, so
    // after one block it equals the seed stepped DQBlockSize times.
    for (uint32_t i = 0; i < DQBlockSize; ++i) expected = expected * 1103515245u + 12345u;
    EXPECT_EQ(d.state, expected);
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        // Every value lies in a half-open range centred on zero.
        ASSERT_GE(x[i], -3.0517578125e-08f);
        ASSERT_LT(x[i], 3.0517578125e-08f);
    }
}

// A loop whose pipe multiplies by a large gain, or injects a NaN once.
struct LoopGain : TestPipe {
    LoopGain(DQDynSigContext* c, float g) : TestPipe(c, "G", 1, 1), gain(g) {}
    void Run() noexcept override
    {
        // Outlet is inlet times gain, then the one-time kick is added so the loop has something to
        // circulate.
        OutletBuffer(0).SetSignalTimesScalar(InletSignal(0), gain);
        if (poison) {
            // Poison replaces two samples with NaN and infinity for a single block.
            OutletBuffer(0)[10] = std::numeric_limits<float>::quiet_NaN();
            OutletBuffer(0)[11] = std::numeric_limits<float>::infinity();
            poison = false;
        }
        OutletBuffer(0).AddScalar(kick);
        kick = 0.0f;
    }
    void Reset() noexcept override
    {
        TestPipe::Reset();
        // Reset re-arms the kick so that a reset loop starts as it did when built.
        kick = 1.0f;
    }
    float gain;
    float kick = 1.0f;
    bool poison = false;
};

struct FeedbackLoop : ::testing::Test {
    void Build(float gain)
    {
        g = new LoopGain(&ctx, gain);
        t = new Sink(&ctx, "T");
        ctx.Connect(g, 0, t, 0);
        // The self-connection closes a cycle at g on the walk from T, so exactly one limiter
        // appears.
        ctx.Connect(g, 0, g, 0);
        ASSERT_EQ(ctx.Limiters().size(), 1u);
    }
    DQDynSigContext ctx;
    LoopGain* g = nullptr;
    Sink* t = nullptr;
};

TEST_F(FeedbackLoop, RunawayGainStaysWithinTwo)
{
    // At gain 10 each pass through the loop would grow the signal tenfold; the limiter must keep
    // every sample within 2.
    Build(10.0f);
    for (int block = 0; block < 200; ++block) {
        ctx.Process();
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_LE(std::fabs(g->OutletBuffer(0)[i]), 2.0f);
    }
}

TEST_F(FeedbackLoop, SilentLoopStaysAtTheDitherLevel)
{
    Build(1.0f);
    // With the kick cleared before the first block, only dither ever enters the loop.
    g->kick = 0.0f;
    for (int block = 0; block < 50; ++block) ctx.Process();
    int zeros = 0;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float v = g->OutletBuffer(0)[i];
        ASSERT_LT(std::fabs(v), 1e-6f);
        zeros += v == 0.0f;
    }
    EXPECT_LT(zeros, 4) << "dithered feedback never decays to exact zeros";
}

TEST_F(FeedbackLoop, NanRecovers)
{
    Build(0.5f);
    ctx.Process();
    g->poison = true;
    for (int block = 0; block < 5; ++block) ctx.Process();
    // Re-kick the loop; two blocks later the limiter's gain and DC blocker state must be finite
    // again.
    g->kick = 1.0f;
    ctx.Process();
    ctx.Process();
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(g->OutletBuffer(0)[i])) << i;
    const auto& l = *ctx.Limiters()[0];
    EXPECT_TRUE(std::isfinite(l.record.gain));
    EXPECT_TRUE(std::isfinite(l.dcBlocker.previousOutput));
    EXPECT_GT(std::fabs(g->OutletBuffer(0)[0]), 0.05f) << "the loop carries signal again";
}

// After ResetAll a loop plays as it did from its making: the limiter's envelope, DC blocker and
// dither, and the fed-back outlet that the loop's pipe reads before it runs, all start over.
TEST_F(FeedbackLoop, ResetAllStartsTheLoopOverAsMade)
{
    Build(10.0f);
    auto render = [&] {
        std::vector<float> x;
        for (int block = 0; block < 20; ++block) {
            ctx.Process();
            x.insert(x.end(), g->OutletBuffer(0).Samples(), g->OutletBuffer(0).Samples() + DQBlockSize);
        }
        return x;
    };
    const std::vector<float> first = render();
    // A gain below 0.5 shows the envelope moved, so the reset has real state to restore.
    ASSERT_LT(ctx.Limiters()[0]->record.gain, 0.5f) << "the limiter worked";
    ctx.ResetAll();
    // Exact sample equality needs every part of the loop's state back at its start.
    EXPECT_EQ(render(), first);
}

TEST(DitherSeed, ComesFromTheCalendarClock)
{
    const auto saved = DQDynSigContext::SeedClock;
    // 32768 × 5 + 3 yields a dither state of 3 << 16: only the clock's remainder modulo 32768 is
    // used, shifted up by 16 bits.
    DQDynSigContext::SeedClock = [] { return static_cast<std::time_t>(32768 * 5 + 3); };
    DQDynSigContext ctx;
    auto* g = new AddPipe(&ctx, "G", 0.0f);
    auto* t = new Sink(&ctx, "T");
    ctx.Connect(g, 0, t, 0);
    ctx.Connect(g, 0, g, 0);
    ASSERT_EQ(ctx.Limiters().size(), 1u);
    EXPECT_EQ(ctx.Limiters()[0]->dither.state, 3u << 16);
    // Restores the static clock so later tests see the real one.
    DQDynSigContext::SeedClock = saved;
}

TEST(SongClock, AdvancesOnlyWhileRunning)
{
    DQDynSigContext ctx;
    new Sink(&ctx, "T");
    EXPECT_EQ(ctx.samplesPerTick.load(), 918.75);
    for (int i = 0; i < 10; ++i) ctx.Process();
    // While running is false, Process leaves the position alone.
    EXPECT_EQ(ctx.clockPosition.load(), 0.0);

    ctx.running = true;
    for (int i = 0; i < 172; ++i) ctx.Process();
    // 172 blocks × 256 samples = 44032 samples, and 44032 / 918.75 samples per tick ≈ 47.93 ticks.
    EXPECT_NEAR(ctx.clockPosition.load(), 44032.0 / 918.75, 1e-9);
    EXPECT_NEAR(ctx.clockPosition.load(), 47.93, 0.005);

    // A tempo change takes effect at the next block.
    const double before = ctx.clockPosition;
    ctx.samplesPerTick = 459.375;  // 240 beats per minute
    ctx.Process();
    // One block at the new rate adds 256 / 459.375 ticks.
    EXPECT_NEAR(ctx.clockPosition - before, 256.0 / 459.375, 1e-12);

    ctx.running = false;
    const double stopped = ctx.clockPosition;
    ctx.Process();
    EXPECT_EQ(ctx.clockPosition.load(), stopped);
}

}  // namespace
