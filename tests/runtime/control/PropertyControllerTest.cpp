/*
 * Tests the controller table of a "Kinds" contraption, which gives each property index a
 * controller of the matching kind or none. The tests cover how 14-bit MIDI values (0 to 16383)
 * reach the property through limits, smoothing and rounding, and how automation points play. They
 * also cover how the preset controller recalls stored presets and how the table's text is written
 * and read. Controllers are made on demand by Controller(index), and every change reaches the
 * property only when a block runs UpdateAll. Each test starts from a fresh contraption built in
 * SetUp.
 */
#include <cmath>
#include <sstream>

#include "ContraptionTestSupport.h"
#include "KWMillisecondClock.h"
#include "PXMidiControlServer.h"
#include "PXPropertyControllerTable.h"

namespace {

class ControllerTest : public ContraptionTest {
protected:
    // The base SetUp runs first. After it, every test has the Kinds contraption, its processor and
    // its controller table at hand.
    void SetUp() override
    {
        ContraptionTest::SetUp();
        c = Make("Kinds");
        p = &Processor<KindsProcessor>(c);
        table = &c->GetControllerTable();
    }
    template <class T>
    T* Get(int index)
    {
        // The dynamic_cast gives null both when no controller exists and when it is of another
        // kind, so one call checks kind and presence together.
        return dynamic_cast<T*>(table->Controller(index));
    }
    // One block of the document's controller update.
    void Block(double time = 0.0, uint8_t transport = 0) { table->UpdateAll(time, transport); }

