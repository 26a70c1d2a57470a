/*
 * Tests the pool that lends each input and output channel's signal processor to one contraption at
 * a time. Six makers go in through the factory's type list: SoundIn, SoundOut, aux inputs 2 and 7,
 * and aux outputs 3 and 7. Each test makes contraptions through the factory under the graph's
 * lock, as a document does. The fixture deletes the contraptions still alive before it deletes the
 * pool and factory singletons. The tests follow the lending, the return of the same processor, the
 * buffers the engine reads and the defaults restored when a channel is given back.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "DQDynSigContext.h"
#include "PXAuxIn.h"
#include "PXAuxOut.h"
#include "PXContraptionFactory.h"
#include "PXIOContraptionPool.h"
#include "PXIOContraptions.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"

namespace {

// The makers are static, so the factory can keep their addresses from test to test. The number is
// the aux channel each one lends, as the cases below confirm for 2, 3 and 7.
PXSoundInMaker poolSoundInMaker;
PXSoundOutMaker poolSoundOutMaker;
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
    // TearDown deletes the factory instance, so each test gets a new one holding these six types.
    void SetUp() override { PXContraptionFactory::SetTypeList(RegisterPoolTypes); }
    void TearDown() override
    {
        auto& f = PXContraptionFactory::Instance();
        {
            // Every contraption left alive is deleted under the graph's lock, last first. The loop
            // ends only because each delete takes the contraption off the factory's list. This
            // must run before the pool and the factory are deleted.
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
        // Create returns null while the type's channel is lent, and Make passes that on. The
        // processor joins the graph while the lock is still held.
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
    };
    const Case cases[] = {
        {"SoundIn", true, 0}, {"SoundOut", false, 0}, {"AuxIn2", true, 2},
        {"AuxIn7", true, 7},  {"AuxOut3", false, 3},  {"AuxOut7", false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PXContraptionMaker* maker = PXContraptionFactory::Instance().FindMaker(c.type);
        ASSERT_NE(maker, nullptr);
        EXPECT_TRUE(maker->HasUniqueName());
        EXPECT_STREQ(maker->GetCategory(), "Input / Output");
        EXPECT_TRUE(maker->CanCreate());
        PXContraption* first = Make(c.type);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetName(), c.type);
        // The processor belongs to the pool, not to the contraption, so deleting the contraption
        // leaves the processor to be lent again.
        EXPECT_FALSE(first->OwnsProcessor());
        EXPECT_EQ(c.input ? Pool().IsInputInUse(c.channel) : Pool().IsOutputInUse(c.channel), true);
        EXPECT_FALSE(maker->CanCreate());
        // Calling Create directly, without asking CanCreate first, still refuses a second
        // contraption for a lent channel.
        EXPECT_EQ(maker->Create(nullptr), nullptr) << "a forced create gets nothing";

        DQSignalProcessor* processor = first->GetSignalProcessor();
        Delete(first);
        EXPECT_TRUE(maker->CanCreate());
        // Giving the channel back detaches the processor from the graph. The pointer stays usable
        // after the delete because the pool keeps the processor.
        EXPECT_EQ(processor->Context(), nullptr);
        PXContraption* again = Make(c.type);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetSignalProcessor(), processor) << "the pool lends the same processor again";
    }
    // The remade contraptions still hold their channels. Outputs 0, 3 and 7 give 1 + 8 + 128 =
    // 137; inputs 0, 2 and 7 give 1 + 4 + 128 = 133.
    EXPECT_EQ(Pool().GetUsedOutputChannels(), (1u << 0) | (1u << 3) | (1u << 7));
    EXPECT_EQ(Pool().GetUsedInputChannels(), (1u << 0) | (1u << 2) | (1u << 7));
    // With useADC off the SoundIn stays lent, but channel 0 leaves the input mask: 133 - 1 = 132.
    Pool().GetSoundIn()->useADC.Set(false);
    EXPECT_EQ(Pool().GetUsedInputChannels(), (1u << 2) | (1u << 7)) << "a SoundIn playing a file needs no device";

    for (int bad : {-1, 8}) {
        EXPECT_FALSE(Pool().IsInputInUse(bad));
        EXPECT_FALSE(Pool().IsOutputInUse(bad));
        const DQSignal *l = nullptr, *r = nullptr;
        EXPECT_FALSE(Pool().GetOutputBuffers(bad, l, r));
    }
    // AuxIn 7 is still lent from the loop, so a second acquire gets null. Channel -1 is out of
    // range and also gets null.
    EXPECT_EQ(Pool().AcquireAuxIn(7), nullptr);
    EXPECT_EQ(Pool().AcquireAuxOut(-1), nullptr);
}

TEST_F(IOContraptionPoolTest, InputReachesOutputThroughTheGraph)
{
    PXContraption* in = Make("AuxIn2");
    PXContraption* out = Make("AuxOut3");
    // In use but feeding nothing that is processed: not active, no buffers for the engine.
    EXPECT_TRUE(Pool().IsInputInUse(2));
    // An input is active only when it feeds something in the graph. Until then GetInputBuffers
    // fails and leaves the pointers null.
    EXPECT_FALSE(Pool().IsInputActive(2));
    DQSignal *inL = nullptr, *inR = nullptr;
    EXPECT_FALSE(Pool().GetInputBuffers(2, inL, inR));
    EXPECT_EQ(inL, nullptr);

    // An AuxOut with nothing connected delivers silence.
    const DQSignal *outL = nullptr, *outR = nullptr;
    // While unconnected, both output channels point at the shared DQSilentSignal, before and after
    // a Process.
    ASSERT_TRUE(Pool().GetOutputBuffers(3, outL, outR));
    EXPECT_EQ(outL, &DQSilentSignal);
    graph.Process();
    ASSERT_TRUE(Pool().GetOutputBuffers(3, outL, outR));
    EXPECT_EQ(outL, &DQSilentSignal);
    EXPECT_EQ(outR, &DQSilentSignal);

    {
        std::lock_guard guard(graph.GetLock());
        // Left goes outlet 0 to inlet 0 and right goes 1 to 1. The lock is held because the graph
        // changes.
        graph.Connect(in->GetSignalProcessor(), 0, out->GetSignalProcessor(), 0);
        graph.Connect(in->GetSignalProcessor(), 1, out->GetSignalProcessor(), 1);
    }
    EXPECT_TRUE(Pool().IsInputActive(2));
    // One block as the engine runs it: device input in, the graph, output out.
    ASSERT_TRUE(Pool().GetInputBuffers(2, inL, inR));
    // The test writes the device's part: constant blocks of 0.25 left and -0.5 right. Process
    // carries them through, so output samples 17 and 255 read the same values.
    inL->Fill(0.25f);
    inR->Fill(-0.5f);
    graph.Process();
    ASSERT_TRUE(Pool().GetOutputBuffers(3, outL, outR));
    EXPECT_EQ((*outL)[17], 0.25f);
    EXPECT_EQ((*outR)[255], -0.5f);

    // Deleting the AuxIn and inserting a new one gives the same object, with no connections.
    DQSignalProcessor* processor = in->GetSignalProcessor();
    // Deleting the AuxIn cuts its connections at both ends, so the next AuxIn2 gets the pooled
    // processor with no connections and inactive.
    Delete(in);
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
    // The contraptions wrap objects the pool keeps; the references are read again after the
    // deletes.
    auto& soundIn = static_cast<PXSoundInContraption*>(in)->GetSoundIn();
    auto& soundOut = static_cast<PXSoundOutContraption*>(out)->GetSoundOut();
    EXPECT_EQ(Pool().GetSoundIn(), &soundIn);
    EXPECT_EQ(Pool().GetSoundOut(), &soundOut);
    DQSignal *l = nullptr, *r = nullptr;
    soundIn.GetOutletBuffers(l, r);
    EXPECT_EQ(l, &soundIn.OutletBuffer(0));

    // Each setting that giving the channel back should reset is set to a value other than its
    // default.
    soundIn.useADC.Set(false);
    soundIn.inputFile.Set("/nowhere/x.wav");
    soundIn.loop.Set(true);
    soundIn.active.Set(true);
    soundOut.punchMode.Set(2);
    soundOut.recordDuration.Set(9);
    Delete(in);
    Delete(out);
    // Giving back both main channels clears the pool's pointers and resets the kept objects: ADC
    // on, no file, no loop, inactive, punch mode 0, record duration 300, state NoFile.
    EXPECT_EQ(Pool().GetSoundIn(), nullptr);
    EXPECT_EQ(Pool().GetSoundOut(), nullptr);
    EXPECT_TRUE(soundIn.useADC.Get());
    EXPECT_STREQ(soundIn.inputFile.Get(), "");
    EXPECT_FALSE(soundIn.loop.Get());
    EXPECT_FALSE(soundIn.active.Get());
    EXPECT_EQ(soundOut.punchMode.Get(), 0);
    EXPECT_EQ(soundOut.recordDuration.Get(), 300);
    EXPECT_EQ(soundOut.GetState(), PXSoundOut::NoFile);
}

}  // namespace
