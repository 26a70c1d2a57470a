// The automation pane: its ruler, zoom and timeline arithmetic, its rows (factory, first point,
// layout, mute), row resize and reorder in the header strips, the rebuild from a document, and what
// marks the document modified.
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <mutex>
#include <sstream>

#include "AutomationTestSupport.h"
#include "KWBreakpointEdit.h"
#include "KWZoomingScrollBar.h"
#include "TToolbarButton.h"

using namespace automationtest;

namespace {

// This is the separator between bar and beat in ruler labels, checked by LabelTexts.
const QString kDot = QStringLiteral("\u00B7");

// ---- the ruler -----------------------------------------------------------------------------------

TEST(AutomationRuler, LabelStepsForVisibleRanges)
{
    // A 610-pixel ruler: u = 600, 10 label places.
    struct Case {
        // This is the ruler width less 10 pixels of margin; labels get one place per 60 of these
        // pixels, so 119 gives 1 place and 120 gives 2.
        int usable;
        // This is the number of ticks the window shows.
        double visible;
        int labelSlots;
        // This is the number of ticks between labels. The ticks per place are taken in sixteenths
        // of 6 ticks, rounded up to a power of two: 400 / 10 = 40, 40 / 6 is about 6.7, that
        // becomes 7 and then 8, and 8 × 6 = 48.
        double labelStep;
    } cases[] = {
        {600, 768.0, 10, 96.0},     // 76.8 ticks a place: 13 sixteenths -> 16: a bar
        {600, 3072.0, 10, 384.0},   // 52 sixteenths -> 64: two-bar multiples
        {600, 6144.0, 10, 768.0},   // 103 -> 128
        {600, 400.0, 10, 48.0},     // 7 -> 8: half a bar
        {600, 200.0, 10, 24.0},     // 4: a beat
        {600, 96.0, 10, 12.0},      // 2: an eighth
        {600, 48.0, 10, 6.0},       // 1: a sixteenth
        {600, 15.0, 10, 6.0},       // the closest zoom still labels sixteenths
        {60, 768.0, 1, 768.0},      // one place: 128 sixteenths
        {119, 768.0, 1, 768.0},
        {120, 768.0, 2, 384.0},
    };
    // pixelsPerTick is exactly usable over visible, so 600 / 768 = 0.78125.
    for (const Case& c : cases) {
        const PXRulerScale s = PXRulerScaleFor(c.usable, c.visible);
        EXPECT_EQ(s.labelSlots, c.labelSlots) << c.usable << " " << c.visible;
        EXPECT_EQ(s.labelStep, c.labelStep) << c.usable << " " << c.visible;
        EXPECT_DOUBLE_EQ(s.pixelsPerTick, c.usable / c.visible);
    }
    // Too narrow for one label, or no range to show: no labels, nothing divided.
    for (auto [usable, visible] : {std::pair{59, 768.0}, std::pair{0, 768.0}, std::pair{-10, 768.0},
                                   std::pair{600, 0.0}, std::pair{600, -5.0},
                                   std::pair{600, std::numeric_limits<double>::quiet_NaN()},
                                   std::pair{600, std::numeric_limits<double>::infinity()}}) {
        // 59 pixels is one short of the first 60-pixel place. NaN and infinity count as no range,
        // just as zero and negative ranges do.
        const PXRulerScale s = PXRulerScaleFor(usable, visible);
        EXPECT_EQ(s.labelSlots, 0) << usable << " " << visible;
        EXPECT_EQ(s.labelStep, 0.0);
    }
}

TEST(AutomationRuler, LabelTexts)
{
    // A label reads bar, dot, beat, each counted from 1, with 96 ticks a bar and 24 a beat. A step
    // finer than a beat adds the rest as two digits, 4 for every 6 ticks. For example, 222 is bar
    // 3 (30 left over after 192), beat 2 (6 left over), then .04.
    struct Case {
        double ticks, step;
        QString text;
    } cases[] = {
        {0.0, 96.0, "1" + kDot + "1"},       {96.0, 96.0, "2" + kDot + "1"},
        {216.0, 24.0, "3" + kDot + "2"},     {744.0, 24.0, "8" + kDot + "4"},
        {0.0, 6.0, "1" + kDot + "1.00"},     {6.0, 6.0, "1" + kDot + "1.04"},
        {12.0, 6.0, "1" + kDot + "1.08"},    {18.0, 6.0, "1" + kDot + "1.12"},
        {252.0, 12.0, "3" + kDot + "3.08"},  {222.0, 6.0, "3" + kDot + "2.04"},
        {96.0 * 999, 192.0, "1000" + kDot + "1"},
    };
    // The step only decides whether the fraction shows: steps of 6 and 12 show it, steps of 24 and
    // more do not.
    for (const Case& c : cases) EXPECT_EQ(PXRulerLabel(c.ticks, c.step), c.text) << c.ticks << " " << c.step;
    // The dot is the middle dot, U+00B7.
    EXPECT_EQ(PXRulerLabel(222.0, 6.0).at(1).unicode(), 0x00B7);
}

TEST(AutomationRuler, TimelineLength)
{
    // The length is the largest of the first three times plus the fourth argument, but never less
    // than 3072 ticks, 32 bars of 96. So 5000 + 768 = 5768, while 0 + 768 stays at the 3072 floor.
    EXPECT_EQ(PXTimelineLength(0.0, 0.0, 0.0, 768.0), 3072.0);
    EXPECT_EQ(PXTimelineLength(5000.0, 0.0, 0.0, 768.0), 5768.0);
    EXPECT_EQ(PXTimelineLength(0.0, 4000.0, 0.0, 768.0), 4768.0);
    EXPECT_EQ(PXTimelineLength(0.0, 0.0, 3000.0, 768.0), 3768.0);
    // A NaN time is passed over instead of making the maximum NaN.
    EXPECT_EQ(PXTimelineLength(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 768.0), 3072.0);
}

TEST(AutomationRuler, ZoomLimits)
{
    // Zooming in halves the range around the former window start until 40 pixels show a tick.
    std::vector<double> ranges;
    // On 600 pixels, 24 ticks give 25 pixels a tick, so one more halving still follows, to 12 at
    // 50 pixels a tick. From 12, the call returns the window unchanged, and that ends the loop.
    PXTimeWindow w{0.0, 768.0};
    for (int i = 0; i < 12; ++i) {
        const PXTimeWindow next = PXZoomedIn(w, 600, 3072.0);
        if (next == w) break;
        w = next;
        ranges.push_back(w.visibleRange);
    }
    EXPECT_EQ(ranges, (std::vector<double>{384.0, 192.0, 96.0, 48.0, 24.0, 12.0}));
    EXPECT_GE(600 / w.visibleRange, kMaxPixelsPerTick);

    // Centred on the former start, kept inside the timeline.
    EXPECT_EQ(PXZoomedIn({400.0, 400.0}, 600, 3072.0), (PXTimeWindow{300.0, 200.0}));
    // A range of 200 centred on 400 starts at 400 - 100 = 300. Centred on 3000 it would end past
    // 3072, so it is pulled back to start at 3072 - 200 = 2872.
    EXPECT_EQ(PXZoomedIn({3000.0, 400.0}, 600, 3072.0), (PXTimeWindow{2872.0, 200.0}));

    // Zooming out doubles the range up to the whole timeline, then stops.
    ranges.clear();
    w = {0.0, 768.0};
    for (int i = 0; i < 12; ++i) {
        // From 768 the range doubles to 1536 and then to 3072, the whole timeline; after that the
        // window comes back unchanged.
        const PXTimeWindow next = PXZoomedOut(w, 3072.0, 3072.0);
        if (next == w) break;
        w = next;
        ranges.push_back(w.visibleRange);
    }
    EXPECT_EQ(ranges, (std::vector<double>{1536.0, 3072.0}));
    // Doubling to 1536 from start 2000 would run past 3072, so the window is moved back to end at
    // 3072, which puts its start at 1536.
    EXPECT_EQ(PXZoomedOut({2000.0, 768.0}, 3072.0, 3072.0), (PXTimeWindow{1536.0, 1536.0}));
    // A window without a range is left alone.
    EXPECT_EQ(PXZoomedIn({0.0, 0.0}, 600, 3072.0), (PXTimeWindow{0.0, 0.0}));
    // A zero or negative range comes back as it was, from both zoom directions.
    EXPECT_EQ(PXZoomedOut({0.0, -1.0}, 3072.0, 3072.0), (PXTimeWindow{0.0, -1.0}));
}

TEST(AutomationRuler, RescaledRangeStaysPositive)
{
    // The range scales with the usable width, so pixels per tick stay the same: 768 × 300 / 600 =
    // 384, and 768 × 1200 / 600 = 1536.
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 600, 300, 0.0, 3072.0, 7.5), 384.0);
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 600, 1200, 0.0, 3072.0, 30.0), 1536.0);
    // A range of 1536 from position 2000 would end past 3072, so it is cut to 3072 - 2000 = 1072.
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 600, 1200, 2000.0, 3072.0, 30.0), 1072.0);  // up to Max
    // From or to no usable width: unchanged.
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 0, 600, 0.0, 3072.0, 15.0), 768.0);
    // A zero or negative width, old or new, gives no ratio, so the range is kept.
    EXPECT_EQ(PXRescaledVisibleRange(768.0, -8, 600, 0.0, 3072.0, 15.0), 768.0);
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 600, 0, 0.0, 3072.0, 15.0), 768.0);
    // The window already at (or past) the end: never zero or negative.
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 600, 600, 3072.0, 3072.0, 15.0), 15.0);
    // Past the end, with a floor of 0 as well, the former 768 is kept instead of a range that is
    // not positive.
    EXPECT_EQ(PXRescaledVisibleRange(768.0, 600, 600, 4000.0, 3072.0, 0.0), 768.0);
}

