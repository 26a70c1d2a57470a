/*
 * Tests the pool that lends the input and output processors to contraptions. Each sound or aux
 * channel has one processor, which is lent to one contraption at a time and lent again after that
 * contraption is deleted. The six makers are static and registered through SetTypeList in SetUp.
 * The fixture creates and deletes contraptions under the graph's lock, because processors join and
 * leave the graph then, and TearDown deletes whatever contraptions remain before dropping the pool
 * and factory singletons. The tests cover use masks, out-of-range channels, the buffers the engine
 * reads, the reset of the main channels on return, and sound files changing while another thread
 * runs the graph.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "DQDynSigContext.h"
#include "PXAuxIn.h"
#include "PXAuxOut.h"
#include "PXContraptionFactory.h"
#include "PXIOContraptionPool.h"
#include "PXIOContraptions.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"
#include "WaveTestFiles.h"

namespace {

PXSoundInMaker poolSoundInMaker;
PXSoundOutMaker poolSoundOutMaker;
// The argument is the aux channel each maker's contraption takes: inputs 2 and 7, outputs 3 and 7.
PXAuxInMaker poolAuxIn2Maker(2);
PXAuxInMaker poolAuxIn7Maker(7);
PXAuxOutMaker poolAuxOut3Maker(3);
PXAuxOutMaker poolAuxOut7Maker(7);

void RegisterPoolTypes(PXContraptionFactory& f)
{
    for (PXContraptionMaker* m : std::initializer_list<PXContraptionMaker*>{
             &poolSoundInMaker, &poolSoundOutMaker, &poolAuxIn2Maker, &poolAuxIn7Maker, &poolAuxOut3Maker,
             &poolAuxOut7Maker})
        f.RegisterMaker(m);
}

class IOContraptionPoolTest : public ::testing::Test {
protected:
    // Installs RegisterPoolTypes as the factory's registration function, so the six types below
    // can be found by name.
    void SetUp() override { PXContraptionFactory::SetTypeList(RegisterPoolTypes); }
    void TearDown() override
    {
        auto& f = PXContraptionFactory::Instance();
        {
            std::lock_guard guard(graph.GetLock());
            while (f.GetContraptionCount() > 0) delete f.GetContraption(f.GetContraptionCount() - 1);
        }
        PXIOContraptionPool::DeleteInstance();
        PXContraptionFactory::DeleteInstance();
    }
    // As the document does: the maker's Create, then the processor joins the graph.
    PXContraption* Make(const std::string& type)
    {
        std::lock_guard guard(graph.GetLock());
        // No document is passed. The processor is put into the graph only when a contraption comes
        // back, since a second create of a lent channel gives null.
        PXContraption* c = PXContraptionFactory::Instance().Create(type, nullptr);
        if (c) c->GetSignalProcessor()->SetContext(&graph);
        return c;
    }
    void Delete(PXContraption* c)
    {
        std::lock_guard guard(graph.GetLock());
        delete c;
    }
    static PXIOContraptionPool& Pool() { return PXIOContraptionPool::Instance(); }

    DQDynSigContext graph;
};

TEST_F(IOContraptionPoolTest, EachChannelIsLentToOneContraptionAtATime)
{
    struct Case {
        const char* type;
        bool input;
        int channel;
        int help;
    };
    const Case cases[] = {
        {"SoundIn", true, 0, 1000}, {"SoundOut", false, 0, 1001}, {"AuxIn2", true, 2, 1024},
        {"AuxIn7", true, 7, 1024},  {"AuxOut3", false, 3, 1024},  {"AuxOut7", false, 7, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PXContraptionMaker* maker = PXContraptionFactory::Instance().FindMaker(c.type);
        ASSERT_NE(maker, nullptr);
        EXPECT_TRUE(maker->HasUniqueName());
        EXPECT_STREQ(maker->GetCategory(), "Input / Output");
        EXPECT_EQ(maker->GetHelpContext(), c.help);
        EXPECT_TRUE(maker->CanCreate());
        PXContraption* first = Make(c.type);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetName(), c.type);
        EXPECT_FALSE(first->OwnsProcessor());
        // The channel counts as in use from the moment its contraption exists.
        EXPECT_EQ(c.input ? Pool().IsInputInUse(c.channel) : Pool().IsOutputInUse(c.channel), true);
        EXPECT_FALSE(maker->CanCreate());
        // Create itself refuses a lent channel; this does not rest on callers checking CanCreate
        // first.
        EXPECT_EQ(maker->Create(nullptr), nullptr) << "a forced create gets nothing";

        DQSignalProcessor* processor = first->GetSignalProcessor();
        Delete(first);
        EXPECT_TRUE(maker->CanCreate());
        // Deleting the contraption takes its processor out of the graph but leaves the processor
        // alive, since the contraption does not own it.
        EXPECT_EQ(processor->Context(), nullptr);
        PXContraption* again = Make(c.type);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetSignalProcessor(), processor) << "the pool lends the same processor again";
    }
    // Each case leaves its second contraption alive, so output bits 0, 3 and 7 give 0x89 and input
    // bits 0, 2 and 7 give 0x85.
    EXPECT_EQ(Pool().GetUsedOutputChannels(), (1u << 0) | (1u << 3) | (1u << 7));
    EXPECT_EQ(Pool().GetUsedInputChannels(), (1u << 0) | (1u << 2) | (1u << 7));
    Pool().GetSoundIn()->useADC.Set(false);
    EXPECT_EQ(Pool().GetUsedInputChannels(), (1u << 2) | (1u << 7)) << "a SoundIn playing a file needs no device";

    // Channels -1 and 8 lie outside 0..7: they read as unused and have no buffers.
    for (int bad : {-1, 8}) {
        EXPECT_FALSE(Pool().IsInputInUse(bad));
        EXPECT_FALSE(Pool().IsOutputInUse(bad));
        const DQSignal *l = nullptr, *r = nullptr;
        EXPECT_FALSE(Pool().GetOutputBuffers(bad, l, r));
    }
    // AuxIn 7 is still lent from the loop, so acquiring it again gives null, as does the
    // out-of-range aux output -1.
    EXPECT_EQ(Pool().AcquireAuxIn(7), nullptr);
    EXPECT_EQ(Pool().AcquireAuxOut(-1), nullptr);
}

TEST_F(IOContraptionPoolTest, InputReachesOutputThroughTheGraph)
{
    PXContraption* in = Make("AuxIn2");
    PXContraption* out = Make("AuxOut3");
    // In use but feeding nothing that is processed: not active, no buffers for the engine.
    EXPECT_TRUE(Pool().IsInputInUse(2));
    EXPECT_FALSE(Pool().IsInputActive(2));
    DQSignal *inL = nullptr, *inR = nullptr;
    EXPECT_FALSE(Pool().GetInputBuffers(2, inL, inR));
    EXPECT_EQ(inL, nullptr);

    // An AuxOut with nothing connected delivers silence.
    const DQSignal *outL = nullptr, *outR = nullptr;
    ASSERT_TRUE(Pool().GetOutputBuffers(3, outL, outR));
    // An unconnected AuxOut points both channels at the shared silent signal, before and after a
    // Process.
    EXPECT_EQ(outL, &DQSilentSignal);
    graph.Process();
    ASSERT_TRUE(Pool().GetOutputBuffers(3, outL, outR));
    EXPECT_EQ(outL, &DQSilentSignal);
    EXPECT_EQ(outR, &DQSilentSignal);

    {
        std::lock_guard guard(graph.GetLock());
        // Left and right outlets go to the matching inlets, under the lock the graph is processed
        // with.
        graph.Connect(in->GetSignalProcessor(), 0, out->GetSignalProcessor(), 0);
        graph.Connect(in->GetSignalProcessor(), 1, out->GetSignalProcessor(), 1);
    }
    // Once the AuxIn feeds a processed output it becomes active, and the engine gets its buffers.
    EXPECT_TRUE(Pool().IsInputActive(2));
    // One block as the engine runs it: device input in, the graph, output out.
    ASSERT_TRUE(Pool().GetInputBuffers(2, inL, inR));
    // The test writes into the AuxIn's buffers before processing, as the engine would; the
    // constant values come through the graph unchanged.
    inL->Fill(0.25f);
    inR->Fill(-0.5f);
    graph.Process();
    ASSERT_TRUE(Pool().GetOutputBuffers(3, outL, outR));
    EXPECT_EQ((*outL)[17], 0.25f);
    EXPECT_EQ((*outR)[255], -0.5f);

    // Deleting the AuxIn and inserting a new one gives the same object, with no connections.
    DQSignalProcessor* processor = in->GetSignalProcessor();
    Delete(in);
    // Deletion removed the link on both sides: the outlet's targets and the AuxOut inlet's
    // sources.
    EXPECT_TRUE(processor->GetOutlet(0).targets.empty());
    EXPECT_TRUE(out->GetSignalProcessor()->GetInlet(0).sources.empty());
    PXContraption* again = Make("AuxIn2");
    EXPECT_EQ(again->GetSignalProcessor(), processor);
    EXPECT_TRUE(processor->GetOutlet(1).targets.empty());
    EXPECT_FALSE(Pool().IsInputActive(2));
}

TEST_F(IOContraptionPoolTest, GivingBackTheMainChannelsRestoresTheirDefaults)
{
    PXContraption* in = Make("SoundIn");
    PXContraption* out = Make("SoundOut");
    // These casts hold because the maker for each type creates that contraption class, as the pool
    // checks above confirm.
    auto& soundIn = static_cast<PXSoundInContraption*>(in)->GetSoundIn();
    auto& soundOut = static_cast<PXSoundOutContraption*>(out)->GetSoundOut();
    EXPECT_EQ(Pool().GetSoundIn(), &soundIn);
    EXPECT_EQ(Pool().GetSoundOut(), &soundOut);
    DQSignal *l = nullptr, *r = nullptr;
    soundIn.GetOutletBuffers(l, r);
    EXPECT_EQ(l, &soundIn.OutletBuffer(0));

    soundIn.useADC.Set(false);
    soundIn.inputFile.Set("/nowhere/x.wav");
    soundIn.loop.Set(true);
    soundIn.active.Set(true);
    soundOut.punchMode.Set(2);
    soundOut.recordDuration.Set(9);
    Delete(in);
    Delete(out);
    EXPECT_EQ(Pool().GetSoundIn(), nullptr);
    EXPECT_EQ(Pool().GetSoundOut(), nullptr);
    // Returning the processors to the pool restored their defaults, including a 300 record
    // duration and a recorder with no file.
    EXPECT_TRUE(soundIn.useADC.Get());
    EXPECT_STREQ(soundIn.inputFile.Get(), "");
    EXPECT_FALSE(soundIn.loop.Get());
    EXPECT_FALSE(soundIn.active.Get());
    EXPECT_EQ(soundOut.punchMode.Get(), 0);
    EXPECT_EQ(soundOut.recordDuration.Get(), 300);
    EXPECT_EQ(soundOut.GetState(), PXSoundOut::NoFile);
}

// The windows change the sound files while the audio thread plays and records them. The change
// is made under the graph lock, so the audio thread never meets a stream or a recording file half
// replaced (run under ThreadSanitizer and AddressSanitizer to see it).
TEST_F(IOContraptionPoolTest, SoundFilesChangeUnderTheGraphLockWhileAudioRuns)
{
    const TempDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path();
    const std::string inputs[] = {dir + "/a.wav", dir + "/b.wav"};
    const std::string outputs[] = {dir + "/r0.wav", dir + "/r1.wav"};
    // Two stereo 44100 Hz files of 3000 frames: a.wav holds 1000 in every sample and b.wav holds
    // 2000.
    for (int f = 0; f < 2; ++f)
        wavetest::WriteBytes(inputs[f], wavetest::Generated16(2, 44100, 3000, [f](uint32_t, uint16_t) {
                                 return static_cast<int16_t>(1000 * (f + 1));
                             }));

    auto* in = static_cast<PXSoundInContraption*>(Make("SoundIn"));
    auto* out = static_cast<PXSoundOutContraption*>(Make("SoundOut"));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    PXSoundIn& soundIn = in->GetSoundIn();
    PXSoundOut& soundOut = out->GetSoundOut();
    {
        std::lock_guard guard(graph.GetLock());
        graph.Connect(&soundIn, 0, &soundOut, 0);
        graph.Connect(&soundIn, 1, &soundOut, 1);
    }
    soundIn.useADC.Set(false);
    soundIn.loop.Set(true);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // Each pass takes the graph lock, pulls the SoundIn's file data with no device buffer,
    // processes the graph, and counts the block.
    std::thread audio([&] {
        while (!stop.load()) {
            {
                std::lock_guard guard(graph.GetLock());
                float l = 0, r = 0;
                soundIn.ProcessInput(nullptr, 0, 2, l, r);
                graph.Process();
            }
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 150; ++i) {
        // Every fifth change (i = 4, 9, ...) clears the input file; otherwise a.wav and b.wav
        // alternate, and the recordings alternate between r0.wav and r1.wav.
        in->ChangeInputFile(i % 5 == 4 ? "" : inputs[i % 2].c_str());
        soundIn.active.Set(true);
        out->ChangeOutputFile(outputs[i % 2].c_str());
        soundOut.action.Set(PXSoundOut::Record);
        const int seen = blocks.load();
        while (blocks.load() < seen + 2) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    // The files are closed only after the audio thread has joined, which also ends both
    // recordings.
    out->ChangeOutputFile("");
    in->ChangeInputFile(nullptr);
    EXPECT_FALSE(soundIn.fileIsGood.Get());
    EXPECT_EQ(soundOut.GetState(), PXSoundOut::NoFile);

    // Both recordings are whole files holding only what the SoundIn played.
    for (const auto& path : outputs) {
        SCOPED_TRACE(path);
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        ASSERT_TRUE(stats.valid);
        EXPECT_GT(stats.frameCount, 0u);
        const auto bytes = wavetest::ReadBytes(path);
        for (uint32_t k = 0; k < stats.frameCount * 2; ++k) {
            // Each sample is read as little-endian 16-bit. Values one below 1000 and 2000 allow
            // for the trip through float, and 0 stands for blocks with no input file.
            const int v = static_cast<int16_t>(bytes[stats.dataOffset + 2 * k] | (bytes[stats.dataOffset + 2 * k + 1] << 8));
            ASSERT_TRUE(v == 0 || (v >= 999 && v <= 1000) || (v >= 1999 && v <= 2000)) << k << ": " << v;
        }
    }
}

}  // namespace
