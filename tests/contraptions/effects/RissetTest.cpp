// The endless glissando of RissetFilters and RissetTones: the chain they share, the band-pass
// section, and both processors rendered and measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "EffectRig.h"
#include "EffectSignals.h"
#include "PXRissetChain.h"
#include "PXRissetFilter.h"
#include "PXRissetFilters.h"
#include "PXRissetTones.h"

namespace {

using namespace measures;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kBlocksPerMinute = static_cast<size_t>(60 * DQSampleRate / DQBlockSize);

// The frequencies of the voices in use, lowest first.
template <class Voice>
std::vector<double> InUseFrequencies(const PXRissetChain<Voice>& chain)
{
    std::vector<double> f;
    for (int k = 0; k < chain.Count(); ++k) f.push_back(chain.InUse(k).frequency);
    return f;
}

// ---- the chain ---------------------------------------------------------------------------------

// With the defaults (Range 80 .. 4000 Hz, Spacing 1.5, ten voices, 0.1 octaves a second) the first
// block finds ten voices from 100 to 3844.3 Hz, glides them by 1.00040245 and sets their bell gains
// at once: 8.71e-5 at 100.04 Hz (near the low end), 0.9268 at 506.45 Hz (near the centre).
TEST(RissetChainTest, DefaultsGiveTenVoicesFrom100To3844HzWithTheirBellGains)
{
    PXRissetChain<PXRissetVoice> chain;
    chain.Advance(PXRissetSettings::Working(0.1, 1.5, {80.0f, 4000.0f}, 10));
    EXPECT_NEAR(PXRissetChain<PXRissetVoice>::GlideFactor(0.1), 1.00040245, 1e-8);
    const double glide = PXRissetChain<PXRissetVoice>::GlideFactor(0.1);
    const std::vector<double> f = InUseFrequencies(chain);
    ASSERT_EQ(f.size(), 10u);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(f[k], 100.0 * std::pow(1.5, k) * glide, 1e-9) << k;
    EXPECT_NEAR(f[0], 100.04, 0.005);
    EXPECT_NEAR(f[4], 506.45, 0.005);
    EXPECT_NEAR(f[9], 3844.3 * glide, 0.05);
    EXPECT_NEAR(chain.InUse(0).gain.value, 8.71e-5, 0.005e-5);
    EXPECT_NEAR(chain.InUse(4).gain.value, 0.9268, 0.00005);
    EXPECT_EQ(chain.InUse(0).gain.steps, 0) << "the first target is taken at once";

    // The next block ramps toward the new targets over one block.
    chain.Advance(PXRissetSettings::Working(0.1, 1.5, {80.0f, 4000.0f}, 10));
    EXPECT_EQ(chain.InUse(4).gain.steps, static_cast<int32_t>(DQBlockSize));
    EXPECT_NEAR(chain.InUse(4).frequency, 506.25 * glide * glide, 1e-9);
}

// Rate 0 freezes the chain: no glide and no gain is set, so a new chain's voices stay silent.
TEST(RissetChainTest, RateZeroNeitherGlidesNorSetsGains)
{
    PXRissetChain<PXRissetVoice> chain;
    for (int b = 0; b < 10; ++b) chain.Advance(PXRissetSettings::Working(0.0, 1.5, {80.0f, 4000.0f}, 10));
    EXPECT_EQ(chain.InUse(0).frequency, 100.0);
    for (int k = 0; k < chain.Count(); ++k) {
        EXPECT_EQ(chain.InUse(k).gain.value, 0.0);
        EXPECT_EQ(chain.InUse(k).gain.steps, -1);
    }
}

// Rising, the top voice leaves at the high end and a new one enters one spacing below the base once
// that lies at or above the low end; falling, the reverse. The count stays at its limit, the voices
// stay a spacing apart and inside the range, and the bell stays near zero at both ends.
TEST(RissetChainTest, VoicesLeaveAtOneEndAndEnterAtTheOther)
{
    for (double rate : {5.0, -5.0}) {
        SCOPED_TRACE(rate);
        PXRissetChain<PXRissetVoice> chain;
        const PXRissetSettings s = PXRissetSettings::Working(rate, 1.5, {80.0f, 4000.0f}, 10);
        chain.Advance(s);
        int bases = 0, lastBase = chain.Base();
        for (int b = 0; b < 2000; ++b) {
            chain.Advance(s);
            if (chain.Base() != lastBase) ++bases;
            lastBase = chain.Base();
            // ln 50 / ln 1.5 = 9.65: nine or ten voices fit, as the chain moves.
            ASSERT_GE(chain.Count(), 9);
            ASSERT_LE(chain.Count(), 10);
            const std::vector<double> f = InUseFrequencies(chain);
            const double glide = PXRissetChain<PXRissetVoice>::GlideFactor(rate);
            for (size_t k = 0; k < f.size(); ++k) {
                ASSERT_GE(f[k], 80.0 * std::min(1.0, glide)) << b;
                ASSERT_LT(f[k], 4000.0 * std::max(1.0, glide)) << b;
                if (k > 0) {
                    ASSERT_NEAR(f[k] / f[k - 1], 1.5, 1e-9) << b;
                }
            }
            // The targets the gains ramp to this block: near zero at both ends.
            auto target = [](const PXRissetVoice& v) { return v.gain.value + v.gain.increment * v.gain.steps; };
            ASSERT_LT(target(chain.InUse(0)), 0.05) << b;
            ASSERT_LT(target(chain.InUse(chain.Count() - 1)), 0.05) << b;
        }
        // 2000 blocks at 5 octaves a second cross 58 octaves, one base change every 0.58 octave.
        EXPECT_GT(bases, 90);
    }
}

// A chain whose range holds fewer voices than allowed: Spacing 4 over 1000 .. 4000 Hz holds only
// its base. MaxFilters 1 keeps only the base too.
TEST(RissetChainTest, CountFollowsTheRangeAndTheLimit)
{
    struct Case {
        double spacing;
        float low, high;
        int maxVoices;
        int count;
    };
    const Case cases[] = {
        {1.5, 80.0f, 4000.0f, 10, 10}, {1.5, 80.0f, 4000.0f, 1, 1},   {1.5, 80.0f, 4000.0f, 50, 10},
        {4.0, 1000.0f, 4000.0f, 10, 1}, {1.0005777895065548, 80.0f, 4000.0f, 50, 50}, {2.0, 20.0f, 10000.0f, 50, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spacing << " " << c.low << ".." << c.high << " max " << c.maxVoices);
        PXRissetChain<PXRissetVoice> chain;
        for (int b = 0; b < 3; ++b)
            chain.Advance(PXRissetSettings::Working(1e-9, c.spacing, {c.low, c.high}, c.maxVoices));
        EXPECT_EQ(chain.Count(), c.count);
        EXPECT_GE(chain.InUse(0).frequency, c.low);
    }
}

// Settings no formula can bear are brought into range in the working copy: no NaN frequency or gain,
// at most fifty voices, whatever a damaged document or a runaway controller holds.
TEST(RissetChainTest, WorkingSettingsKeepTheChainFinite)
{
    struct Case {
        double rate, spacing;
        float low, high;
        int32_t maxVoices;
    };
    const float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.1, 1.0, 80.0f, 4000.0f, 10},       {0.1, 0.5, 80.0f, 4000.0f, 10},   {0.1, -2.0, 80.0f, 4000.0f, 10},
        {0.1, 0.0, 80.0f, 4000.0f, 10},       {0.1, kNaN, 80.0f, 4000.0f, 10},  {0.1, 1e300, 80.0f, 4000.0f, 10},
        {0.1, 1.5, 0.0f, 4000.0f, 10},        {0.1, 1.5, -100.0f, 4000.0f, 10}, {0.1, 1.5, fnan, fnan, 10},
        {0.1, 1.5, 80.0f, finf, 10},          {0.1, 1.5, 4000.0f, 80.0f, 10},   {0.1, 1.5, 1e30f, 1e30f, 10},
        {1e300, 1.5, 80.0f, 4000.0f, 10},     {-1e300, 1.5, 80.0f, 4000.0f, 10}, {kNaN, 1.5, 80.0f, 4000.0f, 10},
        {kInf, 1.5, 80.0f, 4000.0f, 10},      {0.1, 1.5, 80.0f, 4000.0f, 2147483647},
        {0.1, 1.5, 80.0f, 4000.0f, -2147483647 - 1}, {5.0, 4.0, 10000.0f, 10000.0f, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.spacing << " " << c.low << ".." << c.high << " "
                                        << c.maxVoices);
        const PXRissetSettings s = PXRissetSettings::Working(c.rate, c.spacing, {c.low, c.high}, c.maxVoices);
        EXPECT_TRUE(std::isfinite(s.rate) && std::isfinite(s.spacing) && std::isfinite(s.low) && std::isfinite(s.high));
        EXPECT_GT(s.spacing, 1.0);
        EXPECT_GT(s.low, 0.0f);
        EXPECT_GE(s.high, static_cast<float>(s.low * s.spacing));
        EXPECT_GE(s.maxVoices, 1);
        EXPECT_LE(s.maxVoices, 50);
        PXRissetChain<PXRissetVoice> chain;
        for (int b = 0; b < 500; ++b) chain.Advance(s);
        for (int k = 0; k < PXRissetChain<PXRissetVoice>::kVoices; ++k) {
            ASSERT_TRUE(std::isfinite(chain.InUse(k).frequency)) << k;
            ASSERT_TRUE(std::isfinite(chain.InUse(k).gain.value)) << k;
            ASSERT_TRUE(std::isfinite(chain.InUse(k).gain.increment)) << k;
        }
        EXPECT_GE(chain.Count(), 1);
        EXPECT_LE(chain.Count(), s.maxVoices);
    }
}