TEST(AutomationRows, ResizeHeightsAndDocumentOrder)
{
    // Each case gives the pointer's y while dragging, the row's top and the resulting height. The
    // height is dragY - top + 4, cut down to a multiple of 10 and then held between 50 and 2000.
    // So 243 - 100 + 4 = 147 gives 140, 106 gives 110, and 105 still gives 100.
    struct Case {
        int dragY, top, height;
    } cases[] = {
        {96, 0, 100}, {100, 0, 100}, {105, 0, 100}, {106, 0, 110}, {136, 0, 140}, {30, 0, 50},
        {-50, 0, 50}, {243, 100, 140}, {5000, 0, 2000},
    };
    // PXUsableRowHeight holds a stored height within the same 50 to 2000 bounds.
    for (const Case& c : cases) EXPECT_EQ(PXResizedRowHeight(c.dragY, c.top), c.height) << c.dragY << " " << c.top;
    for (auto [in, out] : {std::pair{30, 50}, std::pair{-7, 50}, std::pair{100, 100}, std::pair{1000000, 2000}})
        EXPECT_EQ(PXUsableRowHeight(in), out);

    // Stored indices in document order -> the rows' order (positions into the list).
    EXPECT_EQ(PXRowOrder({2, 0, 1}), (std::vector<int>{1, 2, 0}));
    // The result lists positions sorted by stored index. In the case above, {2, 0, 1} gives {1, 2,
    // 0} because position 1 holds index 0.
    EXPECT_EQ(PXRowOrder({5, 9, 7}), (std::vector<int>{0, 2, 1}));           // gaps close
    // Rows with a distinct non-negative index come first, by index. The later row repeating an
    // index and any negative index follow in list order: positions 2 and 0 (indices 0 and 1), then
    // 1 (index -1), then 3 (the second 1).
    EXPECT_EQ(PXRowOrder({1, -1, 0, 1}), (std::vector<int>{2, 0, 1, 3}));    // shared and negative follow
    EXPECT_EQ(PXRowOrder({-1, -1}), (std::vector<int>{0, 1}));
    // The largest int is just a high index, so it sorts after 0.
    EXPECT_EQ(PXRowOrder({2147483647, 0}), (std::vector<int>{1, 0}));
}

