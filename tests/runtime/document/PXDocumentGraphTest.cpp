// The document's patch edits, its block processing and its clock.
#include <cmath>

#include "DocumentTestSupport.h"
#include "PXContraptionErrors.h"
#include "PXPropertyControllerTable.h"

TEST_F(DocumentTest, MakersAndNewContraptions)
{
    // The test factory has six makers, so index 6 is past the end and yields a null type.
    ASSERT_EQ(doc->GetMakerCount(), 6);
    const char* type = nullptr;
    const char* category = nullptr;
    doc->GetMakerInfo(1, type, category);
    EXPECT_STREQ(type, "SoundIn");
    EXPECT_STREQ(category, "Input / Output");
    doc->GetMakerInfo(6, type, category);
    EXPECT_EQ(type, nullptr);

    // Creating by maker index names contraptions just as creating by type with a null name does.
    PXContraption* first = doc->NewContraption(0);
    PXContraption* second = doc->NewContraption(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetName(), "TestGen_1");
    EXPECT_EQ(second->GetName(), "TestGen_2");
    // The new processor is bound to the document's context.
    EXPECT_EQ(second->GetSignalProcessor()->Context(), doc->GetContext());
    EXPECT_TRUE(doc->IsModified());

    dialogs.saveAnswer = FakeDocumentDialogs::Answer::No;
    ASSERT_TRUE(doc->New());
    // Indexes outside 0 to 5 return null, and an unknown type name throws; none of these failures
    // marks the document modified.
    EXPECT_EQ(doc->NewContraption(-1), nullptr);
    EXPECT_EQ(doc->NewContraption(6), nullptr);
    EXPECT_THROW(doc->NewContraption("Nothing", nullptr), PXUnknownContraptionTypeError);
    EXPECT_FALSE(doc->IsModified());
    // A requested name is used while it is free; once it is taken, the type's next free number is
    // used instead, here Drums_1.
    EXPECT_EQ(doc->NewContraption("Drums", "Drums_9")->GetName(), "Drums_9");
    EXPECT_EQ(doc->NewContraption("Drums", "Drums_9")->GetName(), "Drums_1");
    EXPECT_TRUE(doc->CanNewContraption(0));
    EXPECT_FALSE(doc->CanNewContraption(7));
}

TEST_F(DocumentTest, ConnectReportsWhetherTheConnectionWasMade)
{
    PXContraption* tone = doc->NewContraption("TestGen", nullptr);
    PXContraption* kinds = doc->NewContraption("Kinds", nullptr);
    // Saving first clears the modified flag, so the refused connects can be seen to leave it
    // clear.
    dialogs.saveName = PathOf("c.pxh");
    ASSERT_TRUE(doc->SaveAs());

    // Each outlet and inlet pair is out of range for these two contraptions.
    const std::tuple<int, int> refused[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& [outlet, inlet] : refused) EXPECT_FALSE(doc->Connect(tone, outlet, kinds, inlet));
    EXPECT_FALSE(doc->Connect(nullptr, 0, kinds, 0));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(kinds->GetConnectionCount(), 0);

    EXPECT_TRUE(doc->Connect(tone, 0, kinds, 0));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(kinds->GetConnectionCount(), 1);
    // Saving again clears the flag, so the disconnect can be seen to set it again.
    ASSERT_TRUE(doc->Save());
    EXPECT_TRUE(doc->Disconnect(tone, 0, kinds, 0));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(kinds->GetConnectionCount(), 0);
}

TEST_F(DocumentTest, TempoAndClock)
{
    EXPECT_DOUBLE_EQ(doc->GetTempo(), 120.0);
    doc->SetTempo(120.0);
    // At 120 BPM the clock period is exactly 918.75.
    EXPECT_EQ(doc->GetClockPeriod(), 918.75);
    // NaN, zero and negative tempos become 1; infinity and large values become 999.
    const std::pair<double, double> clamped[] = {{0.0, 1.0}, {-3.0, 1.0}, {NAN, 1.0}, {INFINITY, 999.0}, {1e6, 999.0}};
    for (const auto& [bpm, expected] : clamped) {
        doc->SetTempo(bpm);
        EXPECT_NEAR(doc->GetTempo(), expected, 1e-9) << bpm;
    }
    doc->SetClockPeriod(0.0);
    doc->SetClockPeriod(-1.0);
    doc->SetClockPeriod(NAN);
    EXPECT_NEAR(doc->GetTempo(), 999.0, 1e-9) << "unusable periods are ignored";

    doc->SetClockPosition(96.0);
    EXPECT_EQ(doc->GetClockPosition(), 96.0);
    doc->StartClock();
    EXPECT_TRUE(doc->IsClockRunning());
    doc->StopClock();
    EXPECT_FALSE(doc->IsClockRunning());
}