// The window's "( n required )": ceil(ln(high / low) / ln(spacing)), with the chain's guards.
TEST(RissetChainTest, RequiredVoices)
{
    struct Case {
        float low, high;
        double spacing;
        int required;
    };
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {80.0f, 4000.0f, 1.5, 10},           // ln 50 / ln 1.5 = 9.65
        {1000.0f, 2000.0f, 4.0, 1},          // the high end is raised to 4000
        {20.0f, 10000.0f, 2.0, 9},           // 8.97
        {80.0f, 4000.0f, 1.0, 6773},         // Spacing 1 taken as one cent: ln 50 / ln 2^(1/1200)
        {80.0f, 4000.0f, 0.0, 6773},
        {80.0f, 4000.0f, kNaN, 10},          // the default spacing
        {0.0f, 4000.0f, 1.5, 21},            // a low end of 0 taken as 1 Hz: ln 4000 / ln 1.5 = 20.5
        {fnan, fnan, 1.5, 1},                // 80 Hz, raised to 120
        {4000.0f, 80.0f, 1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " at " << c.spacing);
        EXPECT_EQ(PXRissetRequiredVoices({c.low, c.high}, c.spacing), c.required);
    }
}

// The high end raised to low x spacing, as float; a wide enough range is left alone.
TEST(RissetChainTest, NarrowRangeIsWidenedToOneSpacing)
{
    DQRangeProperty range{1000.0f, 2000.0f};
    range.ClearChanged();
    EXPECT_TRUE(PXRaiseRissetRangeHigh(range, 4.0));
    EXPECT_EQ(range.Get(), (DQRange{1000.0f, 4000.0f}));
    EXPECT_TRUE(range.IsChanged());
    range.ClearChanged();
    EXPECT_FALSE(PXRaiseRissetRangeHigh(range, 4.0));
    EXPECT_FALSE(range.IsChanged());
    // Beyond the property's maximum the processor works with the product.
    DQRangeProperty high{5000.0f, 6000.0f};
    EXPECT_TRUE(PXRaiseRissetRangeHigh(high, 4.0));
    EXPECT_EQ(high.GetHigh(), 20000.0f);
}

