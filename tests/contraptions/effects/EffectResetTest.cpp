// A reset (every export and every play from the start begins with one) brings an effect back to
// the state of a new one with the same settings: delay lines and filters silent, sweeps and
// oscillators at their start, random generators at the seed they started from, and every setting
// taken at once, without a glide from where the last render left it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "EffectRig.h"
#include "EffectSignals.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"

namespace {

using namespace measures;

// Every ranged number of the processor (doubles, integers and both ends of ranges) at `fraction`
// of its range, the low end of a range at half of it.
void SetRangedNumbers(DQSignalProcessor* p, double fraction)
{
    DQPropertyTable* table = p->GetPropertyTable();
    for (int i = 0; i < table->GetCount(); ++i) {
        const DQPropertyInfo* info = table->GetPropertyInfo(i);
        if (!info || !info->HasRange()) continue;
        const double lo = info->GetMinimum(), hi = info->GetMaximum();
        const double at = lo + fraction * (hi - lo);
        DQProperty* property = table->GetProperty(i);
        if (auto* d = dynamic_cast<DQDoubleProperty*>(property)) d->Set(at);
        if (auto* n = dynamic_cast<DQIntProperty*>(property)) n->Set(static_cast<int32_t>(at));
        if (auto* r = dynamic_cast<DQRangeProperty*>(property))
            r->Set(DQRange{static_cast<float>(lo + 0.5 * fraction * (hi - lo)), static_cast<float>(at)});
    }
}

// A busy input on every inlet: two sines, a click every 5000 samples and a slow ramp of DC.
std::vector<Signal> Program(int inlets, size_t frames)
{
    std::vector<Signal> in;
    for (int k = 0; k < inlets; ++k) {
        Signal x(frames);
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / DQSampleRate;
            x[i] = static_cast<float>(0.4 * std::sin(2.0 * 3.14159265 * (220.0 + 110.0 * k) * t) +
                                      0.2 * std::sin(2.0 * 3.14159265 * 1375.0 * t) + (i % 5000 == 7 ? 0.3 : 0.0) +
                                      0.05 * std::fmod(t, 1.0));
        }
        in.push_back(std::move(x));
    }
    return in;
}

bool SameBits(const Signal& a, const Signal& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The first sample at which two renders differ, or -1.
long FirstDifference(const Signal& a, const Signal& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

class EffectResetTest : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite()
    {
        PXContraptionFactory::DeleteInstance();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }
    static void TearDownTestSuite() { PXContraptionFactory::DeleteInstance(); }

    std::unique_ptr<PXContraption> Make()
    {
        return std::unique_ptr<PXContraption>(PXContraptionFactory::Instance().Create(GetParam(), nullptr));
    }

    FixedNoiseSeed seed;  // both processors of a test start from the same seed
};

// A long render with other settings, a change of settings taken in one more block, then a reset:
// what follows is what a new processor with the new settings plays, sample for sample. The first
// render is longer than the longest delay any effect reaches with these settings, so that a line
// or filter the reset left alone would be heard.
TEST_P(EffectResetTest, AfterAResetItPlaysAsANewOne)
{
    auto used = Make();
    ASSERT_NE(used, nullptr);
    DQSignalProcessor* p = used->GetSignalProcessor();
    const int inlets = p->InletCount();
    EffectRig rig(p, false);
    rig.FeedAll();
    SetRangedNumbers(p, 0.3);
    const auto before = Program(inlets, static_cast<size_t>(4.0 * DQSampleRate));
    rig.Run(before, before[0].size());
    SetRangedNumbers(p, 0.2);
    rig.Run(Program(inlets, DQBlockSize), DQBlockSize);
    p->Reset();

    auto fresh = Make();
    DQSignalProcessor* q = fresh->GetSignalProcessor();
    EffectRig freshRig(q, false);
    freshRig.FeedAll();
    SetRangedNumbers(q, 0.2);

    const auto after = Program(inlets, static_cast<size_t>(2.5 * DQSampleRate));
    const auto played = rig.Run(after, after[0].size());
    const auto expected = freshRig.Run(after, after[0].size());
    ASSERT_EQ(played.size(), expected.size());
    for (size_t j = 0; j < played.size(); ++j) {
        EXPECT_GT(Peak(expected[j], 0, expected[j].size()), 1e-4) << "outlet " << j << " plays";
        EXPECT_TRUE(SameBits(played[j], expected[j]))
            << "outlet " << j << " first differs at sample " << FirstDifference(played[j], expected[j]);
    }

    // A second reset after a render gives the same again.
    p->Reset();
    const auto again = rig.Run(after, after[0].size());
    for (size_t j = 0; j < again.size(); ++j) EXPECT_TRUE(SameBits(again[j], expected[j])) << "outlet " << j;
}

// Reset runs on the audio thread: it allocates nothing.
TEST_P(EffectResetTest, ResetAllocatesNothing)
{
    auto c = Make();
    DQSignalProcessor* p = c->GetSignalProcessor();
    EffectRig rig(p, false);
    rig.FeedAll();
    rig.Run(Program(p->InletCount(), DQBlockSize * 4), DQBlockSize * 4);
    const long allocations = AllocationCount();
    p->Reset();
    rig.ProcessBlocks(2);
    EXPECT_EQ(AllocationCount(), allocations);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, EffectResetTest,
                         testing::Values("VizodEruzir", "Flanger", "Phaser", "5Zerad", "RingAM", "SDelay", "ZIrez",
                                         "Shaper", "DediDiravo", "MParaEQ", "SParaEQ", "DUVozevuvuro",
                                         "RissetFilters", "Zezezorev"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name[0] >= '0' && name[0] <= '9' ? "Type" + name : name;
                         });

}  // namespace