// ---- the pane --------------------------------------------------------------------------------------

class AutomationPane : public PaneTest {
protected:
    // kinds provides a property of each kind the tests use (level, on, band, steps, name and its
    // preset controller). tone provides controllers 0 and 1, and 1 is its Frequency.
    void SetUp() override
    {
        PaneTest::SetUp();
        kinds = Make("Kinds");
        tone = Make("TestGen");
        ASSERT_TRUE(kinds && tone);
    }
    // This gives null for a property without a controller, as the text property kName shows.
    PXPropertyController* Controller(PXContraption* c, int index) { return c->GetControllerTable().Controller(index); }
    PXPresetPropertyController* Preset(PXContraption* c) { return c->GetControllerTable().PresetController(); }
    // Press, move and release in the header strip of the scroll box, in its client coordinates.
    void HeaderDrag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // A move with no keys comes first, as a real pointer reaches the spot before pressing.
        // Then come a midway move and a final move with the keys held, and the release at the end
        // point.
        pane->CurvesScrollBoxMouseMove(Qt::NoModifier, from.x(), from.y());
        pane->CurvesScrollBoxMouseDown(Qt::LeftButton, keys, from.x(), from.y());
        pane->CurvesScrollBoxMouseMove(keys, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        pane->CurvesScrollBoxMouseMove(keys, to.x(), to.y());
        pane->CurvesScrollBoxMouseUp(Qt::LeftButton, keys, to.x(), to.y());
    }
    // These are the rows' controllers in the order of Rows(), which the reorder test shows is also
    // top to bottom, so orders can be compared by identity.
    std::vector<PXPropertyController*> RowControllers() const
    {
        std::vector<PXPropertyController*> all;
        for (PXAutomationChannelPanel* row : pane->Rows()) all.push_back(row->GetController());
        return all;
    }

    // Both are set in SetUp, and every test stops at the ASSERT there if either is missing.
    PXContraption* kinds = nullptr;
    PXContraption* tone = nullptr;
};

TEST_F(AutomationPane, StartsWithAnEmptyTimelineOf32Bars)
{
    EXPECT_FALSE(pane->HasChannels());
    EXPECT_EQ(pane->HScrollBar->GetPosition(), 0.0);
    EXPECT_EQ(pane->HScrollBar->GetVisibleRange() > 0.0, true);
    EXPECT_EQ(pane->HScrollBar->GetMax(), 3072.0);
    // The bottom line sits at the total of the row heights (150 for rows of 100 and 50, as a later
    // test shows); with no rows it is at -10.
    EXPECT_EQ(pane->BottomBevel->y(), -10);
    // The ruler and the zoom bar start where the editors start.
    EXPECT_EQ(pane->TimeRulerPaintBox->x(), 19);
    EXPECT_EQ(pane->TimeRulerPaintBox->height(), 23);
    EXPECT_EQ(pane->HScrollBar->x(), 19);
    EXPECT_EQ(pane->CurvesScrollBox->geometry().topLeft(), QPoint(2, 25));
    // The ruler is 17 pixels narrower than the scroll box's client, the width of the header strip.
    EXPECT_EQ(pane->TimeRulerPaintBox->width(), pane->CurvesClientWidth() - 17);
    // 768 ticks on the design-time ruler, kept per pixel when the pane was laid out.
    pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    // After the window changes, UpdateTimeWindows and RulerBitmap run before LabelStep is read.
    // The step comes from the ruler width less its 10 pixels of margin.
    pane->UpdateTimeWindows();
    pane->RulerBitmap();
    EXPECT_EQ(pane->LabelStep(), PXRulerScaleFor(pane->TimeRulerPaintBox->width() - 10, 768.0).labelStep);
    // A line step moves by one label step, and a page step moves by the window less one step; with
    // a step of 96 that is 768 - 96 = 672.
    EXPECT_EQ(pane->HScrollBar->SmallChange, pane->LabelStep());
    EXPECT_EQ(pane->HScrollBar->LargeChange, 768.0 - pane->LabelStep());
}

TEST_F(AutomationPane, TheFactoryMakesTheRowKindOfTheProperty)
{
    // Preset, bool, double and range controllers each get their own row class.
    std::unique_ptr<PXAutomationChannelPanel> preset(TAutomationForm::CreateChannelPanel(nullptr, *Preset(kinds)));
    std::unique_ptr<PXAutomationChannelPanel> on(TAutomationForm::CreateChannelPanel(nullptr, *Controller(kinds, kOn)));
    std::unique_ptr<PXAutomationChannelPanel> level(
        TAutomationForm::CreateChannelPanel(nullptr, *Controller(kinds, kLevel)));
    std::unique_ptr<PXAutomationChannelPanel> band(TAutomationForm::CreateChannelPanel(nullptr, *Controller(kinds, kBand)));
    EXPECT_NE(dynamic_cast<PXPresetAutomationChannelPanel*>(preset.get()), nullptr);
    EXPECT_NE(dynamic_cast<PXBoolAutomationChannelPanel*>(on.get()), nullptr);
    EXPECT_NE(dynamic_cast<PXValueAutomationChannelPanel*>(level.get()), nullptr);
    EXPECT_NE(dynamic_cast<PXRangeAutomationChannelPanel*>(band.get()), nullptr);
    // kSteps is the integer property, so the factory gives null instead of a row.
    EXPECT_EQ(TAutomationForm::CreateChannelPanel(nullptr, *Controller(kinds, kSteps)), nullptr);
    EXPECT_EQ(Controller(kinds, kName), nullptr) << "a text property has no controller";

    // Of the four kinds, only value and range rows resize; the resize test relies on the preset
    // row refusing.
    EXPECT_TRUE(level->Resizable());
    EXPECT_TRUE(band->Resizable());
    EXPECT_FALSE(preset->Resizable());
    EXPECT_FALSE(on->Resizable());

    // Captions and value windows.
    EXPECT_EQ(static_cast<KWTimelinePanel*>(level->Editor())->GetCaption(), "Kinds_1.Level");
    EXPECT_EQ(static_cast<KWTimelinePanel*>(preset->Editor())->GetCaption(), "Kinds_1.Preset");
    double low = 0, high = 0;
    // Before anything is set, the range row's window is 20 to 2000.
    band->GetValueWindow(low, high);
    EXPECT_EQ(low, 20.0);
    EXPECT_EQ(high, 2000.0);
    // A bool row does not take the window it is given: after 3 to 4 is set it still reports 1 to
    // 20, while the value row below takes 0.25 to 0.75 as given.
    on->SetValueWindow(3.0, 4.0);
    on->GetValueWindow(low, high);
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(high, 20.0);
    level->SetValueWindow(0.25, 0.75);
    level->GetValueWindow(low, high);
    EXPECT_EQ(low, 0.25);
    EXPECT_EQ(high, 0.75);
}

