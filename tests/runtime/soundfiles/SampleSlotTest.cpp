// The hand-over between a voice's sample slot and the sample loader's thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PXSampleLoader.h"
#include "PXSampleSlot.h"
#include "WaveTestFiles.h"

namespace {

class SampleSlotTest : public wavetest::TempDirTest {
protected:
    ~SampleSlotTest() override { PXSampleLoader::Instance().Hold(false); }

    std::string Tone(const char* name, uint32_t frames)
    {
        return Write(name, wavetest::Generated16(1, 44100, frames, [](uint32_t n, uint16_t) {
                         return static_cast<int16_t>(n % 100 * 100);
                     }));
    }
};

TEST_F(SampleSlotTest, OfflineTheSampleIsTakenInTheBlockThatAsksForIt)
{
    const PXWaitForSampleLoads offline;
    const std::string path = Tone("tone.wav", 1000);
    PXSampleSlot slot;
    slot.Request(path.c_str());
    EXPECT_TRUE(slot.IsPending());
    EXPECT_EQ(slot.FrameCount(), 0u) << "silent from the request on";
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_FALSE(slot.IsPending());
    EXPECT_EQ(slot.FrameCount(), 1000u);
    EXPECT_FLOAT_EQ((*slot.Table())[1], 100.0f / 32767.0f);
    EXPECT_FALSE(slot.TakeLoaded()) << "nothing new";

    // No name is no sample, at once, with nothing to wait for.
    slot.Request("");
    EXPECT_FALSE(slot.IsPending());
    EXPECT_FALSE(slot.TakeLoaded());
    EXPECT_EQ(slot.Table(), nullptr);
    EXPECT_FALSE(slot.HasFailed());
}

TEST_F(SampleSlotTest, LiveTheSampleIsTakenAtALaterBlockAndOnlyTheNewestNameCounts)
{
    const std::string a = Tone("a.wav", 100), b = Tone("b.wav", 200), c = Tone("c.wav", 300);
    PXSampleSlot slot;
    PXSampleLoader::Instance().Hold(true);
    for (const std::string* name : {&a, &b, &c}) {  // the names outlive the slot, as a property's do
        slot.Request(name->c_str());
        EXPECT_FALSE(slot.TakeLoaded()) << "the loader is held: nothing has arrived";
    }
    PXSampleLoader::Instance().Hold(false);
    PXSampleLoader::Instance().WaitUntilIdle();
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_EQ(slot.FrameCount(), 300u);

    // A sample loaded for a name replaced since is thrown away unplayed.
    slot.Request(a.c_str());
    PXSampleLoader::Instance().WaitUntilIdle();
    slot.Request("");
    EXPECT_FALSE(slot.TakeLoaded());
    EXPECT_EQ(slot.Table(), nullptr);
    slot.Request(b.c_str());
    PXSampleLoader::Instance().WaitUntilIdle();
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_EQ(slot.FrameCount(), 200u);
}

TEST_F(SampleSlotTest, AFailedNameIsRetriedOnlyWhenItsOwnerAsksAgain)
{
    const PXWaitForSampleLoads offline;
    const std::string later = Path("later.wav");
    PXSampleSlot slot;
    slot.Request(later.c_str());
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_TRUE(slot.HasFailed());
    for (uint32_t k = 1; k < PXSampleFile::kRetryBlocks; ++k) ASSERT_FALSE(slot.RetryDue()) << k;
    EXPECT_TRUE(slot.RetryDue());
    Tone("later.wav", 50);
    slot.Request(later.c_str());
    EXPECT_FALSE(slot.RetryDue()) << "nothing held while the request is out";
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_EQ(slot.FrameCount(), 50u);
    EXPECT_FALSE(slot.HasFailed());
}

// Slots made and dropped with requests out, their owners' names freed with them: the loader never
// reads a freed name or writes into a freed mailbox (AddressSanitizer and ThreadSanitizer watch).
TEST_F(SampleSlotTest, SlotsDroppedWithRequestsOutLeaveTheLoaderNothingToTouch)
{
    const std::string path = Tone("tone.wav", 100000);
    for (int round = 0; round < 50; ++round) {
        PXSampleLoader::Instance().Hold(round % 2 == 0);
        auto name = std::make_unique<std::string>(path);
        auto slot = std::make_unique<PXSampleSlot>();
        std::thread audio([&] { slot->Request(name->c_str()); });
        audio.join();
        if (round % 3 == 0) PXSampleLoader::Instance().Hold(false);
        slot.reset();
        name.reset();
    }
    PXSampleLoader::Instance().Hold(false);
    PXSampleLoader::Instance().WaitUntilIdle();
}

// Requests and takes on one thread, the loader on its own, many times over: every take is the
// newest request's sample or none.
TEST_F(SampleSlotTest, RequestsRacingTheLoaderAlwaysEndWithTheNewestSample)
{
    const std::vector<std::string> names = {Tone("a.wav", 10), Tone("b.wav", 20), Tone("c.wav", 30)};
    PXSampleSlot slot;
    std::thread audio([&] {
        size_t newest = 0;
        for (int k = 0; k < 3000; ++k) {
            if (k % 7 == 0) {
                newest = static_cast<size_t>(k / 7) % names.size();
                slot.Request(names[newest].c_str());
            }
            if (slot.TakeLoaded()) {
                ASSERT_EQ(slot.FrameCount(), 10u * (newest + 1)) << k;
            }
        }
        slot.Request(names[0].c_str());
    });
    audio.join();
    PXSampleLoader::Instance().WaitUntilIdle();
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_EQ(slot.FrameCount(), 10u);
}

}  // namespace
