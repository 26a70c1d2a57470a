// The sample-playing types as the audio thread plays them: a big sample chosen and a missing one
// kept missing while they play, with the sample loader's thread doing every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AllocationCount.h"
#include "ClockedRender.h"
#include "ContraptionContract.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXDrums.h"
#include "PXLoopPlayer.h"
#include "PXOfflineExport.h"
#include "PXSampleSlot.h"
#include "PXSampleFile.h"
#include "PXSampleLoader.h"
#include "PXVaziraDezavu.h"
#include "TempDir.h"
#include "TestProcessors.h"
#include "WaveTestFiles.h"

namespace {

constexpr uint32_t kRate = 44100;

// A mono 16-bit file of `frames` frames whose first second is a loud 441 Hz tone and the rest
// silence, which the file system keeps as a hole: any size is quick to write.
void WriteToneFile(const std::string& path, uint64_t frames)
{
    wavetest::Spec spec;
    spec.channels = 1;
    const uint32_t tone = static_cast<uint32_t>(std::min<uint64_t>(frames, kRate));
    std::vector<int16_t> samples(tone);
    for (uint32_t n = 0; n < tone; ++n) samples[n] = static_cast<int16_t>(20000.0 * std::sin(0.0628318530718 * n));
    spec.data = wavetest::Samples16(samples);
    spec.dataSizeField = static_cast<int64_t>(frames * 2);
    const std::vector<uint8_t> bytes = wavetest::Build(spec);
    wavetest::WriteBytes(path, bytes);
    std::filesystem::resize_file(path, 44 + frames * 2);
}

// The file appears whole at once (written beside, then renamed), as the loader may look at any time.
void AppearAt(const std::string& path, uint64_t frames)
{
    const std::string beside = path + ".part";
    WriteToneFile(beside, frames);
    std::filesystem::rename(beside, path);
}

// Runs `blocks` on a thread of their own, as the engine's audio thread runs them.
void OnAudioThread(const std::function<void()>& blocks)
{
    std::thread audio([&] {
        DQFlushToZeroGuard flushToZero;
        blocks();
    });
    audio.join();
}

// Drums, LoopPlayer and VaziraDezavu in one graph played in real time (nothing waits for a load),
// with the song clock running.
class PlayingSamplers : public testing::Test {
protected:
    PlayingSamplers()
    {
        for (DQSignalProcessor* p : {static_cast<DQSignalProcessor*>(drums), static_cast<DQSignalProcessor*>(loop),
                                     static_cast<DQSignalProcessor*>(grains)}) {
            p->SetContext(&graph);
            auto* sink = new SinkProcessor(&graph, p->OutletCount());
            for (int j = 0; j < p->OutletCount(); ++j) graph.Connect(p, j, sink, j);
            sinks.push_back(sink);
        }
        graph.samplesPerTick = DQSampleRate / 48.0;  // 120 beats per minute
        graph.running = true;
        drums->Volume.Set(1.0);
        for (int n : {0, 1}) {
            drums->VoiceVolume[n].Set(1.0);
            drums->Gates[n].Set(-1);
        }
        loop->Stretch.Set(false);
        WriteToneFile(beat, 4410);
        drums->File[0].Set(beat.c_str());
        Play(1);
        PXSampleLoader::Instance().WaitUntilIdle();
    }
    ~PlayingSamplers() override { PXSampleLoader::Instance().Hold(false); }

    // The three types' files: Drums' voice 1, the LoopPlayer's, the VaziraDezavu's.
    void Choose(const std::string& path)
    {
        drums->File[1].Set(path.c_str());
        loop->File.Set(path.c_str());
        grains->File.Set(path.c_str());
    }