TEST_F(AutomationPane, AddChannelRecordsTheFirstPointAndPlays)
{
    // The property's current value, 0.8, becomes the first point, at time 0.
    Kinds(kinds).level.Set(0.8);
    PXPropertyController* level = Controller(kinds, kLevel);
    pane->AddChannel(*level);
    ASSERT_EQ(pane->Rows().size(), 1u);
    // Adding a channel switches the controller to playing mode, gives it the 100-pixel default
    // height of a value row, and gives it the next row index.
    EXPECT_EQ(level->mode, PXPropertyController::kModePlaying);
    EXPECT_EQ(level->rowHeight, 100);
    EXPECT_EQ(level->rowIndex, 0);
    auto& points = static_cast<PXDoublePropertyController*>(level)->points;
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].time, 0.0);
    EXPECT_EQ(points[0].value, 0.8);

    // A second add of the same controller changes nothing.
    pane->AddChannel(*level);
    EXPECT_EQ(pane->Rows().size(), 1u);

    // Integer properties get no row; the controller stays without a channel.
    PXPropertyController* steps = Controller(kinds, kSteps);
    // Mode 0 is the state without a channel, the same state RemoveChannel leaves behind.
    pane->AddChannel(*steps);
    EXPECT_EQ(pane->Rows().size(), 1u);
    EXPECT_EQ(steps->mode, 0);

    // A preset entry with no current preset: a 50-pixel row without points.
    PXPresetPropertyController* preset = Preset(kinds);
    pane->AddChannel(*preset);
    ASSERT_EQ(pane->Rows().size(), 2u);
    EXPECT_TRUE(preset->points.empty());
    EXPECT_EQ(pane->Rows()[1]->LastPointTime(), 0.0);
    EXPECT_EQ(preset->rowHeight, 50);
    EXPECT_EQ(preset->rowIndex, 1);
    // Rows stack in the order they are added: the preset row starts under the 100-pixel value row,
    // and the bottom line is at 100 + 50 = 150.
    EXPECT_EQ(pane->Rows()[1]->y(), 100);
    EXPECT_EQ(pane->BottomBevel->y(), 150);

    // A bool and a range row start with the property's value.
    pane->AddChannel(*Controller(kinds, kOn));
    // The range row's first point takes the property's low and high, 100 and 1000.
    pane->AddChannel(*Controller(kinds, kBand));
    auto& on = static_cast<PXBoolPropertyController*>(Controller(kinds, kOn))->points;
    auto& band = static_cast<PXRangePropertyController*>(Controller(kinds, kBand))->points;
    ASSERT_EQ(on.size(), 1u);
    EXPECT_TRUE(on[0].value);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].low, 100.0f);
    EXPECT_EQ(band[0].high, 1000.0f);
}

TEST_F(AutomationPane, RowLayoutKeepsTheHeaderAndLeavesALineUnderTheEditor)
{
    pane->AddChannel(*Controller(kinds, kLevel));
    PXAutomationChannelPanel* row = pane->Rows()[0];
    for (auto [w, h] : {std::pair{500, 100}, std::pair{700, 140}, std::pair{40, 50}}) {
        // At any size the header strip keeps 17 pixels and the full height, and the editor takes
        // the rest of the width with one pixel less height: 500 × 100 gives an editor of 483 × 99.
        row->SetBounds(0, 0, w, h);
        EXPECT_EQ(row->header->geometry(), QRect(0, 0, 17, h));
        EXPECT_EQ(row->Editor()->geometry(), QRect(17, 0, w - 17, h - 1));
    }
    // The mute toggle sits at 1, 10 inside the header, 15 pixels square, with a bold M.
    EXPECT_EQ(row->muteButton->geometry(), QRect(1, 10, 15, 15));
    EXPECT_EQ(row->muteButton->Caption(), "M");
    EXPECT_TRUE(row->muteButton->font().bold());
}

TEST_F(AutomationPane, MuteToggleWalksTheModesAndMarksTheDocument)
{
    PXPropertyController* level = Controller(kinds, kLevel);
    pane->AddChannel(*level);
    PXAutomationChannelPanel* row = pane->Rows()[0];
    EXPECT_FALSE(row->muteButton->Down());
    // Each step gives the mode before the click, the toggle's state after it and the mode after
    // it. Modes 2 and 3 swap, as do 4 and 5, and the odd mode of each pair has the toggle down.
    struct Step {
        uint8_t before;
        bool down;
        uint8_t after;
    } steps[] = {{2, true, 3}, {3, false, 2}, {4, true, 5}, {5, false, 4}, {4, true, 5}};
    for (const Step& s : steps) {
        // The mode is written directly to test each starting point, and marks is zeroed so that
        // each click has to mark the document on its own.
        level->mode = s.before;
        marks = 0;
        row->muteButton->Click();
        EXPECT_EQ(row->muteButton->Down(), s.down) << int(s.before);
        EXPECT_EQ(level->mode, s.after) << int(s.before);
        EXPECT_GT(marks.load(), 0);
    }
    // Rows made for stored modes 4 and 5 show the toggle up and down.
    pane->ClearChannels();
    // ClearChannels drops the row, and RebuildChannels makes a new one from the controller's
    // stored mode; 5 shows the toggle down, and a click brings the mode to 4.
    level->mode = 5;
    pane->RebuildChannels();
    ASSERT_EQ(pane->Rows().size(), 1u);
    EXPECT_TRUE(pane->Rows()[0]->muteButton->Down());
    pane->Rows()[0]->muteButton->Click();
    EXPECT_EQ(level->mode, 4);
}

