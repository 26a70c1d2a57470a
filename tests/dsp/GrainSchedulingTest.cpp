#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "DQGrainScheduler.h"
#include "GrainPanTable.h"
#include "NoiseGenerator.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

uint32_t NextSeed(uint32_t s)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(s) * 1103515245u + 12345u) & 0xffffffffu);
}

TEST(NoiseGenerator, DrawsFollowTheThirtyTwoBitSequence)
{
    for (uint32_t seed : {0u, 1u, 0x7fff0000u, 0x80000000u, 0xfffffff0u, 0x12345678u}) {
        NoiseGenerator g(seed, -2.0, 5.0);
        uint32_t s = seed;
        for (int k = 0; k < 1000; ++k) {
            const double expected = ((s >> 16) & 0x7fff) * 3.0517578e-05 * 5.0 - 2.0;
            ASSERT_EQ(g.Draw(), expected) << seed << " #" << k;
            s = NextSeed(s);
            ASSERT_EQ(g.seed, s);
        }
    }
    // Known states from seed 0.
    NoiseGenerator g(0, 0.0, 1.0);
    std::vector<uint32_t> states;
    for (int k = 0; k < 4; ++k) {
        states.push_back(g.seed);
        g.NextBits();
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{0u, 12345u, 3554416254u, 2802067423u}));
}

TEST(NoiseGenerator, DrawsAndNoiseStayInTheirRange)
{
    struct Case {
        double offset, scale;
    };
    for (const Case c : {Case{0.0, 1.0}, Case{882.0, 220.5}, Case{-1.0, 2.0}, Case{0.25, 0.0}}) {
        NoiseGenerator g(NoiseGenerator::TimeSeed(), c.offset, c.scale);
        double lo = kInf, hi = -kInf;
        for (int k = 0; k < 200000; ++k) {
            const double v = g.Draw();
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(lo, c.offset);
        EXPECT_LT(lo, c.offset + c.scale * 1e-3 + 1e-12);
        EXPECT_LE(hi, c.offset + c.scale * (32767.0 / 32768.0) + 1e-9);
        EXPECT_GT(hi, c.offset + c.scale * 0.999 - 1e-12);
    }

    NoiseGenerator floor(0x2a0000u, -3.0517578125e-08, 6.103515625e-08);
    DQSignal out(5.0f);
    for (int b = 0; b < 100; ++b) {
        floor.Process(out);
        for (uint32_t i = 0; i < DQBlockSize; ++i)
            ASSERT_TRUE(out[i] >= -3.0517578125e-08f && out[i] < 3.0517578125e-08f) << out[i];
    }
    NoiseGenerator white(0u, -1.0, 2.0);
    white.Process(out);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[2], static_cast<float>((3554416254u >> 16 & 0x7fff) / 32768.0 * 2.0 - 1.0));
}

TEST(NoiseGenerator, RangesAndTheTimeSeed)
{
    NoiseGenerator g;
    g.SetRange(0.25, 4.0);
    EXPECT_EQ(g.offset, 0.25);
    EXPECT_EQ(g.scale, 3.75);
    g.SetRangeMilliseconds(20.0, 25.0);  // interonset times in samples
    EXPECT_DOUBLE_EQ(g.offset, 882.0);
    EXPECT_DOUBLE_EQ(g.scale, 220.5);

    const auto saved = NoiseGenerator::SeedClock;
    struct Case {
        std::time_t now;
        uint32_t seed;
    };
    for (const Case c : {Case{0, 0u}, Case{32768 * 5 + 3, 3u << 16}, Case{0x7fff, 0x7fff0000u},
                         Case{1700000000, (1700000000u & 0x7fffu) << 16}}) {
        static std::time_t now;
        now = c.now;
        NoiseGenerator::SeedClock = [] { return now; };
        EXPECT_EQ(NoiseGenerator::TimeSeed(), c.seed) << c.now;
    }
    NoiseGenerator::SeedClock = saved;
}

