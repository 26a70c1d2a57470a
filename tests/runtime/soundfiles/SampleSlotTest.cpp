// The hand-over between a voice's sample slot and the sample loader's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// Offline a failed name is read again on the render's own count of blocks, whenever the loader
// looks: the render is the same whatever the timing.
TEST_F(SampleSlotTest, OfflineAFailedNameIsReadAgainEveryRetryBlocksBlocks)
{
    PXSampleLoader loader{std::chrono::hours(1)};
    const PXWaitForSampleLoads offline;
    const std::string later = Path("later.wav");
    PXSampleSlot slot({}, loader);
    slot.Request(later.c_str());
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_TRUE(slot.HasFailed());
    Tone("later.wav", 50);
    loader.LookForMissingFiles();  // the loader finds it, but the render does not take it early
    for (uint32_t k = 1; k < PXSampleFile::kRetryBlocks; ++k) ASSERT_FALSE(slot.TakeLoaded()) << k;
    EXPECT_EQ(slot.FrameCount(), 0u);
    EXPECT_TRUE(slot.TakeLoaded()) << "read again in block kRetryBlocks, and waited for";
    EXPECT_EQ(slot.FrameCount(), 50u);
    EXPECT_FALSE(slot.HasFailed());
    EXPECT_FALSE(slot.TakeLoaded());
}

// Live, the block never asks again: the loader watches for the failed name (newest request only)
// and hands the sample over when the file is there; the next block takes it.
TEST_F(SampleSlotTest, LiveAFailedNameIsWatchedForByTheLoaderAlone)
{
    PXSampleLoader loader{std::chrono::hours(1)};
    const std::string first = Path("first.wav"), later = Path("later.wav");
    PXSampleSlot slot({}, loader);
    slot.Request(first.c_str());
    loader.WaitUntilIdle();
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_TRUE(slot.HasFailed());
    EXPECT_EQ(loader.WatchedCount(), 1);
    slot.Request(later.c_str());  // replaces the name watched for
    loader.WaitUntilIdle();
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_EQ(loader.WatchedCount(), 1) << "the newest request only";

    const uint64_t served = loader.RequestsServed();
    for (int block = 0; block < 3 * static_cast<int>(PXSampleFile::kRetryBlocks); ++block)
        ASSERT_FALSE(slot.TakeLoaded()) << block;
    loader.LookForMissingFiles();
    EXPECT_FALSE(slot.TakeLoaded()) << "still missing";
    EXPECT_EQ(loader.RequestsServed(), served) << "the blocks asked for nothing";

    Tone("first.wav", 30);  // the older name appearing is nothing to this slot
    loader.LookForMissingFiles();
    EXPECT_FALSE(slot.TakeLoaded());
    Tone("later.wav", 50);
    loader.LookForMissingFiles();
    EXPECT_EQ(loader.WatchedCount(), 0);
    EXPECT_TRUE(slot.TakeLoaded());
    EXPECT_EQ(slot.FrameCount(), 50u);
    EXPECT_FALSE(slot.HasFailed());
    EXPECT_FALSE(slot.TakeLoaded());
    EXPECT_EQ(loader.RequestsServed(), served);
}

// The loader's own timed wait looks for the file: nobody asks it to.
TEST_F(SampleSlotTest, LiveTheLoaderLooksOnItsOwnTimedWait)
{
    PXSampleLoader loader{std::chrono::milliseconds(10)};
    const std::string later = Path("later.wav");
    PXSampleSlot slot({}, loader);
    slot.Request(later.c_str());
    loader.WaitUntilIdle();
    EXPECT_TRUE(slot.TakeLoaded());
    Tone("later.wav.part", 50);
    std::filesystem::rename(Path("later.wav.part"), later);  // appears whole
    // Bounded far above the interval, so a machine however busy still passes.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!slot.TakeLoaded() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(slot.FrameCount(), 50u);
    EXPECT_EQ(loader.WatchedCount(), 0);
}

// Shutting down while files are watched for wakes the thread from its timed wait (an hour here:
// a shutdown that waited for it would never end the test), ends it and lets the names go; the
// slots, dropped later, free what they hold.
TEST_F(SampleSlotTest, ShutdownWithFilesWatchedForEndsTheThreadAtOnce)
{
    PXSampleLoader loader{std::chrono::hours(1)};
    const std::string a = Path("a.wav"), b = Path("b.wav"), c = Path("c.wav");
    auto one = std::make_unique<PXSampleSlot>(PXSampleFile::Layout{}, loader);
    auto two = std::make_unique<PXSampleSlot>(PXSampleFile::Layout{}, loader);
    one->Request(a.c_str());
    two->Request(b.c_str());
    loader.WaitUntilIdle();
    EXPECT_EQ(loader.WatchedCount(), 2);
    EXPECT_TRUE(one->TakeLoaded());
    loader.Hold(true);
    two->Request(c.c_str());  // posted, not served: dropped
    loader.Shutdown();
    EXPECT_FALSE(loader.IsRunning());
    EXPECT_EQ(loader.WatchedCount(), 0);
    loader.LookForMissingFiles();  // returns: nobody looks any more
    one.reset();
    two.reset();
}

// A slot dropped while its name is watched for: the loader lets the mailbox go at its next look
// and reads no freed name (AddressSanitizer watches).
TEST_F(SampleSlotTest, ASlotDroppedWhileWatchedForIsLetGo)
{
    PXSampleLoader loader{std::chrono::hours(1)};
    auto name = std::make_unique<std::string>(Path("gone.wav"));
    auto slot = std::make_unique<PXSampleSlot>(PXSampleFile::Layout{}, loader);
    slot->Request(name->c_str());
    loader.WaitUntilIdle();
    EXPECT_EQ(loader.WatchedCount(), 1);
    slot.reset();
    name.reset();
    Tone("gone.wav", 10);
    loader.LookForMissingFiles();
    EXPECT_EQ(loader.WatchedCount(), 0);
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
