/*
 * Tests the engine's output routing, its sample conversion and meters, and the MIDI clock chase.
 * PXRouteChannels takes a device number and a used flag for each of eight channels, plus a
 * function giving a device's channel count, and returns a slot and pair offset per channel and a
 * channel count per slot. PXOutputMixOrder and PXSilentPairs are then computed from that result
 * alone. PXConvertOutput and PXConvertInput move samples between blocks and interleaved 16-bit
 * frames and report peaks, PXUpdateMeter decays a meter, and PXSyncChase::Plan splits a buffer
 * into blocks whose periods chase the clock position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PXEngineRouting.h"
#include "PXEngineSignals.h"
#include "PXSyncChase.h"

namespace {

// Device list: 1 and 2 are stereo, 3 has four channels.
int Channels(int device) { return device == 3 ? 4 : 2; }

TEST(EngineRouting, TwoChannelsOnOneStereoDeviceShareItsPair)
{
    // Channels 0 and 2 are both used on stereo device 1, so they share slot 0 and offset 0, and
    // the mask has only slot 0's bit.
    const auto r = PXRouteChannels({1, 0, 1, 0, 0, 0, 0, 0}, {true, false, true, false, false, false, false, false},
                                   Channels);
    EXPECT_EQ(r.slot[0], 0);
    EXPECT_EQ(r.slot[2], 0);
    EXPECT_EQ(r.pairOffset[0], 0);
    EXPECT_EQ(r.pairOffset[2], 0) << "wraps round on a stereo device";
    EXPECT_EQ(r.slotChannels[0], 2);
    EXPECT_EQ(r.mask, 1u);
    const auto order = PXOutputMixOrder(r);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 2) << "channels feeding one pair are adjacent";
    EXPECT_EQ(order[7], 1) << "the first channel without a slot goes last";
    EXPECT_TRUE(PXSilentPairs(r).empty());
}

TEST(EngineRouting, ThreeChannelsOnAFourChannelDevice)
{
    // Offsets go 0, 2, then back to 0, since four channels hold two pairs; the mix order 0, 2, 1
    // keeps the two channels at offset 0 together.
    const auto r = PXRouteChannels({3, 3, 3, 0, 0, 0, 0, 0}, {true, true, true, false, false, false, false, false},
                                   Channels);
    EXPECT_EQ(r.pairOffset[0], 0);
    EXPECT_EQ(r.pairOffset[1], 2);
    EXPECT_EQ(r.pairOffset[2], 0);
    EXPECT_EQ(r.slotChannels[0], 4);
    const auto order = PXOutputMixOrder(r);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{0, 2, 1}));
}

// The unused channel gets slot -1, but its device still gets slot 1 with four channels; channel 2
// takes offset 2, leaving offset 0 as the one silent pair.
TEST(EngineRouting, UnusedChannelStillTakesAPairLeavingItSilent)
{
    // SoundOut on device 1; AuxOut1 unused but on the 4-channel device 3; AuxOut2 used on device 3.
    const auto r = PXRouteChannels({1, 3, 3, 0, 0, 0, 0, 0}, {true, false, true, false, false, false, false, false},
                                   Channels);
    EXPECT_EQ(r.slot[1], -1);
    EXPECT_EQ(r.slot[2], 1);
    EXPECT_EQ(r.pairOffset[2], 2);
    EXPECT_EQ(r.slotChannels[1], 4);
    const auto silent = PXSilentPairs(r);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].slot, 1);
    EXPECT_EQ(silent[0].pairOffset, 0);
}

TEST(EngineRouting, OddOrBadChannelCountsKeepPairsWholeAndInsideTheFrame)
{
    // Four channels on one device that reports `reported` channels; only channel 2 is used.
    struct Case {
        int reported;
        int offsetOfChannel2;
        int slotChannels;
    };
    // Reported counts below 6 give a two-channel frame with channel 2 at offset 0; 6 and 7 give
    // six channels, the odd 7 rounded down, with channel 2 at offset 4.
    const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {3, 0, 2}, {5, 0, 2}, {6, 4, 6}, {7, 4, 6}};
    for (const Case& c : cases) {
        const auto r = PXRouteChannels({1, 1, 1, 1, 0, 0, 0, 0}, {false, false, true, false, false, false, false, false},
                                       [&](int) { return c.reported; });
        // For every count, offsets stay even and silent pairs fit inside the frame without
        // covering the used channel.
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(r.pairOffset[ch] % 2, 0) << c.reported;
        EXPECT_EQ(r.pairOffset[2], c.offsetOfChannel2) << c.reported;
        EXPECT_EQ(r.slotChannels[0], c.slotChannels) << c.reported;
        for (const PXSilentPair& s : PXSilentPairs(r)) {
            EXPECT_LE(s.pairOffset + 2, r.slotChannels[0]) << c.reported;
            EXPECT_NE(s.pairOffset, r.pairOffset[2]) << c.reported;
        }
    }
}

TEST(EngineSignals, OutputTruncatesAndClips)
{
    DQSignal left(1.5f), right(-1.0f);
    left[1] = 0.99999f;
    left[2] = std::nanf("");
    std::vector<int16_t> out(DQBlockSize * 4, 7);
    float pl = 0, pr = 0;
    // Writes the pair at offset 2 of four-channel frames: out[2] and out[3] are frame 0, and out[4
    // + 2] is frame 1's left sample. 1.5 clips to 32767 and -1.0 gives -32767. 0.99999 gives
    // 32766, which matches a scale of 32767 with truncation (32766.67).
    PXConvertOutput(out.data(), 2, 4, left, right, pl, pr);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32767);
    EXPECT_EQ(out[4 + 2], 32766);
    EXPECT_EQ(out[8 + 2], 0) << "NaN becomes silence";
    EXPECT_EQ(out[0], 7) << "other pairs untouched";
    // The peaks are the clipped samples over 32768.
    EXPECT_FLOAT_EQ(pl, 32767 / 32768.0f);
    EXPECT_FLOAT_EQ(pr, 32767 / 32768.0f);
}

TEST(EngineSignals, InputPeaks)
{
    std::vector<int16_t> in(DQBlockSize * 2, 0);
    in[0] = 32767;
    in[1] = -32768;
    in[3] = -100;
    DQSignal l, r;
    float pl = 0, pr = 0;
    // The peaks come out in units of 32766, so 32767 gives slightly more than 1. The right sample
    // -32768 converts to -1.0, yet the right peak comes only from the -100 in frame 1.
    PXConvertInput(in.data(), 0, 2, l, r, pl, pr);
    EXPECT_FLOAT_EQ(pl, 32767 / 32766.0f);
    EXPECT_FLOAT_EQ(pr, 100 / 32766.0f) << "-32768 does not raise the peak";
    EXPECT_EQ(r[0], -1.0f);
}

TEST(EngineSignals, MeterDecay)
{
    float m = 1.0f;
    // Each silent update multiplies the meter by about 0.595, so eight of them leave about 0.0158;
    // a louder input replaces the meter at once.
    PXUpdateMeter(m, 0.0f);
    EXPECT_FLOAT_EQ(m, 0.5952381138f);
    for (int i = 0; i < 7; ++i) PXUpdateMeter(m, 0.0f);
    EXPECT_NEAR(m, 0.0158, 1e-4);
    PXUpdateMeter(m, 0.5f);
    EXPECT_EQ(m, 0.5f);
}

TEST(SyncChase, NominalPeriodEverywhereWhenOnTime)
{
    const double tempo = 125.0;
    const double nominal = PXSyncChase::NominalPeriod(tempo);
    EXPECT_DOUBLE_EQ(nominal, 44100.0 / 50.0);
    // The clock is where the MIDI clock says it will be at the buffer's start.
    const int frames = 16 * 256;
    double position = 10.0, period = nominal;
    const double t = 1000.0, s0 = 1000.0, p0 = 10.0;
    double table[PXSyncChase::kMaxBlocks];
    // 4096 frames make 16 blocks of 256; with the position already where the clock puts it, every
    // block gets the nominal 882-sample period.
    ASSERT_EQ(PXSyncChase::Plan(frames, t, tempo, p0, s0, position, period, table), 16);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(table[i], nominal, 1e-9) << i;
    EXPECT_EQ(position, 10.0) << "no jump";
}

TEST(SyncChase, FarOffJumpsAndBadTempoHolds)
{
    double position = 0.0, period = 918.75;
    double table[PXSyncChase::kMaxBlocks];
    // The clock puts the position at (5000 - 1000) * 0.0004 * 120 + 96 = 288, far from 0, so the
    // position jumps there and the period resets to nominal.
    PXSyncChase::Plan(4096, 5000.0, 120.0, 96.0, 1000.0, position, period, table);
    EXPECT_NEAR(position, 4000.0 * 0.0004 * 120.0 + 96.0, 1e-9);
    EXPECT_DOUBLE_EQ(period, PXSyncChase::NominalPeriod(120.0));

    // Zero, negative, NaN or infinite tempos still give finite positive periods.
    for (double tempo : {0.0, -5.0, std::nan(""), double(INFINITY)}) {
        double pos = 3.0, per = 918.75;
        const int n = PXSyncChase::Plan(4096, 0.0, tempo, 0.0, 0.0, pos, per, table);
        for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isfinite(table[i]) && table[i] > 0.0);
    }
    // 2^20 frames need more blocks than the table holds, so Plan stops at kMaxBlocks.
    EXPECT_EQ(PXSyncChase::Plan(1 << 20, 0.0, 120.0, 0.0, 0.0, position, period, table), PXSyncChase::kMaxBlocks);
}

}  // namespace