TEST(QuantizeTable, ItemsAndClocks)
{
    const char* names[] = {"[none]", "1", "1/2", "1/2t", "1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32", "1/32t"};
    const int32_t clocks[] = {0, 96, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
    for (int i = 0; i < DQQuantizeItemCount; ++i) {
        EXPECT_STREQ(DQQuantizeItemNames[i], names[i]);
        EXPECT_EQ(DQQuantizeClocksForItem(i), clocks[i]);
        EXPECT_EQ(DQQuantizeItemForClocks(clocks[i]), i);
    }
    for (int item : {-1, 12, 1000}) EXPECT_EQ(DQQuantizeClocksForItem(item), 0) << item;
    for (int32_t c : {1, 5, 7, 25, -24, 192}) EXPECT_EQ(DQQuantizeItemForClocks(c), -1) << c;
}

TEST(DQOnsetGrid, FirstGridPointAndStep)
{
    struct Case {
        bool running;
        double amount;
        int32_t clocks;
        double position, samplesPerTick;
        bool active;
        double first, step;
    };
    const Case cases[] = {
        {true, 1.0, 24, 0.0, 100.0, true, 2400.0, 2400.0},     // on a grid tick: the next grid point is used
        {true, 1.0, 24, 48.0, 100.0, true, 2400.0, 2400.0},
        {true, 0.5, 24, 10.5, 100.0, true, 1350.0, 2400.0},    // t = 11: 13 ticks plus half a tick
        {true, 1.0, 6, 23.75, 1102.5, true, 6 * 1102.5 + 0.25 * 1102.5, 6615.0},
        {true, 1.0, 6, -3.25, 10.0, true, 32.5, 60.0},         // before the song start
        {true, 3.0, 2, 1.0, 10.0, true, 10.0, 20.0},           // amount beyond 1 is taken as 1
        {false, 1.0, 24, 10.5, 100.0, false, 0, 0},            // clock stopped
        {true, 0.0, 24, 10.5, 100.0, false, 0, 0},             // amount 0
        {true, 1.0, 0, 10.5, 100.0, false, 0, 0},              // "[none]"
        {true, 1.0, -24, 10.5, 100.0, false, 0, 0},            // a negative grid cannot be reached
        {true, -0.5, 24, 10.5, 100.0, false, 0, 0},
        {true, kNaN, 24, 10.5, 100.0, false, 0, 0},
        {true, 1.0, 24, 10.5, 0.0, false, 0, 0},
        {true, 1.0, 24, 10.5, -100.0, false, 0, 0},
        {true, 1.0, 24, 10.5, kNaN, false, 0, 0},
        {true, 1.0, 24, kNaN, 100.0, false, 0, 0},
        {true, 1.0, 24, kInf, 100.0, false, 0, 0},
    };
    for (const Case& c : cases) {
        const DQOnsetGrid g = DQOnsetGrid::ForBlock(c.running, c.amount, c.clocks, c.position, c.samplesPerTick);
        EXPECT_EQ(g.active, c.active) << c.clocks << " at " << c.position;
        if (!c.active) {
            EXPECT_EQ(g.Quantize(100), 100u);
            continue;
        }
        EXPECT_DOUBLE_EQ(g.first, c.first) << c.clocks << " at " << c.position;
        EXPECT_DOUBLE_EQ(g.step, c.step) << c.clocks << " at " << c.position;
    }
}

TEST(DQOnsetGrid, OnsetsMoveTowardTheirGridPoint)
{
    struct Case {
        double amount, first, step;
        uint32_t onset, quantised;
    };
    const Case cases[] = {
        {1.0, 32.5, 60.0, 40, 92},      // to the next grid point, truncated to a whole sample
        {1.0, 32.5, 60.0, 32, 32},      // before the first point: trunc(32.5)
        {0.5, 32.5, 60.0, 100, 126},    // halfway to 152.5
        {0.5, 1350.0, 2400.0, 100, 725},
        {1.0, 100.0, 50.0, 100, 100},   // exactly on a grid point stays
        {0.25, 10.0, 0.001, 200, 200},  // a grid finer than a sample: the onset is (nearly) on it
        {1.0, 0.0, 0.3, 250, 250},
        {1.0, 5.0e12, 1.0e13, 10, DQGrainScheduler::kMaxWait},  // a grid beyond any wait
    };
    for (const Case& c : cases) {
        DQOnsetGrid g;
        g.active = true;
        g.amount = c.amount;
        g.first = c.first;
        g.step = c.step;
        EXPECT_EQ(g.Quantize(c.onset), c.quantised) << c.amount << " " << c.first << " " << c.onset;
    }
}

// A grid point beyond the reach given (what a line can hold) is taken as the farthest onset within
// it; an onset that already lies there stays; an inactive grid moves nothing.
TEST(DQOnsetGrid, OnsetsAreNeverMovedBeyondTheReach)
{
    struct Case {
        double amount;
        int32_t clocks;
        double samplesPerTick;
        uint32_t reach, onset, quantised;
    };
    const Case cases[] = {
        {1.0, 9600, 918.75, 484864, 10, 484864},          // 200 s away at 120 beats a minute
        {1.0, 2147483647, 918.75, 484864, 0, 484864},     // the largest grid a document can hold
        {0.5, 9600, 918.75, 484864, 200, 484864},         // half of 200 s is still beyond
        {1.0, 24, 918.75, 484864, 100, 22050},            // a grid within reach is unchanged
        {1.0, 24, 918.75, 1000, 100, 1000},
        {1.0, 24, 918.75, 50, 100, 100},                  // never before the onset
        {0.0, 9600, 918.75, 1000, 100, 100},
    };
    for (const Case& c : cases) {
        const DQOnsetGrid g = DQOnsetGrid::ForBlock(true, c.amount, c.clocks, 0.0, c.samplesPerTick, c.reach);
        EXPECT_EQ(g.Quantize(c.onset), c.quantised) << c.clocks << " " << c.amount << " " << c.onset;
    }
    // Without a reach the wait is bounded by the longest one alone.
    EXPECT_EQ(DQOnsetGrid::ForBlock(true, 1.0, 2147483647, 0.0, 918.75).Quantize(0), DQGrainScheduler::kMaxWait);
}

TEST(GrainGains, OverlapAndShape)
{
    NoiseGenerator duration, onsets, ratio;
    duration.SetRange(30.0, 40.0);            // ms
    onsets.SetRangeMilliseconds(20.0, 25.0);  // samples
    const double d = 0.001 * 35.0 * DQSampleRate, i = 882.0 + 0.5 * 220.5;
    EXPECT_NEAR(DQGrainOverlapGain(duration, onsets), 1.0 / std::sqrt(d / i), 1e-12);

    onsets.SetRangeMilliseconds(50.0, 60.0);  // grains never overlap
    EXPECT_EQ(DQGrainOverlapGain(duration, onsets), 1.0);
    onsets.SetRange(0.0, 0.0);                // onsets a sample apart at most
    EXPECT_NEAR(DQGrainOverlapGain(duration, onsets), 1.0 / std::sqrt(d), 1e-12);
    onsets.SetRange(kNaN, kNaN);
    EXPECT_TRUE(std::isfinite(DQGrainOverlapGain(duration, onsets)));

    struct Case {
        double low, high, gain;
    };
    for (const Case c : {Case{0.5, 0.5, 1.5}, Case{0.0, 0.0, 2.0}, Case{0.0, 0.9, 1.55}, Case{0.9, 0.9, 1.1}}) {
        ratio.SetRange(c.low, c.high);
        EXPECT_NEAR(DQGrainShapeGain(ratio), c.gain, 1e-12) << c.low << ".." << c.high;
    }
}

TEST(GrainPanTable, CurveAndGrainGains)
{
    const GrainPanTable& pan = GrainPanTable::Instance();
    EXPECT_EQ(&pan, &GrainPanTable::Instance());
    EXPECT_EQ(pan.Table().Size(), 1024u);

    struct Point {
        double x;
        float gain, tolerance;
    };
    const Point points[] = {
        {0.0, 1.0f, 1e-6f}, {0.25, 1.2071068f, 1e-5f}, {0.5, 1.0f, 1e-6f}, {0.75, 0.5f, 1e-5f},
        {1.0, 0.0f, 3e-8f}, {-0.5, 1.0f, 1e-6f},       {1.5, 0.0f, 3e-8f}, {kNaN, 1.0f, 1e-6f},
        {-kInf, 1.0f, 1e-6f}, {kInf, 0.0f, 3e-8f},
    };
    for (const Point& p : points) EXPECT_NEAR(pan.Lookup(p.x), p.gain, p.tolerance) << p.x;

    struct Grain {
        double draw;
        float left, right;
    };
    const Grain grains[] = {
        {0.5, 1.0f, 1.0f},        {0.75, 0.5f, 1.2071f},      {0.25, 1.2071f, 0.5f},
        {0.0, 1.0155f, 0.0160f},  {-3.0, 1.0155f, 0.0160f},   {kNaN, 1.0155f, 0.0160f},
        {1.0, 0.0160f, 1.0155f},  {0.995, 0.0160f, 1.0155f},
    };
    for (const Grain& g : grains) {
        float l = -1.0f, r = -1.0f;
        pan.Gains(g.draw, l, r);
        EXPECT_NEAR(l, g.left, 2e-4) << g.draw;
        EXPECT_NEAR(r, g.right, 2e-4) << g.draw;
    }
}

// A grain of the scheduler tests: remembers its onset and sounds for `length` blocks.
struct TestGrain {
    uint32_t onset = 0;
    int blocksLeft = 0;
};

struct Scheduling {
    explicit Scheduling(int capacity = 20) : grains(static_cast<size_t>(capacity)), voices(grains.data(), capacity) {}

    // Runs `blocks` blocks; returns the absolute sample of every grain started.
    std::vector<uint64_t> Run(int blocks, int32_t maxGrains, int grainBlocks, const DQOnsetGrid& grid,
                              NoiseGenerator& onsets)
    {
        std::vector<uint64_t> starts;
        for (int b = 0; b < blocks; ++b) {
            for (TestGrain* g = voices.First(); g; g = voices.Next())
                if (--g->blocksLeft <= 0) voices.ReleaseCurrent();
            scheduler.ScheduleBlock(voices, maxGrains, grid, onsets, [&](TestGrain& g, uint32_t onset) {
                g.onset = onset;
                g.blocksLeft = grainBlocks;
                starts.push_back(static_cast<uint64_t>(b) * DQBlockSize + onset);
                return grainBlocks > 0;
            });
            waits.push_back(scheduler.samplesToNextOnset);
            EXPECT_LE(voices.ActiveCount(), std::max<int32_t>(0, std::min<int32_t>(maxGrains, voices.Capacity())));
        }
        return starts;
    }

    std::vector<TestGrain> grains;
    DQVoiceAllocator<TestGrain> voices;
    DQGrainScheduler scheduler;
    std::vector<uint32_t> waits;  // samples to the next onset after each block
};

std::vector<uint64_t> Every(uint64_t interval, uint64_t end)
{
    std::vector<uint64_t> v;
    for (uint64_t t = 0; t < end; t += interval) v.push_back(t);
    return v;
}

TEST(DQGrainScheduler, OnsetsFollowTheIntervalsAcrossBlocks)
{
    NoiseGenerator onsets(0, 100.0, 0.0);
    Scheduling s;
    EXPECT_EQ(s.Run(10, 20, 0, DQOnsetGrid{}, onsets), Every(100, 2560));
    EXPECT_EQ(s.waits[0], 44u);
    EXPECT_EQ(s.waits[1], 88u);

    // Random intervals: every start lies between the shortest and the longest interval after the last.
    NoiseGenerator random(0x5a5a0000u, 0.0, 0.0);
    random.SetRangeMilliseconds(0.5, 2.0);  // 22.05 .. 88.2 samples
    Scheduling r;
    const std::vector<uint64_t> starts = r.Run(200, 20, 0, DQOnsetGrid{}, random);
    ASSERT_GT(starts.size(), 500u);
    for (size_t k = 1; k < starts.size(); ++k) {
        ASSERT_GE(starts[k] - starts[k - 1], 22u);
        ASSERT_LE(starts[k] - starts[k - 1], 89u);
    }
}

TEST(DQGrainScheduler, OnsetsWithoutAFreeVoiceAreDroppedButTheSequenceGoesOn)
{
    struct Case {
        int capacity;
        int32_t maxGrains;
        int grainBlocks;
        std::vector<uint64_t> starts;
    };
    const Case cases[] = {
        {20, 20, 0, Every(100, 2560)},                           // grains that end at once never block
        {20, 1, 3, {0, 800, 1600, 2400}},                        // one long grain at a time, no queue
        {3, 20, 100, {0, 100, 200}},                             // the pool runs dry before MaxGrains
        {20, 0, 1, {}},                                          // MaxGrains 0 starts nothing
        {20, -5, 1, {}},
        {20, 1000, 100, Every(100, 2000)},                       // MaxGrains beyond the pool: the pool's 20
    };
    for (const Case& c : cases) {
        NoiseGenerator onsets(0, 100.0, 0.0);
        Scheduling s(c.capacity);
        EXPECT_EQ(s.Run(10, c.maxGrains, c.grainBlocks, DQOnsetGrid{}, onsets), c.starts)
            << c.capacity << " " << c.maxGrains << " " << c.grainBlocks;
        EXPECT_EQ(s.waits, (std::vector<uint32_t>{44, 88, 32, 76, 20, 64, 8, 52, 96, 40}));
    }
}

TEST(DQGrainScheduler, AlwaysAdvancesWhateverTheIntervals)
{
    // Intervals below a sample, zero, negative or NaN still move on by one sample per onset;
    // a block then sees at most one onset per sample.
    struct Case {
        double offset, scale;
    };
    for (const Case c : {Case{0.0, 0.0}, Case{0.3, 0.5}, Case{-50.0, 0.0}, Case{-1e30, 1.0}, Case{kNaN, 1.0},
                         Case{0.0, -kInf}}) {
        NoiseGenerator onsets(0, c.offset, c.scale);
        Scheduling s;
        int draws = 0;
        for (int b = 0; b < 4; ++b) {
            s.scheduler.ScheduleBlock(s.voices, 20, DQOnsetGrid{}, [](TestGrain&, uint32_t) { return false; },
                                      [&] {
                                          ++draws;
                                          return onsets.Draw();
                                      });
            EXPECT_LT(s.scheduler.samplesToNextOnset, DQBlockSize);
        }
        EXPECT_EQ(draws, 4 * static_cast<int>(DQBlockSize)) << c.offset << " " << c.scale;
    }

    // A huge interval waits as long as a count can hold, then onsets resume.
    EXPECT_EQ(DQGrainScheduler::Advance(10, 1e30), DQGrainScheduler::kMaxWait);
    EXPECT_EQ(DQGrainScheduler::Advance(10, kInf), DQGrainScheduler::kMaxWait);
    EXPECT_EQ(DQGrainScheduler::Advance(10, 5.9), 15u);
    EXPECT_EQ(DQGrainScheduler::Advance(10, 0.9), 11u);
    EXPECT_EQ(DQGrainScheduler::Advance(10, -20.0), 11u);
}

TEST(DQGrainScheduler, ALongWaitIsShortenedWhenTheIntervalsShrink)
{
    struct Case {
        uint32_t wait;
        double lowMs, highMs;
        bool redrawn;
    };
    const Case cases[] = {
        {5000, 20.0, 25.0, true},   // longest interval 1102.5 samples is below the wait
        {1000, 20.0, 25.0, false},
        {1102, 20.0, 25.0, false},
        {5000, -10.0, -5.0, true},  // a negative range redraws to no wait at all
    };
    for (const Case& c : cases) {
        NoiseGenerator onsets(0x3c3c0000u, 0.0, 0.0);
        onsets.SetRangeMilliseconds(c.lowMs, c.highMs);
        DQGrainScheduler s;
        s.samplesToNextOnset = c.wait;
        s.ShortenWait(onsets);
        if (!c.redrawn) {
            EXPECT_EQ(s.samplesToNextOnset, c.wait);
        } else if (c.lowMs >= 0.0) {
            EXPECT_GE(s.samplesToNextOnset, 882u);
            EXPECT_LE(s.samplesToNextOnset, 1102u);
        } else {
            EXPECT_EQ(s.samplesToNextOnset, 0u);
        }
    }
}

TEST(DQGrainScheduler, QuantisedOnsetsLandOnTheSongClockGrid)
{
    // 120 bpm: 1102.5 samples per tick; sixteenths (6 ticks) with the clock at tick 0.5.
    const DQOnsetGrid grid = DQOnsetGrid::ForBlock(true, 1.0, 6, 0.5, 1102.5);
    EXPECT_DOUBLE_EQ(grid.first, 5 * 1102.5 + 0.5 * 1102.5);  // tick 6, from tick 1 half a tick away
    NoiseGenerator onsets(0, 100.0, 0.0);
    Scheduling s;
    std::vector<uint32_t> seen;
    s.scheduler.ScheduleBlock(s.voices, 20, grid, onsets, [&](TestGrain&, uint32_t onset) {
        seen.push_back(onset);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{6063, 6063, 6063}));  // all three onsets wait for the grid point

    const DQOnsetGrid half = DQOnsetGrid::ForBlock(true, 0.5, 6, 0.5, 1102.5);
    seen.clear();
    Scheduling t;
    t.scheduler.ScheduleBlock(t.voices, 20, half, onsets, [&](TestGrain&, uint32_t onset) {
        seen.push_back(onset);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{3031, 3081, 3131}));  // halfway from 0, 100, 200 to 6063.75
}

}  // namespace
