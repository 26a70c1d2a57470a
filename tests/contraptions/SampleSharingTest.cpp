// Voices that load the same unchanged file share one decoded copy of it; a changed file is read
// afresh, and the shared copy is freed once, by the last holder, never on the audio thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "AllocationCount.h"
#include "ClockedRender.h"
#include "PXDrums.h"
#include "PXSampleFile.h"
#include "PXSampleLoader.h"
#include "PXSampleSlot.h"
#include "WaveTestFiles.h"

namespace {

class SampleSharingTest : public wavetest::TempDirTest {
protected:
    // A mono 16-bit file of `frames` frames, frame n holding n x step.
    std::string Ramp(const char* name, uint32_t frames, int16_t step)
    {
        return Write(name, wavetest::Generated16(1, 44100, frames, [step](uint32_t n, uint16_t) {
                         return static_cast<int16_t>(static_cast<int16_t>(n % 100) * step);
                     }));
    }
    // Loads `name` into the slot, as an offline render would in one block.
    static void Load(PXSampleSlot& slot, const std::string& name)
    {
        const PXWaitForSampleLoads offline;
        slot.Request(name.c_str());
        ASSERT_TRUE(slot.TakeLoaded()) << name;
    }

    PXSampleLoader loader{std::chrono::hours(1)};
};

TEST_F(SampleSharingTest, SlotsNamingTheSameUnchangedFileHeldTheSameWayShareOneCopy)
{
    const std::string path = Ramp("ramp.wav", 1000, 100);
    PXSampleSlot one({}, loader), two({}, loader);
    PXSampleSlot looped({.loopGuard = true}, loader), shorter({.maxSeconds = 0.01}, loader);
    for (PXSampleSlot* slot : {&one, &two, &looped, &shorter}) Load(*slot, path);

    EXPECT_EQ(one.Table(), two.Table()) << "one copy";
    EXPECT_NE(one.Table(), looped.Table()) << "another guard point: a copy of its own";
    EXPECT_NE(one.Table(), shorter.Table()) << "another length: a copy of its own";
    EXPECT_EQ((*one.Table())[1000], 0.0f);
    EXPECT_EQ((*looped.Table())[1000], (*looped.Table())[0]);
    EXPECT_EQ(shorter.FrameCount(), 441u);
    EXPECT_FLOAT_EQ((*two.Table())[3], 300.0f / 32767.0f);
}

TEST_F(SampleSharingTest, AChangedFileIsReadAfreshWhileTheOldCopyPlaysOn)
{
    const std::string path = Ramp("ramp.wav", 1000, 100);
    PXSampleSlot before({}, loader), after({}, loader), again({}, loader);
    Load(before, path);

    // Written again at the same size, with a later modification time.
    const auto written = std::filesystem::last_write_time(path);
    Ramp("ramp.wav", 1000, 200);
    std::filesystem::last_write_time(path, written + std::chrono::seconds(2));
    Load(after, path);
    Load(again, path);

    EXPECT_NE(before.Table(), after.Table());
    EXPECT_EQ(after.Table(), again.Table()) << "the new copy is shared in its turn";
    EXPECT_FLOAT_EQ((*before.Table())[3], 300.0f / 32767.0f) << "the old copy is untouched";
    EXPECT_FLOAT_EQ((*after.Table())[3], 600.0f / 32767.0f);

    // Replaced by another file under the same name (a new inode): read afresh too.
    const std::string other = Ramp("other.wav", 1000, 50);
    std::filesystem::rename(other, path);
    PXSampleSlot replaced({}, loader);
    Load(replaced, path);
    EXPECT_NE(replaced.Table(), after.Table());
    EXPECT_FLOAT_EQ((*replaced.Table())[3], 150.0f / 32767.0f);
}

// The audio thread lets go of the shared copy in either order without freeing anything; the copy
// lives while anyone holds it (AddressSanitizer would see a read of it freed, and a second free).
TEST_F(SampleSharingTest, DroppingTheHoldersInAnyOrderFreesOnceAndNeverOnTheAudioThread)
{
    const std::string path = Ramp("ramp.wav", 5000, 10);
    for (const bool oneFirst : {true, false}) {
        SCOPED_TRACE(oneFirst ? "first slot first" : "second slot first");
        auto loaderOfItsOwn = std::make_unique<PXSampleLoader>(std::chrono::hours(1));
        auto one = std::make_unique<PXSampleSlot>(PXSampleFile::Layout{}, *loaderOfItsOwn);
        auto two = std::make_unique<PXSampleSlot>(PXSampleFile::Layout{}, *loaderOfItsOwn);
        Load(*one, path);
        Load(*two, path);
        PXSampleFile witness;  // another holder, off the audio thread
        ASSERT_TRUE(witness.Load(path.c_str()));
        ASSERT_EQ(witness.Table(), one->Table());

        std::thread audio([&] {
            const ThreadAllocations allocations;
            const ThreadFrees frees;
            (oneFirst ? one : two)->Request("");
            (oneFirst ? two : one)->Request("");
            EXPECT_EQ(allocations.Count(), 0);
            EXPECT_EQ(frees.Count(), 0);
        });
        audio.join();
        loaderOfItsOwn->WaitUntilIdle();
        one.reset();
        two.reset();
        loaderOfItsOwn.reset();  // frees every sample retired to it
        EXPECT_FLOAT_EQ((*witness.Table())[7], 70.0f / 32767.0f) << "still held by the witness";

        witness.Clear();  // the last holder: frees the copy here
    }
}

TEST_F(SampleSharingTest, TwoDrumsNamingTheSameFilePlayOneCopy)
{
    const std::string path = Ramp("hit.wav", 2000, 300);
    ClockedRender<PXDrums> first, second;
    for (ClockedRender<PXDrums>* render : {&first, &second}) {
        render->processor->File[0].Set(path.c_str());
        render->processor->Gates[0].Set(-1);
        render->processor->File[1].Set(path.c_str());
        render->processor->Gates[1].Set(-1);
        render->Render(DQBlockSize);
    }
    const DQFunctionTable* table = first.processor->GetVoice(0).table;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(first.processor->GetVoice(1).table, table);
    EXPECT_EQ(second.processor->GetVoice(0).table, table);
    EXPECT_EQ(second.processor->GetVoice(1).table, table);
}

}  // namespace
