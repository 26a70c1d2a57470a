/*
 * Tests PXSampleFile, which loads a sound file whole into a one-channel DQFunctionTable and
 * reports its frame count and rate. A load can take a path, or a name found through the global
 * SoundfilePaths search list. A load that fails marks the object as failed and starts a countdown:
 * after that, RetryDue turns true once every PXSampleFile::kRetryBlocks calls. A successful load
 * stops the countdown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "PXSampleFile.h"
#include "SoundfilePaths.h"
#include "WaveTestFiles.h"

namespace {

using SampleFileTest = wavetest::TempDirTest;

TEST_F(SampleFileTest, ReadsTheWholeFileAsOneChannelAtItsOwnRate)
{
    // Channel 0 ramps by 10 per frame and channel 1 holds 1000, so frame n reads as their mean on
    // the ±32767 scale; frame 500, for example, gives (5000 + 1000) × 0.5 / 32767.
    const std::string path = Write("stereo.wav", wavetest::Generated16(2, 22050, 1000, [](uint32_t n, uint16_t c) {
                                       return static_cast<int16_t>(c == 0 ? 10 * n : 1000);
                                   }));
    PXSampleFile sample;
    ASSERT_TRUE(sample.Load(path.c_str()));
    EXPECT_FALSE(sample.HasFailed());
    ASSERT_NE(sample.Table(), nullptr);
    EXPECT_EQ(sample.FrameCount(), 1000u);
    // With the file at 22050 Hz, Rate reports 0.5.
    EXPECT_DOUBLE_EQ(sample.Rate(), 0.5);
    const DQFunctionTable& t = *sample.Table();
    for (uint32_t n : {0u, 1u, 500u, 999u}) EXPECT_NEAR(t[n], (10.0 * n + 1000.0) * 0.5 / 32767.0, 1e-7) << n;
    EXPECT_EQ(t[1000], 0.0f);  // the guard point
}

TEST_F(SampleFileTest, FoundThroughTheSearchPathsByName)
{
    Write("found.wav", wavetest::Generated16(1, 44100, 10, [](uint32_t, uint16_t) { return int16_t{100}; }));
    // The search list is global state shared by every test, so it is emptied again before the test
    // ends.
    SoundfilePaths::SetSearchPaths({dir});
    PXSampleFile sample;
    EXPECT_TRUE(sample.Load("found.wav"));
    EXPECT_EQ(sample.FrameCount(), 10u);
    SoundfilePaths::SetSearchPaths({});
}

TEST_F(SampleFileTest, WhatCannotBeLoadedLeavesNoSampleAndIsRetriedAboutOnceASecond)
{
    PXSampleFile sample;
    // An empty or null name is refused without counting as a failure, so no retry countdown
    // starts.
    EXPECT_FALSE(sample.Load(""));
    EXPECT_FALSE(sample.Load(nullptr));
    EXPECT_FALSE(sample.HasFailed());  // no name is no failure
    for (uint32_t k = 0; k < 1000; ++k) ASSERT_FALSE(sample.RetryDue());

    // A FIFO, a directory and a file of 100 'x' bytes, each named like a sound file, must fail
    // just as a missing file does; Load must not stop and wait on the pipe.
    ASSERT_EQ(::mkfifo(Path("pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.wav"));
    wavetest::WriteBytes(Path("text.wav"), std::vector<uint8_t>(100, 'x'));
    for (const char* name : {"missing.wav", "pipe.wav", "folder.wav", "text.wav"}) {
        EXPECT_FALSE(sample.Load(Path(name).c_str())) << name;
        EXPECT_TRUE(sample.HasFailed()) << name;
        EXPECT_EQ(sample.Table(), nullptr) << name;
        EXPECT_EQ(sample.FrameCount(), 0u) << name;
    }
    // The countdown runs from the last failure: kRetryBlocks - 1 calls give false, the
    // kRetryBlocks-th gives true, and the count then starts over.
    for (uint32_t k = 1; k < PXSampleFile::kRetryBlocks; ++k) ASSERT_FALSE(sample.RetryDue()) << k;
    EXPECT_TRUE(sample.RetryDue());
    EXPECT_FALSE(sample.RetryDue());

    // A data chunk that claims more than the file holds gives the frames that are there.
    wavetest::Spec spec;
    spec.channels = 1;
    spec.data = wavetest::Samples16({1000, 2000, 3000});
    spec.dataSizeField = 1000000;
    EXPECT_TRUE(sample.Load(Write("short.wav", wavetest::Build(spec)).c_str()));
    EXPECT_EQ(sample.FrameCount(), 3u);
    // A successful load ends the retry countdown left by the earlier failures.
    EXPECT_FALSE(sample.RetryDue());
}

}  // namespace