TEST_F(AutomationPane, ResizeByTheHeaderBorderSnapsAndMarks)
{
    pane->AddChannel(*Controller(kinds, kLevel));
    pane->AddChannel(*Preset(kinds));
    pane->AddChannel(*Controller(kinds, kBand));
    // The rows span 0 to 100, 100 to 150 and 150 to 250.
    PXAutomationChannelPanel* level = pane->Rows()[0];
    PXAutomationChannelPanel* preset = pane->Rows()[1];
    PXAutomationChannelPanel* band = pane->Rows()[2];

    // Hovering over a value row's border shows the split cursor; a preset row's border does not.
    pane->CurvesScrollBoxMouseMove(Qt::NoModifier, 8, 99);
    // y 99 is the last line of the 100-pixel level row, and x 8 is inside the 17-pixel header
    // strip.
    EXPECT_TRUE(pane->BorderHover());
    // y 149 is the preset row's last line; a preset row does not resize, so there is no hover.
    pane->CurvesScrollBoxMouseMove(Qt::NoModifier, 8, 149);
    EXPECT_FALSE(pane->BorderHover());
    pane->CurvesScrollBoxMouseMove(Qt::NoModifier, 30, 99);
    EXPECT_FALSE(pane->BorderHover()) << "only the header strip";

    marks = 0;
    // A press on the border starts drag mode 1, the row resize.
    pane->CurvesScrollBoxMouseMove(Qt::NoModifier, 8, 99);
    pane->CurvesScrollBoxMouseDown(Qt::LeftButton, Qt::NoModifier, 8, 99);
    EXPECT_EQ(pane->DragMode(), 1);
    pane->CurvesScrollBoxMouseMove(Qt::NoModifier, 8, 137);
    // While dragging, the first guide is off (-1) and the second marks the new bottom. 137 + 4 =
    // 141 gives a height of 140, which is drawn one pixel above, at 139.
    EXPECT_EQ(pane->GuideRow1(), -1);
    EXPECT_EQ(pane->GuideRow2(), 139);  // 141 / 10 * 10 = 140
    pane->CurvesScrollBoxMouseUp(Qt::LeftButton, Qt::NoModifier, 8, 137);
    EXPECT_EQ(pane->DragMode(), 0);
    // After the release the height of 140 is stored on the controller, and the rows below move
    // down by 40: the preset row to 140, the band row to 190, and the bottom line to 190 + 100 =
    // 290.
    EXPECT_EQ(level->height(), 140);
    EXPECT_EQ(level->GetController()->rowHeight, 140);
    EXPECT_EQ(preset->y(), 140);
    EXPECT_EQ(band->y(), 190);
    EXPECT_EQ(pane->BottomBevel->y(), 290);
    EXPECT_GT(marks.load(), 0);

    // Never below 50.
    HeaderDrag({8, 139}, {8, 12});
    // 12 - 0 + 4 = 16 gives 10, which is raised to the 50 floor.
    EXPECT_EQ(level->height(), 50);

    // The preset row's border does not resize: a press there moves the row below instead... or
    // nothing, when it is the border.
    marks = 0;
    // With level now 50 high, the preset row spans 50 to 100 and y 99 is its border; the drag
    // changes nothing and marks nothing.
    HeaderDrag({8, 99}, {8, 160});  // preset bottom at 100: not resizable, and no row interior
    EXPECT_EQ(preset->height(), 50);
    EXPECT_EQ(marks.load(), 0);

    // With Shift every row takes the new height, stacked from the top.
    HeaderDrag({8, 199}, {8, 216}, Qt::ShiftModifier);  // band: top 100, 200 -> 120
    for (PXAutomationChannelPanel* row : pane->Rows()) {
        EXPECT_EQ(row->height(), 120);
        EXPECT_EQ(row->GetController()->rowHeight, 120);
    }
    EXPECT_EQ(band->y(), 240);
    EXPECT_EQ(pane->BottomBevel->y(), 360);
}

TEST_F(AutomationPane, ReorderByDraggingAHeader)
{
    pane->AddChannel(*Controller(kinds, kLevel));   // 0..100
    pane->AddChannel(*Preset(kinds));               // 100..150
    pane->AddChannel(*Controller(kinds, kOn));      // 150..200
    pane->AddChannel(*Controller(tone, 1));         // 200..300, TestGen's Frequency
    // These are the controllers in the order they were added; each case starts again from this
    // order.
    const auto order = RowControllers();

    // Each case gives the header y pressed and the y released, the expected order as positions in
    // order, and whether the document gets marked.
    struct Case {
        int fromY, toY;
        std::vector<int> expected;  // positions into the order before the drag
        bool moves;
    } cases[] = {
        {50, 175, {1, 2, 0, 3}, true},   // the first row onto the third takes its place
        {175, 50, {2, 0, 1, 3}, true},   // and back up: the third row onto the first
        {50, 60, {0, 1, 2, 3}, false},   // onto itself: nothing
        {50, 900, {0, 1, 2, 3}, false},  // outside every row: nothing
        {250, 110, {0, 3, 1, 2}, true},
    };
    // A row dropped on another takes that row's place, and the rows between shift over. From y 250
    // (the fourth row) onto y 110 (the second), the order becomes {0, 3, 1, 2}.
    for (const Case& c : cases) {
        // Back to the first order.
        pane->RebuildChannels();
        for (size_t k = 0; k < order.size(); ++k) order[k]->rowIndex = static_cast<int32_t>(k);
        pane->RebuildChannels();
        ASSERT_EQ(RowControllers(), order);
        marks = 0;
        HeaderDrag({8, c.fromY}, {8, c.toY});
        std::vector<PXPropertyController*> expected;
        for (int k : c.expected) expected.push_back(order[static_cast<size_t>(k)]);
        EXPECT_EQ(RowControllers(), expected) << c.fromY << " -> " << c.toY;
        // After any drag the rows still stack from 0 without gaps, and each controller's rowIndex
        // equals its new position.
        int top = 0;
        for (size_t k = 0; k < pane->Rows().size(); ++k) {
            EXPECT_EQ(pane->Rows()[k]->y(), top);
            EXPECT_EQ(pane->Rows()[k]->GetController()->rowIndex, static_cast<int32_t>(k));
            top += pane->Rows()[k]->height();
        }
        EXPECT_EQ(marks.load() > 0, c.moves) << c.fromY << " -> " << c.toY;
    }
}

