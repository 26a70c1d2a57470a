/*
 * Tests the contraption model through the factory that ContraptionTest builds. They cover how
 * instance names are numbered and reserved, how types and contraptions are looked up, and how a
 * contraption writes and reads its tab-separated line. They also cover how presets are stored,
 * recalled and passed through the clipboard, and how an optional window is opened, forwarded to,
 * saved and closed. Every contraption is made with Make, so the fixture's teardown deletes
 * whatever a test leaves alive.
 */
#include <sstream>

#include "ContraptionTestSupport.h"
#include "DQPreset.h"
#include "PXContraptionErrors.h"

namespace {

TEST_F(ContraptionTest, NamesTakeTheLowestFreeNumber)
{
    PXContraption* a = Make("TestGen");
    PXContraption* b = Make("TestGen");
    PXContraption* c = Make("TestGen");
    EXPECT_EQ(a->GetName(), "TestGen_1");
    EXPECT_EQ(b->GetName(), "TestGen_2");
    EXPECT_EQ(c->GetName(), "TestGen_3");
    delete b;
    // Deleting b gives number 2 back, and a new name takes the lowest free number rather than the
    // next after the highest.
    EXPECT_EQ(Make("TestGen")->GetName(), "TestGen_2");
    EXPECT_EQ(Make("Drums")->GetName(), "Drums_1") << "each type counts on its own";
}

TEST_F(ContraptionTest, RequestedNames)
{
    struct Case {
        const char* requested;
        const char* expected;
    };
    // With number 1 held, the cases run in order and each kept or assigned number stays taken for
    // the rows after it. That is why the second "TestGen_7" falls back to 2, and why the empty
    // request gets 9 once 7 and 8 are held.
    Make("TestGen");  // TestGen_1 is taken
    const Case cases[] = {
        {"TestGen_7", "TestGen_7"},      // free: kept
        {"TestGen_7", "TestGen_2"},      // now taken: lowest free
        {"TestGen_1", "TestGen_3"},      // taken
        {"TestGen_0", "TestGen_4"},      // out of range
        {"TestGen_2000", "TestGen_5"},   // out of range
        {"TestGen_x", "TestGen_6"},      // no number
        {"Drums", "TestGen_8"},          // no number
        {"Drums_40", "Drums_40"},        // another type's pattern, number free among TestGens
        {"", "TestGen_9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Make("TestGen", c.requested)->GetName(), c.expected) << c.requested;
}

TEST_F(ContraptionTest, NamesNeverRepeat)
{
    // The clash check looks at the names of live contraptions of every type, not only at the
    // TestGen numberer.
    Make("Drums", "TestGen_1");  // a Drums bearing a TestGen name (from a document)
    EXPECT_EQ(Make("TestGen")->GetName(), "TestGen_2") << "the name a live contraption bears is skipped";
    EXPECT_EQ(Make("TestGen")->GetName(), "TestGen_3");
    Make("Drums", "TestGen_5");
    EXPECT_EQ(Make("TestGen", "TestGen_5")->GetName(), "TestGen_4")
        << "a requested name that a live contraption bears is renumbered";

    PXContraption* in = Make("SoundIn");
    EXPECT_EQ(in->GetName(), "SoundIn");
    // SoundIn's maker was built with the unique-name flag: the first one bears the bare type name,
    // and a second cannot bear it again.
    EXPECT_NE(Make("SoundIn")->GetName(), "SoundIn");
    EXPECT_EQ(Make("SoundIn", "MyInput")->GetName(), "MyInput");
}

TEST_F(ContraptionTest, UniqueNameTypesReleaseNothing)
{
    PXContraption* in = Make("SoundIn");
    delete in;
    // The unique-name type never reserved number 1 in its numberer. The bare name becomes
    // available again once its only bearer is deleted.
    EXPECT_TRUE(SoundInMaker.Numberer().IsFree(1));
    EXPECT_EQ(Make("SoundIn")->GetName(), "SoundIn");
}

TEST_F(ContraptionTest, ExhaustedNumbersRefuseTheContraption)
{
    std::vector<int> taken;
    // Numbers run from 1 to 1024, so reserving all of them leaves Create nothing to hand out.
    for (int n = 1; n <= 1024; ++n) TestGenMaker.Numberer().Reserve(n);
    EXPECT_THROW(Make("TestGen"), PXInstanceNamesExhaustedError);
    // A refused creation throws before the contraption joins the factory's list.
    EXPECT_EQ(PXContraptionFactory::Instance().GetContraptionCount(), 0) << "nothing registered";
    for (int n = 1; n <= 1024; ++n) TestGenMaker.Numberer().Release(n);
    EXPECT_EQ(Make("TestGen")->GetName(), "TestGen_1");
}

TEST_F(ContraptionTest, FactoryLookups)
{
    auto& f = PXContraptionFactory::Instance();
    EXPECT_EQ(f.GetMakerCount(), 4);
    // A maker's index is its position in registration order, as RegisterTestTypes gives it.
    for (int i = 0; i < f.GetMakerCount(); ++i) EXPECT_EQ(f.GetMaker(i)->GetIndex(), i);
    try {
        f.Create("NoSuchType", nullptr);
        FAIL() << "no exception";
    } catch (const PXUnknownContraptionTypeError& e) {
        EXPECT_EQ(e.typeName, "NoSuchType");
    }
    EXPECT_EQ(f.GetContraptionCount(), 0);
    // An index past the registered makers yields nullptr, whereas an unknown type name throws.
    EXPECT_EQ(f.CreateByIndex(9, nullptr), nullptr);

    PXContraption* a = Make("TestGen");
    PXContraption* b = Make("Drums");
    PXContraption* c = Make("TestGen");
    EXPECT_EQ(f.FindByName("Drums_1"), b);
    EXPECT_EQ(f.FindByName("Nobody"), nullptr);
    // Deleting a contraption removes it from the factory, so name lookup and the list both forget
    // it.
    delete b;
    EXPECT_EQ(f.FindByName("Drums_1"), nullptr);
    ASSERT_EQ(f.GetContraptionCount(), 2);
    // The survivors keep their creation order after the middle entry is removed.
    EXPECT_EQ(f.GetContraption(0), a);
    EXPECT_EQ(f.GetContraption(1), c);
}

TEST_F(ContraptionTest, IncomingConnections)
{
    PXContraption* src1 = Make("TestGen");
    PXContraption* src2 = Make("Drums");
    PXContraption* kinds = Make("Kinds");
    // Each Connect is recorded on the destination contraption, in call order, as a source, source
    // outlet and inlet triple.
    graph.Connect(src1->GetSignalProcessor(), 0, kinds->GetSignalProcessor(), 0);
    graph.Connect(src2->GetSignalProcessor(), 0, kinds->GetSignalProcessor(), 0);
    ASSERT_EQ(kinds->GetConnectionCount(), 2);
    EXPECT_EQ(kinds->GetConnection(1).source, src2);
    EXPECT_EQ(kinds->GetConnection(1).inlet, 0);
    EXPECT_EQ(kinds->GetConnection(0).sourceOutlet, 0);
    EXPECT_EQ(kinds->GetInletCount(), 1);
    EXPECT_EQ(src1->GetOutletCount(), 1);
}

TEST_F(ContraptionTest, ContraptionLineText)
{
    PXContraption* c = Make("TestGen");
    c->SetPosition(40, 60);
    std::ostringstream out;
    c->Write(out);
    std::string presets = "{ {  }";
    for (int i = 1; i < 20; ++i) presets += ", {  }";
    presets += " }";
    // The expected line holds the type, the name, the current values (volume, frequency,
    // waveform), and twenty empty preset groups with no tab after them. Then come an empty group
    // and the window state, whose first two fields are the position set above.
    EXPECT_EQ(out.str(), "TestGen\tTestGen_1\t{ 0.5, 440, 1 }\t" + presets + "{ }{ 40 60 F Z Z -1 -1 Z Z Z Z  }\t");
}

TEST_F(ContraptionTest, ContraptionLineReadsBack)
{
    PXContraption* c = Make("TestGen");
    auto& p = Processor<ToneProcessor>(c);
    p.frequency.Set(1000.0);
    c->StorePreset(3);
    p.volume.Set(0.25);
    c->SetPosition(-5, 17);
    std::ostringstream out;
    c->Write(out);

    std::istringstream in(out.str());
    PXContraption* d = PXContraptionFactory::Instance().ReadContraption(in, &graph);
    ASSERT_NE(d, nullptr);
    // Reading asks for "TestGen_1", which the live original already bears, so the lowest free
    // number is given instead.
    EXPECT_EQ(d->GetName(), "TestGen_2") << "the name read is taken";
    auto& q = Processor<ToneProcessor>(d);
    EXPECT_EQ(q.volume.Get(), 0.25);
    EXPECT_EQ(q.frequency.Get(), 1000.0);
    EXPECT_TRUE(d->IsPresetStored(3));
    EXPECT_FALSE(d->IsPresetStored(2));
    // A read contraption has no current preset, even though its values match none stored.
    EXPECT_EQ(d->GetCurrentPreset(), -1);
    int x = 0, y = 0;
    d->GetPosition(x, y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 17);
    // ReadContraption puts the new processor in the graph passed to it, with no Make involved.
    EXPECT_EQ(d->GetSignalProcessor()->Context(), &graph);
    EXPECT_EQ(in.get(), '\t') << "the trailing tab is left in the stream";

    // A preset group "{ }" leaves the presets as they are.
    std::istringstream keep("{ 1, 2, 3 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t");
    d->Read(keep);
    EXPECT_TRUE(d->IsPresetStored(3));
    // The first value in the group is the volume, so reading "{ 1, 2, 3 }" sets it to 1 while
    // preset 3 stays stored.
    EXPECT_EQ(q.volume.Get(), 1.0);
}

TEST_F(ContraptionTest, PresetsStoreRecallAndCurrent)
{
    PXContraption* c = Make("TestGen");
    auto& p = Processor<ToneProcessor>(c);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    c->StorePreset(3);
    // Storing a slot makes it current. Any edit clears that, which is what lets the recall below
    // take effect.
    EXPECT_EQ(c->GetCurrentPreset(), 3);
    c->PropertyEdited();
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    p.volume.Set(0.9);
    c->RecallPreset(3);
    // Preset 3 was stored while the volume held its default of 0.5, so recalling it undoes the
    // 0.9. The processor counts one change.
    EXPECT_EQ(p.volume.Get(), 0.5);
    EXPECT_EQ(p.changes, 1);
    c->RecallPreset(3);
    EXPECT_EQ(p.changes, 1) << "recalling the current preset again does nothing";
    c->ClearPreset(3);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_FALSE(c->IsPresetStored(3));
    // Slots run from 0 to 19, matching the twenty groups in the line text. Both -1 and 20 are
    // ignored by every preset call.
    for (int bad : {-1, 20}) {
        c->StorePreset(bad);
        c->RecallPreset(bad);
        c->ClearPreset(bad);
        EXPECT_FALSE(c->IsPresetStored(bad));
    }
    // The document-modified handler set in SetUp has been called at least once by the preset
    // changes above.
    EXPECT_GT(modified, 0);
}

TEST_F(ContraptionTest, PresetClipboard)
{
    PXContraption* a = Make("TestGen");
    PXContraption* b = Make("TestGen");
    PXContraption* drums = Make("Drums");
    Processor<ToneProcessor>(a).waveform.Set(2);
    a->StorePreset(0);
    a->CopyPreset(0);
    // Copying puts "preset: " on the clipboard, then the type name, a blank, and the preset's
    // values in line order.
    EXPECT_EQ(clipboard.text, "preset: TestGen { 0.5, 440, 2 }");
    EXPECT_TRUE(b->CanPastePreset());
    // A preset is only pasted onto the type named in the clipboard text. A Drums does not accept a
    // TestGen preset.
    EXPECT_FALSE(drums->CanPastePreset());
    b->PastePreset(5);
    ASSERT_TRUE(b->IsPresetStored(5));
    b->RecallPreset(5);
    EXPECT_EQ(Processor<ToneProcessor>(b).waveform.Get(), 2);
    drums->PastePreset(5);
    EXPECT_FALSE(drums->IsPresetStored(5));

    struct Case {
        const char* text;
        bool pastes;
    };
    const Case cases[] = {
        {"preset: TestGen { 1, 440, 1 }", true},
        {"preset:_TestGen { 1, 440, 1 }", true},   // the character after "preset:" is not examined
        {"preset: TestGenX { 1, 440, 1 }", false}, // another type whose name begins like ours
        {"preset: Test", false},
        {"presets TestGen { 1 }", false},
        {"", false},
    };
    for (const Case& c : cases) {
        clipboard.text = c.text;
        EXPECT_EQ(b->CanPastePreset(), c.pastes) << c.text;
    }
    // An empty optional means the clipboard holds no text, which is refused just as an empty
    // string is.
    clipboard.text.reset();
    EXPECT_FALSE(b->CanPastePreset());

    // A tab after the type name ends it as a blank does; the preset text follows it.
    for (const char* text : {"preset: TestGen\t{ 0.25, 440, 3 }", "preset: TestGen { 0.25, 440, 3 }"}) {
        b->ClearPreset(7);
        clipboard.text = text;
        ASSERT_TRUE(b->CanPastePreset()) << text;
        b->PastePreset(7);
        ASSERT_TRUE(b->IsPresetStored(7)) << text;
        b->RecallPreset(7);
        EXPECT_EQ(Processor<ToneProcessor>(b).volume.Get(), 0.25) << text;
        EXPECT_EQ(Processor<ToneProcessor>(b).waveform.Get(), 3) << text;
        // The edit clears the current preset, and the waveform reset ensures the next recall must
        // set 3 itself.
        b->PropertyEdited();
        Processor<ToneProcessor>(b).waveform.Set(0);
    }

    a->CutPreset(0);
    EXPECT_FALSE(a->IsPresetStored(0));
    // Cutting clears the slot, and because it was current, the current preset becomes -1.
    EXPECT_EQ(a->GetCurrentPreset(), -1);
}

TEST_F(ContraptionTest, WindowStateAndForwarding)
{
    PXContraption* plain = Make("TestGen");
    EXPECT_FALSE(plain->HasForm());
    // TestGen's maker is formless, so it has no window to show.
    plain->ShowForm();  // a type without a window: nothing
    EXPECT_EQ(plain->GetFormState().form, nullptr);

    PXContraption* c = Make("Kinds");
    EXPECT_TRUE(c->HasForm());
    // Nothing reaches a window that is not open: the changed list checked below holds only the
    // later call.
    c->PropertyChanged(1, false);  // no window: nothing
    c->ShowForm();
    auto* w = static_cast<FakeWindow*>(c->GetFormState().form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption, "Kinds_1");
    // The first ShowForm creates the window, hands it the contraption's name as caption, and
    // raises it once.
    EXPECT_EQ(w->raised, 1);
    c->ShowForm();
    // A second ShowForm reuses the open window instead of creating another.
    EXPECT_EQ(FakeWindow::created, 1);
    c->PropertyChanged(2, false);
    c->RequestRefresh(true);
    EXPECT_EQ(w->changed, (std::vector<std::pair<int, bool>>{{2, false}}));
    EXPECT_EQ(w->refreshes, std::vector<bool>{true});

    std::ostringstream out;
    c->GetFormState().Write(out);
    // Writing an open window's state first asks the window for its place, which FakeWindow reports
    // as 120 and 30. The stored flag is T because the window is open.
    EXPECT_EQ(out.str(), "{ 0 0 T Z Z 120 30 Z Z Z Z  }") << "an open window stores its place first";

    const int before = modified;
    c->GetFormState().CloseForm();
    EXPECT_EQ(FakeWindow::destroyed, 1);
    EXPECT_EQ(c->GetFormState().form, nullptr);
    // Closing the window counts as a change to the document.
    EXPECT_GT(modified, before);

    std::istringstream in("{ 7 8 T Z Z 1 2 Z Z Z Z  }");
    c->GetFormState().Read(in);
    EXPECT_EQ(FakeWindow::created, 2) << "a window saved open reopens";
    EXPECT_EQ(c->GetFormState().x, 7);
    // The first field is read as x and the sixth as top, the field order Write produced above.
    EXPECT_EQ(c->GetFormState().top, 1);
    delete c;
    EXPECT_EQ(FakeWindow::destroyed, 2) << "deleting the contraption closes its window";
}

}  // namespace