// While the audio thread widens a narrow range, a slider's write of a wide one at the same moment is
// never lost: each round the user-interface thread writes a narrow range and then a wide one, waits
// for the next block to finish, and finds its wide range.
TEST(RissetChainTest, ConcurrentSliderWriteIsNeverLost)
{
    PXRissetFilters filters;
    filters.Spacing.Set(4.0);
    std::atomic<bool> stop{false};
    std::atomic<unsigned> blocks{0};
    std::thread audio([&] {
        while (!stop.load()) {
            PXRaiseRissetRangeHigh(filters.Range, 4.0);
            blocks.fetch_add(1);
        }
    });
    int lost = 0;
    for (int round = 0; round < 3000; ++round) {
        const float low = 100.0f + static_cast<float>(round % 50);
        filters.Range.Set(DQRange{low, low * 1.5f});
        const DQRange wide{low, low * 10.0f};
        filters.Range.Set(wide);
        const unsigned seen = blocks.load();
        while (blocks.load() < seen + 2) std::this_thread::yield();
        if (!(filters.Range.Get() == wide)) ++lost;
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(lost, 0);
}

// ---- the band-pass section ---------------------------------------------------------------------

// Unit gain at the centre frequency whatever the Q, and about half the power a bandwidth of f0 / Q
// around it.
TEST(RissetFilterTest, BandPassHasUnitGainAtItsCentre)
{
    struct Case {
        double frequency, Q;
    };
    const Case cases[] = {{100.0, 1.0}, {506.25, 21.0}, {1000.0, 10.8}, {3844.3, 101.0}, {15000.0, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, Q " << c.Q);
        PXRissetFilter f;
        PXRissetFilter::SetBandPass(f.section, c.frequency, c.Q);
        f.gain.SetTarget(1.0);
        auto response = [&](double hz) {
            PXRissetFilter::Reset(f.section);
            const size_t n = 1 << 17;
            const Signal x = Sine(n, hz);
            Signal y(n);
            DQSignal in, out;
            for (size_t b = 0; b < n / DQBlockSize; ++b) {
                std::copy_n(x.begin() + static_cast<long>(b * DQBlockSize), DQBlockSize, in.Samples());
                f.ProcessInto(in, out);
                std::copy_n(out.Samples(), DQBlockSize, y.begin() + static_cast<long>(b * DQBlockSize));
            }
            return Amplitude(y, hz, n / 2, n / 2);
        };
        EXPECT_NEAR(response(c.frequency), 1.0, 2e-3);
        if (c.frequency > 4000.0) continue;  // the edges below are those of the unwarped prototype
        const double edge = std::sqrt(1.0 + 1.0 / (4.0 * c.Q * c.Q)), half = 1.0 / (2.0 * c.Q);
        EXPECT_NEAR(response(c.frequency * (edge + half)), std::sqrt(0.5), 0.03);
        EXPECT_NEAR(response(c.frequency * (edge - half)), std::sqrt(0.5), 0.03);
    }
}

// The bank runs the filters side by side: for every count of filters (one group of four lanes,
// of eight, several groups) and for gains that ramp, rest, or stop inside the block, it gives what
// the filters give one after another, up to the rounding of the sum, and leaves every filter's
// state and gain exactly as they would.
TEST(RissetFilterTest, BankEqualsTheFiltersOneAfterAnother)
{
    Signal noise(DQBlockSize);
    NoiseGenerator g(11, -1.0, 2.0);
    for (float& v : noise) v = g.Next();
    DQSignal in;
    std::copy(noise.begin(), noise.end(), in.Samples());
    for (int n = 1; n <= 50; n += (n < 20 ? 1 : 7)) {
        for (int32_t steps : {0, static_cast<int32_t>(DQBlockSize), 100}) {
            SCOPED_TRACE(testing::Message() << n << " filters, ramps of " << steps);
            std::vector<PXRissetFilter> one(static_cast<size_t>(n)), bank;
            for (int k = 0; k < n; ++k) {
                PXRissetFilter& f = one[static_cast<size_t>(k)];
                PXRissetFilter::SetBandPass(f.section, 100.0 * std::pow(1.2, k), 1.0 + 3.0 * k);
                f.section.x1 = 0.1f * k;
                f.section.y1 = -0.05f * k;
                f.section.y2 = 0.02f;
                f.gain.value = 0.01 * (k + 1);
                f.gain.steps = steps;
                f.gain.increment = 1e-4;
            }
            bank = one;
            DQSignal a, b;
            for (int k = 0; k < n; ++k) {
                if (k == 0)
                    one[0].ProcessInto(in, a);
                else
                    one[static_cast<size_t>(k)].ProcessAdd(in, a);
            }
            std::vector<PXRissetFilter*> pointers;
            for (PXRissetFilter& f : bank) pointers.push_back(&f);
            PXRissetFilter::ProcessBank(pointers.data(), n, in, b);
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_NEAR(b[i], a[i], 2e-6 * (1.0 + std::abs(a[i]))) << i;
            for (int k = 0; k < n; ++k) {
                const PXRissetFilter &x = one[static_cast<size_t>(k)], &y = bank[static_cast<size_t>(k)];
                ASSERT_EQ(x.section.y1, y.section.y1) << k;
                ASSERT_EQ(x.section.y2, y.section.y2) << k;
                ASSERT_EQ(x.section.x1, y.section.x1) << k;
                ASSERT_EQ(x.gain.value, y.gain.value) << k;
                ASSERT_EQ(x.gain.steps, y.gain.steps) << k;
            }
        }
    }
}

// The bank's samples exactly as it defines them, for every count of filters: each filter's own
// recursion with its gain ramp stepped before each sample; the filters taken in groups (eight lanes
// while more than four are left, then four), each group's products summed pairwise over its lanes
// (empty lanes adding 0) and added to the output in double, rounded to float once per group. Gains
// that stop inside the block run the filters one after another instead.
std::vector<float> BankReference(std::vector<PXRissetFilter> filters, const DQSignal& in)
{
    const int n = static_cast<int>(filters.size());
    std::vector<bool> stops;  // each filter's gain, before the block
    for (const PXRissetFilter& f : filters) stops.push_back(f.gain.steps > 0 && f.gain.steps < static_cast<int32_t>(DQBlockSize));
    std::vector<std::vector<double>> terms(filters.size(), std::vector<double>(DQBlockSize));
    for (size_t k = 0; k < filters.size(); ++k) {
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            const float y = filters[k].section.Tick(in[i]);
            filters[k].gain.Step();
            terms[k][i] = filters[k].gain.value * y;
        }
    }
    std::vector<float> out(DQBlockSize, 0.0f);
    for (int first = 0; first < n;) {
        const int lanes = n - first > 4 ? 8 : 4;
        const int count = std::min(lanes, n - first);
        const bool oneAfterAnother = std::any_of(stops.begin() + first, stops.begin() + first + count, [](bool b) { return b; });
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            if (oneAfterAnother) {
                for (int k = first; k < first + count; ++k) {
                    const double t = terms[static_cast<size_t>(k)][i];
                    out[i] = static_cast<float>(k == 0 ? t : out[i] + t);
                }
                continue;
            }
            double t[8] = {};
            for (int k = 0; k < count; ++k) t[k] = terms[static_cast<size_t>(first + k)][i];
            double b[4];
            for (int j = 0; j < 4; ++j) b[j] = lanes == 8 ? t[j] + t[j + 4] : t[j];
            const double sum = (b[0] + b[2]) + (b[1] + b[3]);
            out[i] = static_cast<float>(static_cast<double>(first == 0 ? 0.0f : out[i]) + sum);
        }
        first += count;
    }
    return out;
}