TEST_F(AutomationPane, TheOrderSurvivesASaveAndReload)
{
    pane->AddChannel(*Controller(kinds, kLevel));
    pane->AddChannel(*Controller(tone, 1));
    pane->AddChannel(*Controller(kinds, kBand));
    pane->RemoveChannel(*Controller(kinds, kLevel));
    pane->AddChannel(*Controller(kinds, kOn));
    // Once the level row is removed, the frequency row spans 0 to 100 and the band row 100 to 200,
    // so y 120 is in the band row and y 20 in the frequency row.
    HeaderDrag({8, 120}, {8, 20});  // the band row above the frequency
    std::vector<std::string> before;
    for (PXAutomationChannelPanel* row : pane->Rows()) before.push_back(PXAutomationChannelPanel::CaptionFor(*row->GetController()).toStdString());
    EXPECT_EQ(before, (std::vector<std::string>{"Kinds_1.Band", "TestGen_1.Frequency", "Kinds_1.On"}));

    // The order goes through the document's text form: the rows are cleared, the document is read
    // back, and the rows are rebuilt from what was read.
    std::stringstream text;
    ASSERT_TRUE(doc->WriteTo(text));
    pane->ClearChannels();
    bool changed = false;
    ASSERT_TRUE(doc->ReadFrom(text, changed));
    pane->RebuildChannels();
    std::vector<std::string> after;
    for (PXAutomationChannelPanel* row : pane->Rows()) after.push_back(PXAutomationChannelPanel::CaptionFor(*row->GetController()).toStdString());
    EXPECT_EQ(after, before);
}

TEST_F(AutomationPane, RebuildPlacesSharedAndBadIndicesAfterTheOthers)
{
    // Modes 2 and 3 both give a row; mode 3 shows the mute toggle down, as the check on row 0
    // below shows.
    for (int index : {kLevel, kOn, kBand}) Controller(kinds, index)->mode = 2;
    Controller(tone, 1)->mode = 3;
    // The stored indices are tone 0, level 1, band also 1, and on -5. Tone and level take places 0
    // and 1, then on and band follow, in that order.
    Controller(kinds, kLevel)->rowIndex = 1;
    Controller(kinds, kOn)->rowIndex = -5;
    Controller(kinds, kBand)->rowIndex = 1;
    Controller(tone, 1)->rowIndex = 0;
    // Heights out of bounds are brought into 50 to 2000: 7 becomes 50 and 999999 becomes 2000.
    Controller(kinds, kLevel)->rowHeight = 7;      // too low
    Controller(kinds, kBand)->rowHeight = 999999;  // too high
    pane->RebuildChannels();
    ASSERT_EQ(pane->Rows().size(), 4u);
    EXPECT_EQ(RowControllers(), (std::vector<PXPropertyController*>{Controller(tone, 1), Controller(kinds, kLevel),
                                                                      Controller(kinds, kOn), Controller(kinds, kBand)}));
    EXPECT_EQ(pane->Rows()[1]->height(), 50);
    EXPECT_EQ(pane->Rows()[3]->height(), 2000);
    // The rebuild writes each row's position back as its rowIndex, which replaces -5 and the
    // shared 1.
    for (size_t k = 0; k < pane->Rows().size(); ++k)
        EXPECT_EQ(pane->Rows()[k]->GetController()->rowIndex, static_cast<int32_t>(k));
    EXPECT_TRUE(pane->Rows()[0]->muteButton->Down());
    // An integer controller with a channel from a document gets no row.
    Controller(kinds, kSteps)->mode = 2;
    pane->RebuildChannels();
    EXPECT_EQ(pane->Rows().size(), 4u);
}

TEST_F(AutomationPane, RemovingRowsMovesTheOthersUp)
{
    pane->AddChannel(*Controller(kinds, kLevel));  // 0..100
    pane->AddChannel(*Controller(tone, 1));        // 100..200
    pane->AddChannel(*Controller(kinds, kOn));     // 200..250
    pane->AddChannel(*Controller(tone, 0));        // 250..350
    // Removing a channel takes the controller back to mode 0 and drops its points.
    pane->RemoveChannel(*Controller(kinds, kLevel));
    EXPECT_EQ(Controller(kinds, kLevel)->mode, 0);
    EXPECT_TRUE(static_cast<PXDoublePropertyController*>(Controller(kinds, kLevel))->points.empty());
    ASSERT_EQ(pane->Rows().size(), 3u);
    // The others move up by the removed 100: frequency to 0, on to 100, the last row to 150, and
    // the bottom line to 250.
    EXPECT_EQ(pane->Rows()[0]->y(), 0);
    EXPECT_EQ(pane->Rows()[1]->y(), 100);
    EXPECT_EQ(pane->BottomBevel->y(), 250);
    // Removing a channel that has none does nothing.
    pane->RemoveChannel(*Controller(kinds, kLevel));
    EXPECT_EQ(pane->Rows().size(), 3u);

    // RemoveContraptionChannels drops every row of one contraption. Both TestGen rows go, which
    // leaves the bool row at 0 with index 0 and the bottom line at 50.
    pane->RemoveContraptionChannels(*tone);
    ASSERT_EQ(pane->Rows().size(), 1u);
    EXPECT_EQ(pane->Rows()[0]->y(), 0);
    EXPECT_EQ(Controller(kinds, kOn)->rowIndex, 0);
    EXPECT_EQ(pane->BottomBevel->y(), 50);
    // With the last row gone, the bottom line goes back to -10.
    pane->RemoveContraptionChannels(*kinds);
    EXPECT_FALSE(pane->HasChannels());
    EXPECT_EQ(pane->BottomBevel->y(), -10);
}

