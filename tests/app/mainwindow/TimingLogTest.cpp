// The timing report that TESSIVOX_TIMING_LOG asks for: its late buffers and device run-outs count
// from the latest start of audio, as its buffers and worst buffers do, so that a late buffer of an
// earlier run (or of a sound-file preview on the same stream) is not shown as one of this run.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "EngineTestSupport.h"
#include "PXBlockTimingLog.h"

using namespace enginetest;

namespace {

std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

using TimingLogTest = EngineTest;

TEST_F(TimingLogTest, TheTimingReportCountsLateBuffersFromTheLatestStartOfAudio)
{
    const std::string report = dir.path() + "/timing.txt";
    setenv("TESSIVOX_TIMING_LOG", report.c_str(), 1);
    PXBlockTimingLog log(*engine);
    unsetenv("TESSIVOX_TIMING_LOG");
    ASSERT_TRUE(log.IsOn());

    SlowOncePipe* slow = PatchWithSlowPipe();

    // A run with one late buffer.
    ASSERT_TRUE(engine->Start());
    KWWaveStream& stream = engine->WaveStream;
    PlayBuffers(stream, 10);
    slow->slow = true;
    ASSERT_TRUE(Step(stream, 256));
    while (slow->slow.load()) ASSERT_TRUE(Step(stream, 0));
    PlayBuffers(stream, 10);
    log.Write();
    EXPECT_EQ(FirstLine(report), "late buffers 1, device run-outs 1");
    StopEngine();

    // Audio on again, every buffer in time: the report of this run has none.
    ASSERT_TRUE(engine->Start());
    PlayBuffers(stream, 20);
    log.Write();
    EXPECT_EQ(FirstLine(report), "late buffers 0, device run-outs 0");
    EXPECT_EQ(stream.GetUnderrunCount(), 1u) << "the stream still counts over its life";
    StopEngine();
    {
        std::lock_guard graph(doc->GetContext()->GetLock());
        delete slow;
    }
}

}  // namespace