    // All three pointers are set in SetUp and point into the contraption made there.
    PXContraption* c = nullptr;
    KindsProcessor* p = nullptr;
    PXPropertyControllerTable* table = nullptr;
};

TEST_F(ControllerTest, TableMakesTheRightKindOrNone)
{
    // Nothing exists before the first Controller call, and the calls below create controllers, so
    // HasAny turns true at the end.
    EXPECT_FALSE(table->HasAny());
    EXPECT_NE(Get<PXBoolPropertyController>(0), nullptr);
    EXPECT_NE(Get<PXIntegerPropertyController>(1), nullptr);
    EXPECT_NE(Get<PXDoublePropertyController>(2), nullptr);
    EXPECT_NE(Get<PXRangePropertyController>(3), nullptr);
    // Text and fixed properties get no controller. Index 6 lies past the last property and -1
    // before the first, so both give null as well.
    EXPECT_EQ(table->Controller(4), nullptr) << "text property";
    EXPECT_EQ(table->Controller(5), nullptr) << "fixed property";
    EXPECT_EQ(table->Controller(6), nullptr);
    EXPECT_EQ(table->Controller(-1), nullptr);
    // A second call returns the controller already made, not a new one.
    EXPECT_EQ(table->Controller(2), table->Controller(2));
    EXPECT_TRUE(table->HasAny());

    // The limits come from the property's own range, 0 to 10. Mode 0, row height 30 and row index
    // -1 are the defaults.
    auto* level = Get<PXDoublePropertyController>(2);
    EXPECT_EQ(level->lowerLimit, 0.0);
    EXPECT_EQ(level->upperLimit, 10.0);
    EXPECT_EQ(level->mode, 0);
    EXPECT_EQ(level->rowHeight, 30);
    EXPECT_EQ(level->rowIndex, -1);
}

TEST_F(ControllerTest, BoolFollowsMidiAtHalfScale)
{
    auto* on = Get<PXBoolPropertyController>(0);
    c->ShowForm();
    auto* w = static_cast<FakeWindow*>(c->GetFormState().form);
    // The threshold is half of 16384: 8192 turns the bool on and 8191 turns it off.
    on->OnMidiValue(8192);
    EXPECT_TRUE(p->on.Get());
    on->OnMidiValue(8191);
    EXPECT_FALSE(p->on.Get());
    on->OnMidiValue(100);  // unchanged: no notice
    // Two notices are recorded, one for each real change. The call with 100 leaves the value false
    // and adds none.
    EXPECT_EQ(w->changed, (std::vector<std::pair<int, bool>>{{0, false}, {0, false}}));
}

TEST_F(ControllerTest, DoubleWithoutSmoothingTakesTheValueInOneBlock)
{
    auto* level = Get<PXDoublePropertyController>(2);
    // Full scale 16383 lands exactly on the upper limit 10, not on 10 * 16383 / 16384.
    level->OnMidiValue(16383);
    Block();
    EXPECT_EQ(p->level.Get(), 10.0);
    // 8192 maps to 10 * 8192 / 16384 = 5.
    level->OnMidiValue(8192);
    Block();
    EXPECT_DOUBLE_EQ(p->level.Get(), 5.0);
}

TEST_F(ControllerTest, SmoothingMovesOverManyBlocksThenLandsExactly)
{
    auto* level = Get<PXDoublePropertyController>(2);
    level->SetSmoothing(1.0f);
    // These are the expected one-pole coefficients at a block rate of 44100 / 256 blocks a second.
    // With c = 2 − cos w, b is c − √(c² − 1) and a is 1 − b.
    const double w = 2 * 3.1415926 / (44100.0 / 256.0);
    const double cw = 2 - std::cos(w);
    EXPECT_DOUBLE_EQ(level->GetSmoothingB(), cw - std::sqrt(cw * cw - 1));
    EXPECT_DOUBLE_EQ(level->GetSmoothingA() + level->GetSmoothingB(), 1.0);

    level->OnMidiValue(16383);
    // The first block moves only part of the way from 0, which stays below 1.
    Block();
    EXPECT_GT(p->level.Get(), 0.0);
    EXPECT_LT(p->level.Get(), 1.0);
    int blocks = 1;
    // The loop waits for an exact landing on 10. The cap of 100000 blocks ends the loop should the
    // value never land.
    while (p->level.Get() != 10.0 && blocks < 100000) {
        Block();
        ++blocks;
    }
    EXPECT_EQ(p->level.Get(), 10.0);
    EXPECT_GT(blocks, 100);
    EXPECT_LT(blocks, 10000);

    // Smoothing 0 gives a = 1 and b = 0, so each block takes the whole target.
    level->SetSmoothing(0.0f);
    EXPECT_EQ(level->GetSmoothingA(), 1.0);
    EXPECT_EQ(level->GetSmoothingB(), 0.0);
}

TEST_F(ControllerTest, AControlWriteCancelsAPendingTarget)
{
    auto* level = Get<PXDoublePropertyController>(2);
    level->SetSmoothing(1.0f);
    level->OnMidiValue(16383);
    Block();
    // A direct write during a smoothed move makes the next block take 3 as both current and
    // target, so the pending move toward 10 is dropped.
    p->level.Set(3.0);  // the user turns the knob
    Block();
    EXPECT_EQ(level->current, 3.0);
    EXPECT_EQ(level->target, 3.0);
    for (int i = 0; i < 10; ++i) Block();
    EXPECT_EQ(p->level.Get(), 3.0);
}

TEST_F(ControllerTest, TargetZeroIsReachedBySmoothingAlone)
{
    p->level.Set(5.0);
    auto* level = Get<PXDoublePropertyController>(2);
    level->SetSmoothing(0.01f);
    level->OnMidiValue(0);
    // The test checks only that the value falls below 1e-6 and stays finite.
    for (int i = 0; i < 2000; ++i) Block();
    EXPECT_LT(p->level.Get(), 1e-6);
    EXPECT_TRUE(std::isfinite(p->level.Get()));
}

TEST_F(ControllerTest, LimitsAndInvertedMapping)
{
    auto* level = Get<PXDoublePropertyController>(2);
    // A lower limit above the upper one inverts the mapping: 0 gives 8 and full scale gives 2.
    level->lowerLimit = 8.0;
    level->upperLimit = 2.0;
    level->OnMidiValue(0);
    Block();
    EXPECT_EQ(p->level.Get(), 8.0);
    level->OnMidiValue(16383);
    Block();
    EXPECT_EQ(p->level.Get(), 2.0);
}

TEST_F(ControllerTest, IntegerRounding)
{
    // These are Round's expected results for positive, negative, half and whole inputs, as listed.
    const std::pair<double, int> cases[] = {{2.5, 3}, {2.4, 2}, {-2.3, -3}, {-2.5, -3}, {-3.0, -3}, {7.0, 7}};
    for (auto [x, n] : cases) EXPECT_EQ(PXIntegerPropertyController::Round(x), n) << x;

    auto* steps = Get<PXIntegerPropertyController>(1);
    // Setting target by hand and running a block applies Round(-2.3), which is -3.
    steps->target = -2.3;
    Block();
    EXPECT_EQ(p->steps.Get(), -3);
    // Full scale lands on 8 for this integer property.
    steps->OnMidiValue(16383);
    Block();
    EXPECT_EQ(p->steps.Get(), 8);
}

TEST_F(ControllerTest, RangeCentreAndWidth)
{
    auto* band = Get<PXRangePropertyController>(3);
    // A new range controller starts with centre 0.5 and width 0.5.
    EXPECT_FLOAT_EQ(band->centre, 0.5f);
    EXPECT_FLOAT_EQ(band->width, 0.5f);
    // Width 16383 gives 1 and centre 4096 gives 0.25. Low is 0.25 − 0.5, clamped up to 0, and high
    // is 0.25 + 0.5 = 0.75.
    band->OnMidiWidth(16383);
    band->OnMidiCentre(4096);  // centre about 0.25, width 1: low clamped at 0
    Block();
    EXPECT_EQ(p->band.GetLow(), 0.0f);
    EXPECT_NEAR(p->band.GetHigh(), 0.75f, 1e-3);
}

TEST_F(ControllerTest, AutomationPlaysOnlyInModeTwoWhileRunning)
{
    auto* level = Get<PXDoublePropertyController>(2);
    // Points are (time, value). At time 48, halfway between 0 and 96, the interpolated value is 3.
    level->points = {{0.0, 1.0}, {96.0, 5.0}};
    Block(48.0, PXPropertyController::kTransportRunning);
    EXPECT_EQ(p->level.Get(), 0.0) << "mode 0 plays nothing";
    // Modes 3, 4 and 5 play nothing, just like mode 0.
    for (uint8_t mode : {3, 4, 5}) {
        level->mode = mode;
        Block(48.0, PXPropertyController::kTransportRunning);
        EXPECT_EQ(p->level.Get(), 0.0) << int(mode);
    }
    level->mode = 2;
    Block(48.0, 0);
    EXPECT_EQ(p->level.Get(), 0.0) << "clock stopped";
    Block(48.0, PXPropertyController::kTransportRunning);
    EXPECT_DOUBLE_EQ(p->level.Get(), 3.0);

    Block(48.0, 0);  // clock stopped: the played value is taken as the controller's own
    level->OnMidiValue(16383);  // and MIDI drives the property again
    Block(48.0, 0);
    EXPECT_EQ(p->level.Get(), 10.0);

    // A bool point at 24 holds at time 30, so the property turns on.
    auto* on = Get<PXBoolPropertyController>(0);
    on->mode = 2;
    on->points = {{24.0, true}};
    Block(30.0, PXPropertyController::kTransportRunning);
    EXPECT_TRUE(p->on.Get());
    on->points.clear();  // a shown bool channel without points plays nothing, like the others
    Block(30.0, 0);
    EXPECT_TRUE(p->on.Get()) << "clock stopped";
    Block(30.0, PXPropertyController::kTransportRunning);
    EXPECT_TRUE(p->on.Get()) << "an emptied channel keeps the property's value";
    // A single point at 0 that is false also holds at 30.
    on->points = {{0.0, false}};
    Block(30.0, PXPropertyController::kTransportRunning);
    EXPECT_FALSE(p->on.Get());
}

TEST_F(ControllerTest, PresetControllerByProgramChangeAndAutomation)
{
    // TestGen is used here because, unlike Kinds, its preset controller is driven here by stored
    // presets.
    auto& tone = *Make("TestGen");
    auto& tp = Processor<ToneProcessor>(&tone);
    PXPresetPropertyController* pc = tone.GetControllerTable().PresetController();
    // Each slot's waveform equals the slot number, so the waveform shows which preset was
    // recalled.
    for (int slot : {1, 3, 5}) {
        tp.waveform.Set(slot);
        tone.StorePreset(slot);
    }
    tone.PropertyEdited();
    // The program number sits in the upper seven bits of the 14-bit value, so 5 << 7 is program 5.
    pc->OnMidiValue(5 << 7);
    EXPECT_EQ(tone.GetCurrentPreset(), 5);
    pc->OnMidiValue(20 << 7);
    EXPECT_EQ(tone.GetCurrentPreset(), 5) << "program 20 and above does nothing";
    pc->OnMidiValue(2 << 7);
    EXPECT_EQ(tone.GetCurrentPreset(), 5) << "an empty slot is not recalled";

    pc->mode = 2;
    // Mode 2 with points at 10 choosing 1 and at 20 choosing 3.
    pc->points = {{10.0, 1}, {20.0, 3}};
    auto& t = tone.GetControllerTable();
    t.UpdateAll(30.0, 2);  // forward over both points: only the later one
    EXPECT_EQ(tone.GetCurrentPreset(), 3);
    EXPECT_EQ(tp.waveform.Get(), 3);
    t.UpdateAll(15.0, 2);  // back between them: the one before
    EXPECT_EQ(tone.GetCurrentPreset(), 1);
    // After a manual recall of 5, playing from 5, before the first point, leaves 5 in place.
    tone.RecallPreset(5);
    t.UpdateAll(5.0, 2);  // back before the first point: nothing
    EXPECT_EQ(tone.GetCurrentPreset(), 5);
}

// A point at the song's start is the song's preset there every time the song plays from there: the
// first update of a controller just read (nothing played yet) takes it, and so does every play that
// goes back, whatever was chosen or recalled meanwhile. A controller first updated later in the song
// takes the preset its list holds there; standing chooses nothing.
TEST_F(ControllerTest, PresetPointAtTheSongsStartIsTakenEveryTimeTheSongPlaysFromThere)
{
    // The list holds 3 at both 0 and 50, so either first time takes preset 3.
    for (const double firstTime : {0.0, 50.0}) {
        SCOPED_TRACE(testing::Message() << "first update at " << firstTime);
        auto& tone = *Make("TestGen");
        auto& tp = Processor<ToneProcessor>(&tone);
        for (int slot : {3, 5}) {
            tp.waveform.Set(slot);
            tone.StorePreset(slot);
        }
        tone.PropertyEdited();
        PXPresetPropertyController* pc = tone.GetControllerTable().PresetController();
        pc->points = {{0.0, 3}, {96.0, 5}};
        pc->mode = 2;
        PXPropertyControllerTable& t = tone.GetControllerTable();
        t.UpdateAll(firstTime, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 3);
        EXPECT_EQ(tp.waveform.Get(), 3);
        // A manual recall stands while time stays put or moves without passing a point.
        tone.RecallPreset(5);
        t.UpdateAll(firstTime, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 5) << "standing";
        t.UpdateAll(firstTime + 10.0, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 5) << "no point passed";
        t.UpdateAll(0.0, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 3) << "played from the start again";
        t.UpdateAll(120.0, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 5);
        // The pre-roll at -40 lies before every point. The move back to 0 that follows then takes
        // the start's preset again.
        t.UpdateAll(-40.0, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 5) << "back before every point: nothing to take";
        t.UpdateAll(0.0, 2);
        EXPECT_EQ(tone.GetCurrentPreset(), 3) << "a pre-roll reaching the start";
    }
}

TEST_F(ControllerTest, RecordPoint)
{
    p->level.Set(4.0);
    auto* level = Get<PXDoublePropertyController>(2);
    // Each call records the property's current value at the given time. A second call at the same
    // time adds a second point rather than replacing the first.
    level->RecordPoint(10.0);
    level->RecordPoint(10.0);
    ASSERT_EQ(level->points.size(), 2u);
    EXPECT_EQ(level->points[0].value, 4.0);
    auto* steps = Get<PXIntegerPropertyController>(1);
    // The test expects the integer controller to record nothing here.
    steps->RecordPoint(0.0);
    EXPECT_TRUE(steps->points.empty());
    PXPresetPropertyController* pc = table->PresetController();
    pc->RecordPoint(0.0);
    EXPECT_TRUE(pc->points.empty()) << "no preset is current";
    // ClearAutomation removes every point.
    level->ClearAutomation();
    EXPECT_TRUE(level->points.empty());
}

TEST_F(ControllerTest, BindingThroughTheServerDrivesTheProperty)
{
    auto* level = Get<PXDoublePropertyController>(2);
    // The binding is a control change on channel 2, controller 70, which is what the 0xB2, 70
    // message matches.
    level->GetPrimaryMidiClient()->SetBinding(0xB0, 2, 70);
    TheMidiControlServer.OnMidiMessage(0xB2, 70, 127);
    // The dispatch time lies ten seconds ahead, so the queued message is delivered at once.
    TheMidiControlServer.Dispatch(KWMilliseconds() + 10000);
    Block();
    // The 7-bit value 127 is widened to 127 << 7 = 16256, which gives 10 * 16256 / 16384.
    EXPECT_DOUBLE_EQ(p->level.Get(), 10.0 * (127 << 7) / 16384.0);
    // The range controller has a second MIDI client, for its second input, while the double
    // controller has none.
    EXPECT_EQ(table->Controller(3)->GetSecondaryMidiClient() != nullptr, true);
    EXPECT_EQ(level->GetSecondaryMidiClient(), nullptr);
}

TEST_F(ControllerTest, TableTextOfTheLiteralExample)
{
    table->Controller(2);
    std::ostringstream out;
    // The first token is the preset controller's slot, followed by one slot per property index.
    // "." marks each absent controller, and level's entry stands at index 2.
    table->Write(out);
    EXPECT_EQ(out.str(), ". . . 0 10 0 { {0,0}, {16384,1} } 0 0 30 -1 0 0 0 {  }  . . . ");

    // An untouched table, and one with only a preset controller.
    PXContraption* tone = Make("TestGen");
    // A TestGen table with no controllers made reports none.
    EXPECT_FALSE(tone->GetControllerTable().HasAny());
    tone->GetControllerTable().PresetController();
    std::ostringstream presetOnly;
    tone->GetControllerTable().Write(presetOnly);
    EXPECT_EQ(presetOnly.str(), "-1 -1 0 { } 0 0 30 -1 0 0 0 {  } *");
}

TEST_F(ControllerTest, TableTextRoundTrip)
{
    auto* level = Get<PXDoublePropertyController>(2);
    level->lowerLimit = 9.0;
    level->upperLimit = 1.0;
    level->SetSmoothing(0.5f);
    // The curve is replaced by three points to check that non-default curves survive the round
    // trip.
    level->curve.Points() = {{0, 0.0}, {8000, 0.25}, {16384, 1.0}};
    level->mode = 3;
    level->rowIndex = 4;
    level->rowHeight = 100;
    level->points = {{0.0, 1.5}, {96.0, 2.5}};
    level->GetPrimaryMidiClient()->SetBinding(0xF0, 1, 7);
    auto* band = Get<PXRangePropertyController>(3);
    band->points = {{0.0, 0.25f, 0.75f}};
    band->GetSecondaryMidiClient()->SetBinding(0xE0, 3, 0);
    auto* on = Get<PXBoolPropertyController>(0);
    on->points = {{0.0, true}};
    table->PresetController()->points = {{96.0, 3}};
    std::ostringstream first;
    table->Write(first);

    PXContraption* d = Make("Kinds");
    std::istringstream in(first.str());
    // Reading into a fresh Kinds contraption and writing again must reproduce the first text
    // exactly.
    d->GetControllerTable().Read(in);
    std::ostringstream second;
    d->GetControllerTable().Write(second);
    EXPECT_EQ(second.str(), first.str());
    auto* back = dynamic_cast<PXDoublePropertyController*>(d->GetControllerTable().Controller(2));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->curve.Points().size(), 3u);
    EXPECT_EQ(back->upperLimit, 1.0);
    EXPECT_EQ(back->GetPrimaryMidiClient()->GetStatus(), 0xF0);
    // Reading registers the restored primary binding with the MIDI server.
    EXPECT_TRUE(back->GetPrimaryMidiClient()->IsRegistered());
}