TEST_F(AutomationPane, PlayPositionMarkerAndTimeline)
{
    pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    pane->UpdateTimeWindows();
    pane->AddChannel(*Controller(tone, 1));
    auto* editor = static_cast<KWTimelinePanel*>(pane->Rows()[0]->Editor());
    // u is the ruler width less its 10 pixels of margin. A column is time × u / visible range + 5,
    // the left margin; with u = 600, 96 ticks fall at 600 × 96 / 768 + 5 = 80.
    const int u = pane->TimeRulerPaintBox->width() - 10;
    pane->SetPlayPosition(96.0);
    EXPECT_EQ(pane->PlayMarkerColumn(), static_cast<int>(u * 96.0 / 768.0 + 5));
    // The editors draw a play line only while playing; the ruler marker is placed either way.
    EXPECT_EQ(editor->GetPlayColumn(), KWTimelinePanel::NoPlayColumn) << "not playing: no line";
    pane->StartPlaying();
    EXPECT_NE(editor->GetPlayColumn(), KWTimelinePanel::NoPlayColumn);
    pane->SetPlayPosition(192.0);
    EXPECT_EQ(editor->GetPlayTime(), 192.0);
    // Past the end the timeline grows, 768 ticks beyond the play position.
    pane->SetPlayPosition(5000.0);
    EXPECT_EQ(pane->HScrollBar->GetMax(), 5768.0);
    EXPECT_EQ(pane->PlayMarkerColumn(), TAutomationForm::kNoColumn) << "outside the window";
    pane->StopPlaying();
    EXPECT_EQ(editor->GetPlayColumn(), KWTimelinePanel::NoPlayColumn);
    // A NaN position is refused, so the position stays at 5000.
    pane->SetPlayPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(pane->PlayPosition(), 5000.0);
}