    // What `blocks` blocks gave out, block by block, on the audio thread.
    struct Played {
        long allocations = 0;
        double drums = 0.0, loop = 0.0, grains = 0.0;  // peaks
        void Add(const SinkProcessor* s, double& peak)
        {
            for (const DQSignal& block : s->last)
                for (uint32_t i = 0; i < DQBlockSize; ++i) peak = std::max(peak, std::fabs(double{block[i]}));
        }
    };
    Played Play(int blocks)
    {
        Played played;
        OnAudioThread([&] {
            const ThreadAllocations allocations;
            for (int b = 0; b < blocks; ++b) {
                graph.Process();
                graph.clockPosition = graph.clockPosition + DQBlockSize / graph.samplesPerTick;
                played.Add(sinks[0], played.drums);
                played.Add(sinks[1], played.loop);
                played.Add(sinks[2], played.grains);
            }
            played.allocations = allocations.Count();
        });
        return played;
    }

    TempDir folder;
    const std::string beat = folder.path() + "/beat.wav";
    DQDynSigContext graph;  // deletes the processors and sinks
    PXDrums* drums = new PXDrums;
    PXLoopPlayer* loop = new PXLoopPlayer;
    PXVaziraDezavu* grains = new PXVaziraDezavu;
    std::vector<SinkProcessor*> sinks;
};

// The audio thread asks for a 200 MB file and plays on, never waiting for the read (the loader is
// held back while it plays: a block that waited would never end); the sample arrives at a block
// boundary, the old one is given back, and no block allocates.
TEST_F(PlayingSamplers, PlayOnWhileA200MegabyteSampleIsLoadedAndTakeItAtABlockBoundary)
{
    ASSERT_GT(Play(200).drums, 0.3) << "voice 0 plays the beat";

    const std::string big = folder.path() + "/big.wav";
    constexpr uint64_t kBigFrames = 100'000'000;  // 200 MB of sound data
    WriteToneFile(big, kBigFrames);
    PXSampleLoader::Instance().Hold(true);
    Choose(big);
    const Played waiting = Play(400);
    EXPECT_EQ(waiting.allocations, 0);
    EXPECT_GT(waiting.drums, 0.3) << "the other voice plays on";
    EXPECT_EQ(waiting.loop, 0.0);
    EXPECT_EQ(waiting.grains, 0.0);
    EXPECT_EQ(drums->GetVoice(1).end, 0u) << "silent until the sample has arrived";
    EXPECT_EQ(loop->GetSample().FrameCount(), 0u);

    PXSampleLoader::Instance().Hold(false);
    PXSampleLoader::Instance().WaitUntilIdle();
    const Played loaded = Play(400);
    EXPECT_EQ(loaded.allocations, 0);
    EXPECT_EQ(drums->GetVoice(1).end, kBigFrames);
    EXPECT_EQ(loop->GetSample().FrameCount(), kBigFrames);
    EXPECT_EQ(grains->GetSample().FrameCount(), static_cast<uint32_t>(PXVaziraDezavu::kMaxFileSeconds * kRate));
    EXPECT_GT(loaded.loop, 0.3);
    EXPECT_GT(loaded.grains, 0.1);
}

// A missing file is looked for by the loader's thread alone while the types play: the blocks
// allocate nothing and never ask for the file again, the voices stay silent, and the file is played
// from the block after the loader found it.
TEST_F(PlayingSamplers, AMissingFileIsLookedForOffTheAudioThreadAndPlayedOnceItAppears)
{
    PXSampleLoader& loader = PXSampleLoader::Instance();
    const std::string later = folder.path() + "/later.wav";
    Choose(later);
    Play(1);
    loader.WaitUntilIdle();
    const uint64_t served = loader.RequestsServed();
    for (int second = 0; second < 3; ++second) {
        const Played missing = Play(static_cast<int>(PXSampleFile::kRetryBlocks));
        loader.LookForMissingFiles();
        EXPECT_EQ(missing.allocations, 0) << second;
        EXPECT_GT(missing.drums, 0.3) << "the other voice plays on";
        EXPECT_EQ(missing.loop, 0.0);
        EXPECT_EQ(missing.grains, 0.0);
    }
    loader.WaitUntilIdle();
    EXPECT_EQ(loader.RequestsServed(), served) << "no block asked for the file again";

    AppearAt(later, 2 * kRate);
    loader.LookForMissingFiles();
    const Played found = Play(400);
    EXPECT_EQ(found.allocations, 0);
    EXPECT_EQ(loop->GetSample().FrameCount(), 2 * kRate);
    EXPECT_EQ(grains->GetSample().FrameCount(), 2 * kRate);
    EXPECT_EQ(drums->GetVoice(1).end, 2 * kRate);
    EXPECT_GT(found.loop, 0.3);
    EXPECT_GT(found.grains, 0.1);
    EXPECT_EQ(loader.RequestsServed(), served);
}

// Nobody asks: the loader's own timed wait finds the file (about a second after it appeared), and
// the voices play it.
TEST_F(PlayingSamplers, AFileThatAppearsIsFoundByTheLoaderOnItsOwn)
{
    const std::string later = folder.path() + "/later.wav";
    Choose(later);
    Play(1);
    PXSampleLoader::Instance().WaitUntilIdle();
    EXPECT_EQ(Play(8).loop, 0.0);
    AppearAt(later, kRate);
    // Bounded far above the watch interval, so a machine however busy still passes.
    const auto giveUp = std::chrono::steady_clock::now() + 30 * PXSampleLoader::kWatchInterval;
    while (loop->GetSample().FrameCount() == 0 && std::chrono::steady_clock::now() < giveUp) {
        Play(8);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Played found = Play(400);
    EXPECT_EQ(loop->GetSample().FrameCount(), kRate);
    EXPECT_EQ(grains->GetSample().FrameCount(), kRate);
    EXPECT_EQ(drums->GetVoice(1).end, kRate);
    EXPECT_GT(found.loop, 0.3);
}

// A processor deleted while its load runs, or is still waiting to run, leaves the loader nothing
// to write into (AddressSanitizer watches the freed voices); names replaced in a row give the
// newest.
TEST_F(PlayingSamplers, OnlyTheNewestNameIsLoadedAndADeletedPlayerIsNeverWrittenInto)
{
    WriteToneFile(folder.path() + "/a.wav", 1000);
    WriteToneFile(folder.path() + "/b.wav", 2000);
    WriteToneFile(folder.path() + "/c.wav", 3000);
    PXSampleLoader::Instance().Hold(true);
    for (const char* name : {"/a.wav", "/b.wav", "/c.wav"}) {
        Choose(folder.path() + name);
        Play(1);
    }
    PXSampleLoader::Instance().Hold(false);
    PXSampleLoader::Instance().WaitUntilIdle();
    Play(1);
    EXPECT_EQ(loop->GetSample().FrameCount(), 3000u);
    EXPECT_EQ(grains->GetSample().FrameCount(), 3000u);
    EXPECT_EQ(drums->GetVoice(1).end, 3000u);

    const std::string big = folder.path() + "/big.wav";
    WriteToneFile(big, 20'000'000);
    for (bool held : {true, false}) {
        PXSampleLoader::Instance().Hold(held);
        auto* doomed = new PXLoopPlayer;
        OnAudioThread([doomed] { doomed->Process(); });
        doomed->File.Set(big.c_str());
        OnAudioThread([doomed] { doomed->Process(); });
        delete doomed;  // while its read waits, or runs
        PXSampleLoader::Instance().Hold(false);
        PXSampleLoader::Instance().WaitUntilIdle();
    }
    EXPECT_EQ(Play(4).allocations, 0);
}

// The size limit: a file with more sound data to read than a sample may take is refused, exactly
// as an unreadable file is (silent, failed, looked for again about once a second).

TEST(SampleSizeLimit, AFileAboveTheLimitIsRefusedAsAnUnreadableFileIs)
{
    TempDir folder;
    const std::string huge = folder.path() + "/huge.wav";
    WriteToneFile(huge, PXSampleFile::kMaxSoundBytes / 2 + 1);  // one 16-bit frame too many
    const std::string text = folder.path() + "/text.wav";
    wavetest::WriteBytes(text, std::vector<uint8_t>(1000, 'x'));
    const std::string fine = folder.path() + "/fine.wav";
    WriteToneFile(fine, kRate);

    for (const std::string& path : {huge, text}) {
        SCOPED_TRACE(path);
        PXSampleFile sample;
        EXPECT_FALSE(sample.Load(path.c_str()));
        EXPECT_TRUE(sample.HasFailed());
        EXPECT_EQ(sample.Table(), nullptr);

        ClockedRender<PXLoopPlayer> loop;
        loop.processor->File.Set(path.c_str());
        loop.Start();
        for (float v : loop.Render(8 * DQBlockSize)) ASSERT_EQ(v, 0.0f);
        EXPECT_TRUE(loop.processor->GetSample().HasFailed());

        // The granular sampler reads only a file's first 15.5 s: the limit counts what is read.
        ClockedRender<PXVaziraDezavu> grains;
        grains.processor->File.Set(path.c_str());
        const std::vector<float> granulated = grains.Render(64 * DQBlockSize);
        if (path == huge) {
            EXPECT_EQ(grains.processor->GetSample().FrameCount(),
                      static_cast<uint32_t>(PXVaziraDezavu::kMaxFileSeconds * kRate));
            EXPECT_GT(Peak(granulated), 0.1);
        } else {
            EXPECT_TRUE(grains.processor->GetSample().HasFailed());
            EXPECT_EQ(Peak(granulated), 0.0);
        }

        ClockedRender<PXDrums> drums;
        drums.processor->Volume.Set(1.0);
        drums.processor->VoiceVolume[0].Set(1.0);
        drums.processor->Gates[0].Set(-1);
        drums.processor->File[0].Set(path.c_str());
        drums.Start();
        for (float v : drums.Render(8 * DQBlockSize)) ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(drums.processor->GetVoice(0).end, 0u);

        // Read again after a second of blocks (offline), as an unreadable file is; the file now fits.
        std::filesystem::copy_file(fine, path, std::filesystem::copy_options::overwrite_existing);
        loop.Render(PXSampleFile::kRetryBlocks * DQBlockSize);
        EXPECT_EQ(loop.processor->GetSample().FrameCount(), kRate);
    }
}

// The offline export waits for the files its blocks ask for: a file chosen just before the export
// sounds from its first block, as if it had been read inside that block; afterwards the thread no
// longer waits.
TEST(SampleExport, TheExportPlaysAFileFromTheBlockThatAsksForIt)
{
    ContractDocument contract{PXRegisterContraptionTypes};
    PXDocument& doc = *PXDocument::Instance();
    PXContraption* loop = doc.NewContraption("LoopPlayer", nullptr);
    PXContraption* out = doc.NewContraption("SoundOut", nullptr);
    ASSERT_TRUE(loop && out);
    ASSERT_TRUE(doc.Connect(loop, 0, out, 0));
    const std::string path = (std::filesystem::current_path() / "tone.wav").string();
    WriteToneFile(path, kRate);
    auto& player = *static_cast<PXLoopPlayer*>(loop->GetSignalProcessor());
    player.Stretch.Set(false);
    std::vector<int16_t> frames(2 * DQBlockSize);
    for (int k = 0; k < 8; ++k) {
        player.File.Set(k % 2 == 0 ? path.c_str() : "");
        RenderExportFrames(doc, frames.data(), DQBlockSize);
        int16_t peak = 0;
        for (size_t i = 0; i < frames.size(); i += 2) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(frames[i])));
        if (k % 2 == 0)
            EXPECT_GT(peak, 10000) << k;
        else
            EXPECT_EQ(peak, 0) << k;
    }
    EXPECT_FALSE(PXWaitForSampleLoads::IsWaiting());
}

}  // namespace