// One block: the controllers play their points at the song time while the clock runs, then the
// graph runs and the clock advances.
TEST_F(DocumentTest, ProcessBlockPlaysAutomationThenTheGraph)
{
    PXContraption* tone = doc->NewContraption("TestGen", nullptr);
    PXContraption* kinds = doc->NewContraption("Kinds", nullptr);
    PXContraption* sink = doc->NewContraption("Sink", nullptr);
    ASSERT_TRUE(doc->Connect(tone, 0, kinds, 0));
    ASSERT_TRUE(doc->Connect(tone, 0, sink, 0));
    auto& level = Processor<KindsProcessor>(kinds).level;
    PXPropertyController* controller = kinds->GetControllerTable().Controller(2);
    // The point recorded at time 0 holds 6, and the level is then set to 0, so any playback shows
    // as a change.
    level.Set(6.0);
    controller->RecordPoint(0.0);
    level.Set(0.0);
    controller->mode = PXPropertyController::kModePlaying;

    doc->SetTempo(120.0);
    doc->ProcessBlock();
    EXPECT_EQ(level.Get(), 0.0) << "stopped clock: points do not play";
    EXPECT_EQ(doc->GetClockPosition(), 0.0);

    doc->StartClock();
    // After one block with the clock running, the point has played and the position has moved on
    // by DQBlockSize / 918.75, the block size divided by the period at 120 BPM.
    doc->ProcessBlock();
    EXPECT_EQ(level.Get(), 6.0);
    EXPECT_NEAR(doc->GetClockPosition(), DQBlockSize / 918.75, 1e-12);
    EXPECT_EQ(Processor<SinkProcessor>(sink).heard, 0.5f) << "the graph ran";
}

TEST_F(DocumentTest, ClearEmptiesThePatchAndResetsClockAndLayout)
{
    doc->NewContraption("TestGen", nullptr);
    doc->SetTempo(150.0);
    doc->SetClockPosition(480.0);
    doc->StartClock();
    appData.layout.notesVisible = true;
    appData.layout.notes = {"x"};
    dialogs.saveAnswer = FakeDocumentDialogs::Answer::No;
    // After New with the answer No, the patch, the pipes, the clock and the notes are empty again,
    // and the application data is reset once.
    ASSERT_TRUE(doc->New());
    EXPECT_EQ(doc->GetContraptionCount(), 0);
    EXPECT_EQ(doc->GetContext()->AllPipes().size(), 0u);
    EXPECT_DOUBLE_EQ(doc->GetTempo(), 120.0);
    EXPECT_EQ(doc->GetClockPosition(), 0.0);
    EXPECT_FALSE(doc->IsClockRunning());
    EXPECT_FALSE(appData.layout.notesVisible);
    EXPECT_TRUE(appData.layout.notes.empty());
    EXPECT_EQ(appData.resets, 1);
}

TEST_F(DocumentTest, TheSingleDocument)
{
    FakeDocumentDialogs other;
    PXDocument::CreateInstance(&other, nullptr);
    EXPECT_EQ(PXDocument::Instance(), doc) << "later calls do nothing";
    doc->NewContraption("TestGen", nullptr);
    // Deleting the only document leaves Instance null.
    delete doc;
    EXPECT_EQ(PXDocument::Instance(), nullptr);
    PXHost::MarkDocumentModified();  // the handler left with the document
    // Creating the instance again gives an empty document with a new maker factory.
    PXDocument::CreateInstance(&dialogs, &appData);
    doc = PXDocument::Instance();
    EXPECT_EQ(doc->GetContraptionCount(), 0);
    EXPECT_EQ(doc->GetMakerCount(), 6) << "a new factory";
}

// Reading a document rebuilds the evaluation order once, after its connections, however many
// lines repeat one connection; so does a batch of edits such as a paste. The duplicates are kept
// and summed.
TEST_F(DocumentTest, ConnectionsRebuildTheOrderOncePerReadOrBatch)
{
    // Two contraptions, followed by 2000 identical connection lines.
    std::string text = ".pxh 0.6\r\ncontraptions:\r\n"
                       "\tTestGen\tTestGen_1\t{ 0.5, 440, 1 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n"
                       "\tSink\tSink_1\t{  }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n"
                       "connections:\r\n";
    for (int i = 0; i < 2000; ++i) text += "\tTestGen_1\t0\tSink_1\t0\r\n";
    text += "controllers:\r\nend\r\n";
    // Generation counts the rebuilds of the evaluation order; the read may raise it by at most
    // two, not by one per connection line.
    const uint32_t before = doc->GetContext()->Generation();
    ASSERT_TRUE(doc->OpenFile(WriteFile("repeated.pxh", text).c_str()));
    EXPECT_LE(doc->GetContext()->Generation() - before, 2u) << "the clear, then one rebuild";
    PXContraption* sink = Find("Sink_1");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->GetConnectionCount(), 2000);
    EXPECT_TRUE(doc->GetContext()->IsOrdered(Find("TestGen_1")->GetSignalProcessor()));

    PXContraption* tone = doc->NewContraption("TestGen", nullptr);
    const uint32_t batchStart = doc->GetContext()->Generation();
    {
        // While the batch exists, connects do not rebuild the order; leaving the scope rebuilds it
        // exactly once.
        PXDocument::EditBatch batch(*doc);
        for (int i = 0; i < 500; ++i) ASSERT_TRUE(doc->Connect(tone, 0, sink, 0));
        EXPECT_EQ(doc->GetContext()->Generation(), batchStart);
    }
    EXPECT_EQ(doc->GetContext()->Generation(), batchStart + 1);
    // 2000 connections from the file plus 500 from the batch, with every duplicate kept.
    EXPECT_EQ(sink->GetConnectionCount(), 2500);
    EXPECT_TRUE(doc->GetContext()->IsOrdered(tone->GetSignalProcessor()));
}