TEST(RissetFilterTest, BankGivesItsDefinedSamplesExactly)
{
    DQSignal in;
    NoiseGenerator g(5, -1.0, 2.0);
    for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = g.Next();
    for (int n = 1; n <= 50; ++n) {
        for (int32_t steps : {0, static_cast<int32_t>(DQBlockSize), 100}) {
            SCOPED_TRACE(testing::Message() << n << " filters, ramps of " << steps);
            std::vector<PXRissetFilter> filters(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                PXRissetFilter& f = filters[static_cast<size_t>(k)];
                PXRissetFilter::SetBandPass(f.section, 80.0 * std::pow(1.13, k), 2.0 + k);
                f.section.x1 = 0.1f * k;
                f.section.x2 = -0.03f * k;
                f.section.y1 = -0.05f * k;
                f.section.y2 = 0.02f;
                f.gain.value = 0.01 * (k + 1);
                f.gain.steps = k % 3 == 0 ? 0 : steps;  // some at rest among the moving
                f.gain.increment = 1e-4 * (k - 5);
            }
            const std::vector<float> expected = BankReference(filters, in);
            std::vector<PXRissetFilter*> pointers;
            for (PXRissetFilter& f : filters) pointers.push_back(&f);
            DQSignal out;
            PXRissetFilter::ProcessBank(pointers.data(), n, in, out);
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], expected[i]) << i;
        }
    }
}

