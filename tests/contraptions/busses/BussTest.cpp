/*
 * Checks that mono and stereo busses sum their fed inlets into their outlets. Each test drives one
 * buss through a ProcessorRig: Feed picks an inlet and returns its signal to fill with a test
 * wave, Run renders one block, and Out reads an outlet. The stereo buss takes its inlets as left
 * and right pairs.
 */
#include <gtest/gtest.h>

#include "PXMonoBuss.h"
#include "PXStereoBuss.h"
#include "ProcessorRig.h"

namespace {

TEST(Busses, ZerosWithoutInputs)
{
    for (DQSignalProcessor* p : {static_cast<DQSignalProcessor*>(new PXMonoBuss(3)),
                                 static_cast<DQSignalProcessor*>(new PXStereoBuss(6))}) {
        ProcessorRig rig(p);
        // Outlets are prefilled with 0.5, so a buss that left them unwritten would fail the zero
        // check.
        for (int j = 0; j < p->OutletCount(); ++j) p->OutletBuffer(j).Fill(0.5f);
        rig.Run();
        for (int j = 0; j < p->OutletCount(); ++j)
            for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(j)[n], 0.0f);
    }
}

TEST(MonoBuss, LastInletAloneIsCopiedAndInletsAdd)
{
    auto* buss = new PXMonoBuss(3);
    ProcessorRig rig(buss);
    EXPECT_EQ(buss->InletCount(), 3);
    EXPECT_EQ(buss->OutletCount(), 1);
    DQSignal& x = rig.Feed(2);
    FillTestWave(x);
    rig.Run();
    // With only inlet 2 fed, the outlet must match x exactly, not just closely.
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], x[n]);

    DQSignal& y = rig.Feed(0);
    FillTestWave(y, 0.5f);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], y[n] + x[n]);
}

TEST(StereoBuss, OneSidedPairPlaysOnBothSides)
{
    auto* buss = new PXStereoBuss(4);
    ProcessorRig rig(buss);
    EXPECT_EQ(buss->InletCount(), 4);
    EXPECT_EQ(buss->OutletCount(), 2);
    DQSignal& a = rig.Feed(0);  // pair 0, left only
    DQSignal& bl = rig.Feed(2);
    DQSignal& br = rig.Feed(3);
    FillTestWave(a);
    FillTestWave(bl, 1.0f);
    FillTestWave(br, 2.0f);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        // Pair 0's lone left wave reaches both outlets, added to pair 1's matching side.
        ASSERT_EQ(rig.Out(0)[n], a[n] + bl[n]);
        ASSERT_EQ(rig.Out(1)[n], a[n] + br[n]);
    }

    // Pair 0 unplugged: pair 1 alone is copied as it is.
    rig.Unplug(0);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        ASSERT_EQ(rig.Out(0)[n], bl[n]);
        ASSERT_EQ(rig.Out(1)[n], br[n]);
    }
}

}  // namespace