TEST_F(ControllerTest, ReadingDefaultLimitsAndMismatchedTables)
{
    // -1 -1 as limits means the property's own range.
    std::istringstream in(". . . -1 -1 0 { {0,0}, {16384,1} } 0 0 30 -1 0 0 0 {  }  . . . ");
    // The limits -1 and -1 are read as the property's own range, 0 to 10.
    table->Read(in);
    auto* level = dynamic_cast<PXDoublePropertyController*>(table->ExistingController(2));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->lowerLimit, 0.0);
    EXPECT_EQ(level->upperLimit, 10.0);

    // A text written when the properties were different: a double's text where a text property
    // now stands, a range's text where a bool stands, and more entries than properties.
    const std::string dbl = "0 10 0 { {0,0}, {16384,1} } 2 0 30 1 0 0 0 { {0, 1} } ";
    const std::string rng = "0 1 0 { {0,0}, {16384,1} } 0 0 30 -1 0 0 0 0 0 0 { {0, {0.25, 0.75}} } ";
    PXContraption* d = Make("Kinds");
    // The slots here are: the preset slot "." first, then a range entry at the bool index 0, "."
    // for indices 1 to 3, then double entries at 4 and 5 and two more past the last property.
    std::istringstream broken(". " + rng + " . . . " + dbl + " " + dbl + " " + dbl + " " + dbl);
    d->GetControllerTable().Read(broken);
    auto& t = d->GetControllerTable();
    // The bool slot that received a range's text ends up with no points.
    EXPECT_EQ(dynamic_cast<PXBoolPropertyController*>(t.ExistingController(0))->points.size(), 0u);
    // The text and fixed property slots stay without controllers after reading a double's text.
    EXPECT_EQ(t.ExistingController(4), nullptr);
    EXPECT_EQ(t.ExistingController(5), nullptr);

    // Garbage ends the reading without harm.
    for (const char* text : {"", "*", "x y z", "{", ". 1 2", ". . 0 10 0 { {0,0}, {16384,1} } 0 0 30 -1 0 0"}) {
        // These texts are empty, a lone symbol, words, an unclosed brace, stray numbers and an
        // entry cut short. The test only requires each read to return without a crash or throw.
        PXContraption* e = Make("Kinds");
        std::istringstream g(text);
        e->GetControllerTable().Read(g);
    }
}

}  // namespace