// ---- RissetFilters -----------------------------------------------------------------------------

class RissetFiltersTest : public testing::Test {
protected:
    FixedNoiseSeed seed;
};

// Rate 0 from the start leaves every gain at 0: noise in, only the noise floor's trace out.
TEST_F(RissetFiltersTest, RateZeroFromTheStartIsSilent)
{
    auto* p = new PXRissetFilters();
    p->Rate.Set(0.0);
    EffectRig rig(p);
    rig.Feed(0);
    Signal noise(44100);
    NoiseGenerator g(99, -1.0, 2.0);
    for (float& v : noise) v = g.Next();
    const Signal out = rig.Run({noise}, noise.size())[0];
    EXPECT_EQ(Peak(out, 0, out.size()), 0.0);
}

// The defaults: ten filters from 100 to 3844.3 Hz, gliding by 1.000402 a block, their bell gains
// set at once in the first block; the label's count for the default range is 10.
TEST_F(RissetFiltersTest, DefaultsGiveTenFiltersFrom100To3844Hz)
{
    auto* p = new PXRissetFilters();
    EffectRig rig(p);
    rig.Feed(0);
    rig.RunSilence(DQBlockSize);
    ASSERT_EQ(p->Filters().Count(), 10);
    EXPECT_NEAR(p->Filters().InUse(0).frequency / 100.0, 1.000402, 1e-6);
    EXPECT_NEAR(p->Filters().InUse(9).frequency / 1.000402, 3844.3, 0.05);
    EXPECT_NEAR(p->Filters().InUse(0).gain.value, 8.71e-5, 0.005e-5);
    EXPECT_NEAR(p->Filters().InUse(4).gain.value, 0.9268, 5e-5);
    rig.RunSilence(DQBlockSize);
    EXPECT_NEAR(p->Filters().InUse(0).frequency / 100.0, 1.000402 * 1.000402, 1e-6);
    EXPECT_EQ(PXRissetRequiredVoices(p->Range.Get(), p->Spacing.Get()), 10);
}