TEST_F(AutomationPane, RulerDragLocatesTheSong)
{
    pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    pane->UpdateTimeWindows();
    std::vector<double> located;
    // OnLocate receives each time a ruler drag picks; here it also moves the play position.
    pane->OnLocate = [&](double t) {
        located.push_back(t);
        pane->SetPlayPosition(t);
    };
    const int W = pane->TimeRulerPaintBox->width(), H = pane->TimeRulerPaintBox->height();
    // Above the marker strip nothing happens.
    QTest::mousePress(pane->TimeRulerPaintBox, Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    QTest::mouseRelease(pane->TimeRulerPaintBox, Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_TRUE(located.empty());
    // Mid-ruler in the strip, 5 + (W - 10) / 2 maps to about half of 768, within one pixel's worth
    // of ticks. The press alone starts drag mode 3 and locates once.
    QTest::mousePress(pane->TimeRulerPaintBox, Qt::LeftButton, Qt::NoModifier, QPoint(5 + (W - 10) / 2, H - 3));
    EXPECT_EQ(pane->DragMode(), 3);
    ASSERT_EQ(located.size(), 1u);
    EXPECT_NEAR(located.back(), 384.0, 768.0 / (W - 10));
    // Left of the ruler clamps to time 0.
    QTest::mouseMove(pane->TimeRulerPaintBox, QPoint(-40, H - 3));
    EXPECT_EQ(located.back(), 0.0) << "clamped to the left margin";
    // Right of the ruler clamps to the last column, W - 6, which maps to (W - 11) / (W - 10) of
    // the range.
    QTest::mouseMove(pane->TimeRulerPaintBox, QPoint(W + 40, H - 3));
    EXPECT_NEAR(located.back(), static_cast<double>(W - 11) / (W - 10) * 768.0, 1e-9);
    QTest::mouseRelease(pane->TimeRulerPaintBox, Qt::LeftButton, Qt::NoModifier, QPoint(W + 40, H - 3));
    // The release ends the drag and leaves the auto-scroll timer stopped.
    EXPECT_EQ(pane->DragMode(), 0);
    EXPECT_FALSE(pane->AutoScrollTimer->isActive());
}

TEST_F(AutomationPane, ScrollAtTheEndGrowsTheTimelineAndZoomKeepsAPositiveRange)
{
    // The window sits at the end, 2304 to 3072.
    pane->HScrollBar->SetParams(3072.0 - 768.0, 768.0, 0.0, 3072.0);
    pane->UpdateTimeWindows();
    pane->RulerBitmap();
    const double step = pane->LabelStep();
    ASSERT_GT(step, 0.0);
    // A line down moves by one label step and, with no room left, grows Max by the same step.
    pane->HScrollBarScroll(scLineDown, true);
    EXPECT_EQ(pane->HScrollBar->GetPosition(), 3072.0 - 768.0 + step);
    EXPECT_EQ(pane->HScrollBar->GetMax(), 3072.0 + step);

    // Zoom in until it stops; the rows follow the bar's window.
    pane->AddChannel(*Controller(tone, 1));
    // Twenty zoom steps are more than it takes to reach the limit; afterwards each editor shows
    // exactly the bar's window.
    for (int i = 0; i < 20; ++i) pane->HScrollBarZoomIn();
    const int u = pane->TimeRulerPaintBox->width() - 10;
    EXPECT_GE(u / pane->HScrollBar->GetVisibleRange(), kMaxPixelsPerTick);
    auto* editor = static_cast<KWTimelinePanel*>(pane->Rows()[0]->Editor());
    EXPECT_EQ(editor->GetTimeStart(), pane->HScrollBar->GetPosition());
    EXPECT_EQ(editor->GetTimeEnd(), pane->HScrollBar->GetPosition() + pane->HScrollBar->GetVisibleRange());
    // Zooming out ends with the whole timeline visible.
    for (int i = 0; i < 20; ++i) pane->HScrollBarZoomOut();
    EXPECT_EQ(pane->HScrollBar->GetVisibleRange(), pane->HScrollBar->GetMax());

    // Squeezing the pane to nothing and back never leaves a range that is not positive.
    for (int w : {5, 30, 0, 717, 80, 1400}) {
        pane->resize(w, 249);
        QApplication::processEvents();
        const double v = pane->HScrollBar->GetVisibleRange();
        EXPECT_TRUE(v > 0.0 && std::isfinite(v)) << w << ": " << v;
        EXPECT_GT(pane->HScrollBar->MinVisibleRange, 0.0);
        pane->RulerBitmap();  // a ruler too narrow for a label draws none
    }
}

TEST_F(AutomationPane, ARulerFarOutOnTheTimelineNeverLoops)
{
    // At 1.7e308, position * 2 overflows to infinity as Max. Label stepping and marker placement
    // must still return, which is all the test needs.
    for (double position : {1e15, 1e300, 1.7e308}) {
        pane->HScrollBar->SetParams(position, 768.0, 0.0, position * 2);
        pane->UpdateTimeWindows();
        pane->RulerBitmap();
        pane->SetPlayPosition(position + 10);
        SUCCEED();
    }
}

TEST_F(AutomationPane, TheTimeCursorFollowsADraggedPoint)
{
    pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    pane->UpdateTimeWindows();
    pane->AddChannel(*Controller(tone, 1));
    PXAutomationChannelPanel* row = pane->Rows()[0];
    // A row asks the pane for a time cursor at 96 ticks, and the pane puts it on the ruler at the
    // same column formula as the play marker.
    row->ShowTimeCursor(96.0);
    EXPECT_TRUE(pane->TimeCursorShown());
    const int u = pane->TimeRulerPaintBox->width() - 10;
    EXPECT_EQ(pane->TimeCursorColumn(), static_cast<int>(u * 96.0 / 768.0 + 5));
    // Hiding the cursor also leaves the auto-scroll timer stopped.
    row->HideTimeCursor();
    EXPECT_FALSE(pane->TimeCursorShown());
    EXPECT_FALSE(pane->AutoScrollTimer->isActive());
}

TEST_F(AutomationPane, EditorEditsMarkTheDocumentAndTheLatestPoint)
{
    pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    pane->UpdateTimeWindows();
    PXPropertyController* frequency = Controller(tone, 1);
    pane->AddChannel(*frequency);
    auto* editor = static_cast<KWBreakpointEdit*>(pane->Rows()[0]->Editor());
    auto& points = static_cast<PXDoublePropertyController*>(frequency)->points;
    ASSERT_EQ(points.size(), 1u);
    // A click on the curve's line (the last point's row, to the right) adds a point.
    int x0 = 0, y0 = 0;
    // PointToPixel gives the pixel of point 0, the first point at time 0, and its y is used for
    // the click.
    editor->PointToPixel(0, x0, y0);
    marks = 0;
    // This is the column for 384 ticks; the new point's time may differ by one pixel's worth, 768
    // / (width - 10).
    const QPoint at(editor->TimeToColumn(384.0), y0);
    QTest::mousePress(Client(editor), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(Client(editor), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].time, 384.0, 768.0 / (editor->width() - 10));
    EXPECT_GT(marks.load(), 0);
    // LatestPointTime follows the new point, and Max stays at least 768 past it, never below 3072.
    EXPECT_EQ(pane->LatestPointTime(), points[1].time);
    EXPECT_EQ(pane->HScrollBar->GetMax(), std::max(3072.0, points[1].time + 768.0));
}

}  // namespace

namespace {

TEST_F(AutomationPane, APictureOfTheFourKindsOfRows)
{
    pane->resize(TAutomationForm::kDesignWidth, 380);
    // Presets 0 and 6 are stored; the preset row's points below switch between those two numbers.
    kinds->StorePreset(0);
    kinds->StorePreset(6);
    pane->AddChannel(*Controller(kinds, kLevel));
    pane->AddChannel(*Controller(kinds, kBand));
    pane->AddChannel(*Preset(kinds));
    pane->AddChannel(*Controller(kinds, kOn));
    ASSERT_EQ(pane->Rows().size(), 4u);
    {
        // The points are written directly while the document context's lock is held.
        std::lock_guard lock(doc->GetContext()->GetLock());
        static_cast<PXDoublePropertyController*>(Controller(kinds, kLevel))->points = {
            {0.0, 0.5}, {96.0, 0.9}, {168.0, 0.2}, {288.0, 0.7}, {432.0, 0.35}, {576.0, 0.8}};
        static_cast<PXRangePropertyController*>(Controller(kinds, kBand))->points = {
            {0.0, 100.0f, 1000.0f}, {144.0, 600.0f, 1500.0f}, {288.0, 100.0f, 400.0f}, {480.0, 800.0f, 1900.0f}};
        Preset(kinds)->points = {{0.0, 0}, {192.0, 6}, {384.0, 0}};
        static_cast<PXBoolPropertyController*>(Controller(kinds, kOn))->points = {
            {0.0, true}, {120.0, false}, {240.0, true}, {600.0, false}};
    }
    pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
    pane->UpdateTimeWindows();
    // UpdateLatestPointTime runs after the direct writes, because the points did not come through
    // the editors.
    pane->UpdateLatestPointTime();
    pane->SetPlayPosition(216.0);
    pane->StartPlaying();
    // The second row, the band row, has its mute toggle clicked down for the picture.
    pane->Rows()[1]->muteButton->Click();
    QApplication::processEvents();
    Render(pane.get(), "automation-pane-four-kinds.png");
    // Every row is fully inside the scroll box's client, above the bottom line.
    EXPECT_LE(pane->BottomBevel->y() + 2, pane->CurvesScrollBox->viewport()->height());
    const QImage image = pane->grab().toImage();
    // The play marker stands on the ruler at its column.
    const QPoint marker = pane->TimeRulerPaintBox->mapTo(pane.get(), QPoint(pane->PlayMarkerColumn(), 23 - 5));
    EXPECT_EQ(image.pixelColor(marker), pane->palette().color(QPalette::Button));
}

}  // namespace