// Each filter in use passes a sine at its centre frequency with its bell gain: the filter itself has
// unit gain there (narrow filters, FilterQ 1, and a glide too slow to move them while measured).
TEST_F(RissetFiltersTest, EachFilterPassesItsCentreFrequencyAtItsBellGain)
{
    for (int k = 0; k < 10; ++k) {
        auto* p = new PXRissetFilters();
        p->Rate.Set(1e-9);
        p->FilterQ.Set(1.0);
        EffectRig rig(p);
        rig.Feed(0);
        rig.RunSilence(DQBlockSize);
        const double f = p->Filters().InUse(k).frequency, gain = p->Filters().InUse(k).gain.value;
        SCOPED_TRACE(testing::Message() << "filter " << k << " at " << f << " Hz, gain " << gain);
        const Signal x = Sine(1 << 16, f);
        const Signal y = rig.Run({x}, x.size())[0];
        EXPECT_NEAR(Amplitude(y, f, 1 << 15, 1 << 15), gain, 0.01 + 0.01 * gain);
    }
}

// With MaxFilters 1 only the base filter sounds, tuned at Q = FilterQ x 49 + 1; the others are off
// and cleared.
TEST_F(RissetFiltersTest, MaxFiltersOneLeavesOnlyTheBaseFilter)
{
    auto* p = new PXRissetFilters();
    p->MaxFilters.Set(1);
    p->FilterQ.Set(0.2);
    EffectRig rig(p);
    rig.Feed(0);
    const Signal x = Sine(8192, 1000.0);
    rig.Run({x}, x.size());
    ASSERT_EQ(p->Filters().Count(), 1);
    const PXRissetFilter& base = p->Filters().InUse(0);
    BandPassBiquad expected;
    PXRissetFilter::SetBandPass(expected, base.frequency, 0.2 * 49 + 1);
    EXPECT_DOUBLE_EQ(base.section.c0, expected.c0);
    EXPECT_DOUBLE_EQ(base.section.c2, expected.c2);
    for (int k = 1; k < PXRissetChain<PXRissetFilter>::kVoices; ++k) {
        const PXRissetFilter& off = p->Filters().InUse(k);
        EXPECT_EQ(off.gain.value, 0.0) << k;
        EXPECT_EQ(off.section.y1, 0.0f) << k;
    }
}

// Spacing 4 over 1000 .. 2000 Hz: the processor raises the high end to 4000 Hz in the property.
TEST_F(RissetFiltersTest, ANarrowRangeIsRaisedInTheProperty)
{
    auto* p = new PXRissetFilters();
    p->Spacing.Set(4.0);
    p->Range.Set(DQRange{1000.0f, 2000.0f});
    EffectRig rig(p);
    rig.RunSilence(DQBlockSize);
    EXPECT_EQ(p->Range.Get(), (DQRange{1000.0f, 4000.0f}));
}

// The window's own settings can put filters above half the sample rate (a range of 10000 Hz at
// Spacing 4 reaches 40000 Hz): those filters are off, so a minute of noise through the fastest
// glide stays bounded and finite, and the filters below sound.
TEST_F(RissetFiltersTest, FiltersNearNyquistAreSilencedNotUnstable)
{
    auto* p = new PXRissetFilters();
    p->Rate.Set(5.0);
    p->Spacing.Set(4.0);
    p->Range.Set(DQRange{10000.0f, 10000.0f});
    p->MaxFilters.Set(50);
    p->FilterQ.Set(0.0);
    EffectRig rig(p);
    rig.Feed(0);
    NoiseGenerator g(7, -1.0, 2.0);
    Signal noise(DQBlockSize * 64);
    double peak = 0.0, rms = 0.0;
    for (size_t b = 0; b < kBlocksPerMinute; b += 64) {
        for (float& v : noise) v = g.Next();
        const Signal out = rig.Run({noise}, noise.size())[0];
        ASSERT_TRUE(AllFinite(out)) << b;
        peak = std::max(peak, Peak(out, 0, out.size()));
        rms = std::max(rms, Rms(out, 0, out.size()));
        for (int k = 0; k < p->Filters().Count(); ++k) {
            const PXRissetFilter& f = p->Filters().InUse(k);
            if (f.frequency >= PXRissetFilter::kHighestFrequency) {
                ASSERT_EQ(f.gain.value, 0.0) << b;
            }
        }
    }
    EXPECT_LT(peak, 10.0);
    EXPECT_GT(rms, 1e-3) << "the filters below the limit sound";
}

// ---- RissetTones -------------------------------------------------------------------------------

// The first block's partials are the chain's: ten sines from 100.04 to 3845.8 Hz, each with unit
// amplitude before its bell gain; rendered for a second with a glide too slow to move them, each
// partial's level is its gain (0.9263 at 506.25 Hz).
TEST(RissetTonesTest, PartialsSoundAtTheirBellGains)
{
    auto* p = new PXRissetTones();
    p->Rate.Set(1e-9);
    EffectRig rig(p);
    const Signal out = rig.RunSilence(1 << 16)[0];
    ASSERT_EQ(p->Tones().Count(), 10);
    for (int k = 0; k < 10; ++k) {
        const PXRissetTone& t = p->Tones().InUse(k);
        SCOPED_TRACE(testing::Message() << "partial " << k << " at " << t.frequency << " Hz");
        EXPECT_NEAR(Amplitude(out, t.frequency, 1 << 14, 1 << 15), t.gain.value, 4e-3);
    }
    EXPECT_NEAR(p->Tones().InUse(4).gain.value, 0.9263, 1e-4);  // at 506.25 Hz
}

// At the default rate the first block's gains are 8.71e-5 at 100.04 Hz and 0.9268 at 506.45 Hz, and
// every partial glides up by 1.00040245 a block: after 10 s the partial that began at 506.25 Hz
// has risen one octave.
TEST(RissetTonesTest, DefaultGlideRisesOneOctaveInTenSeconds)
{
    auto* p = new PXRissetTones();
    EffectRig rig(p);
    rig.RunSilence(DQBlockSize);
    EXPECT_NEAR(p->Tones().InUse(0).frequency, 100.04, 0.005);
    EXPECT_NEAR(p->Tones().InUse(0).gain.value, 8.71e-5, 0.005e-5);
    EXPECT_NEAR(p->Tones().InUse(4).frequency, 506.45, 0.005);
    EXPECT_NEAR(p->Tones().InUse(4).gain.value, 0.9268, 5e-5);

    const size_t tenSeconds = static_cast<size_t>(10 * DQSampleRate / DQBlockSize) - 1;
    rig.RunSilence(tenSeconds * DQBlockSize);
    const double glide = PXRissetChain<PXRissetTone>::GlideFactor(0.1);
    EXPECT_NEAR(std::pow(glide, static_cast<double>(tenSeconds + 1)), 2.0, 0.002);
    // The partial one octave up from 506.25 Hz is in use, at the glided frequency.
    const double expected = 506.25 * std::pow(glide, static_cast<double>(tenSeconds + 1));
    bool found = false;
    for (int k = 0; k < p->Tones().Count(); ++k) found |= std::abs(p->Tones().InUse(k).frequency - expected) < 0.01;
    EXPECT_TRUE(found) << expected;
    // The sound stays as loud as the bell lets it: the level of each second lies within 2 dB of the others.
    double lowest = 1e9, highest = 0.0;
    for (int s = 0; s < 10; ++s) {
        const Signal out = rig.RunSilence(static_cast<size_t>(DQSampleRate))[0];
        const double r = Rms(out, 0, out.size());
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(Decibels(highest / lowest), 2.0);
}

// Rate 0 from creation is silence; set to 0 later it freezes the glide and the gains.
TEST(RissetTonesTest, RateZeroSilentFromCreationAndFreezesLater)
{
    auto* p = new PXRissetTones();
    p->Rate.Set(0.0);
    EffectRig rig(p);
    const Signal silent = rig.RunSilence(44100)[0];
    EXPECT_EQ(Peak(silent, 0, silent.size()), 0.0);

    p->Rate.Set(0.1);
    rig.RunSilence(DQBlockSize * 100);
    p->Rate.Set(0.0);
    rig.RunSilence(DQBlockSize * 2);
    const double f = p->Tones().InUse(4).frequency, g = p->Tones().InUse(4).gain.value;
    const Signal frozen = rig.RunSilence(1 << 15)[0];
    EXPECT_EQ(p->Tones().InUse(4).frequency, f);
    EXPECT_EQ(p->Tones().InUse(4).gain.value, g);
    EXPECT_NEAR(Amplitude(frozen, f, 0, 1 << 15), g, 3e-3);
}

// With MaxOscillators 1 only the base tone sounds, scaled by its bell gain near the low end.
TEST(RissetTonesTest, OneOscillatorIsTheBaseToneAlone)
{
    auto* p = new PXRissetTones();
    p->MaxOscillators.Set(1);
    p->Rate.Set(1e-9);
    EffectRig rig(p);
    const Signal out = rig.RunSilence(1 << 15)[0];
    const PXRissetTone& base = p->Tones().InUse(0);
    EXPECT_NEAR(base.frequency, 100.0, 1e-3);
    EXPECT_NEAR(Peak(out, 4096, out.size()), base.gain.value, 1e-6);
    EXPECT_EQ(p->Tones().InUse(1).gain.value, 0.0);
}

// The same for the tones: the bank equals the tones one after another, up to the rounding of the sum.
TEST(RissetTonesTest, BankEqualsTheTonesOneAfterAnother)
{
    for (int n = 1; n <= 50; n += (n < 20 ? 1 : 7)) {
        for (int32_t steps : {0, static_cast<int32_t>(DQBlockSize), 100}) {
            SCOPED_TRACE(testing::Message() << n << " tones, ramps of " << steps);
            std::vector<PXRissetTone> one(static_cast<size_t>(n)), bank;
            for (int k = 0; k < n; ++k) {
                PXRissetTone& t = one[static_cast<size_t>(k)];
                t.frequency = 100.0 * std::pow(1.3, k);
                t.Tune();
                t.oscillator.x = std::cos(0.3f * k);
                t.oscillator.y = std::sin(0.3f * k);
                t.gain.value = 0.02 * (k + 1);
                t.gain.steps = steps;
                t.gain.increment = -1e-5;
            }
            bank = one;
            DQSignal a, b;
            a.Fill(0.0f);
            for (PXRissetTone& t : one) t.ProcessAdd(a);
            std::vector<PXRissetTone*> pointers;
            for (PXRissetTone& t : bank) pointers.push_back(&t);
            PXRissetTone::ProcessBank(pointers.data(), n, b);
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_NEAR(b[i], a[i], 4e-6 * (1.0 + std::abs(a[i]))) << i;
            for (int k = 0; k < n; ++k) {
                const PXRissetTone &x = one[static_cast<size_t>(k)], &y = bank[static_cast<size_t>(k)];
                ASSERT_EQ(x.oscillator.x, y.oscillator.x) << k;
                ASSERT_EQ(x.oscillator.y, y.oscillator.y) << k;
                ASSERT_EQ(x.gain.value, y.gain.value) << k;
                ASSERT_EQ(x.gain.steps, y.gain.steps) << k;
            }
        }
    }
}

// ---- both, at extreme settings -----------------------------------------------------------------

// A minute of each type at settings a damaged document or a runaway controller can hold: the output
// stays finite and bounded and every block finishes.
TEST(RissetExtremesTest, AMinuteAtExtremeSettingsStaysBounded)
{
    struct Case {
        const char* name;
        double rate, spacing;
        DQRange range;
        int32_t maxVoices;
        double q;
    };
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"fastest rise, finest spacing, most voices", 5.0, 1.0005777895065548, {20.0f, 10000.0f}, 50, 1.0},
        {"fastest fall, widest spacing", -5.0, 4.0, {20.0f, 10000.0f}, 50, 0.0},
        {"out of every bound", 1e300, -3.0, {-5.0f, 1e30f}, 2147483647, -1e300},
        {"not numbers", kNaN, kNaN, {fnan, fnan}, -7, kNaN},
        {"range above half the sample rate", 5.0, 4.0, {30000.0f, 30000.0f}, 50, 1e300},
        {"Q below zero", 1.0, 1.5, {80.0f, 4000.0f}, 10, -0.5},
    };
    NoiseGenerator g(3, -1.0, 2.0);
    Signal noise(DQBlockSize * 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* filters = new PXRissetFilters();
        filters->Rate.Set(c.rate);
        filters->Spacing.Set(c.spacing);
        filters->Range.Set(c.range);
        filters->MaxFilters.Set(c.maxVoices);
        filters->FilterQ.Set(c.q);
        auto* tones = new PXRissetTones();
        tones->Rate.Set(c.rate);
        tones->Spacing.Set(c.spacing);
        tones->Range.Set(c.range);
        tones->MaxOscillators.Set(c.maxVoices);
        EffectRig filterRig(filters), toneRig(tones);
        filterRig.Feed(0);
        double filterPeak = 0.0, tonePeak = 0.0;
        for (size_t b = 0; b < kBlocksPerMinute; b += 256) {
            for (float& v : noise) v = g.Next();
            const Signal f = filterRig.Run({noise}, noise.size())[0];
            const Signal t = toneRig.RunSilence(noise.size())[0];
            ASSERT_TRUE(AllFinite(f)) << b;
            ASSERT_TRUE(AllFinite(t)) << b;
            filterPeak = std::max(filterPeak, Peak(f, 0, f.size()));
            tonePeak = std::max(tonePeak, Peak(t, 0, t.size()));
        }
        EXPECT_LT(filterPeak, 50.0);
        EXPECT_LE(tonePeak, 50.0);  // fifty partials of unit amplitude at most
    }
}

}  // namespace
