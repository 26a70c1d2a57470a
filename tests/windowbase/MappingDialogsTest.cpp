// The parameter menu's dialogs: modulation (tree, sources, learn, limits, curve), Set Value and
// quick-map, driven offscreen; the end-to-end learn runs the engine on the null devices with the test
// MIDI input.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "DQPropertyUnits.h"
#include "ModalDialogs.h"
#include "KWMidiInput.h"
#include "KWMillisecondClock.h"
#include "KWNullAudio.h"
#include "PXMidiLearnEvent.h"
#include "PXMidiSourceGroup.h"
#include "PXParameterTexts.h"
#include "PXPropertyControllerTable.h"
#include "PXTestSignalGenerator.h"
#include "TConfigAutomationForm.h"
#include "TMappingCurvePaintBox.h"
#include "TQuickMapMIDIForm.h"
#include "TRealTimeEngine.h"
#include "TSetValueForm.h"
#include "TToolbarButton.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Kinds' property indexes: Pitch (double), Level, Steps (integer), On (bool), Band (range), Name, Mix.
constexpr int kPitch = 0, kSteps = 2, kOn = 3, kBand = 4;

// Posts a learn event carrying the key and then sends only that event type to the dialog at once,
// so the dialog has handled the key when this returns without running the event loop. In the tests
// the key's high byte is status plus channel and its low byte the number: 0xF107 binds status 0xF0
// on channel 1 (shown as "2") with number 7.
void Deliver(QObject* dialog, uint32_t key)
{
    QCoreApplication::postEvent(dialog, new PXMidiLearnEvent(key));
    QCoreApplication::sendPostedEvents(dialog, PXMidiLearnEvent::kType);
}

// Each case checks the number a source keeps once its kind is known: 14-bit (0xF0) keeps 0..31,
// maps 32..63 down by 32 (40 becomes 8, 63 becomes 31) and gives 0 above that; 7-bit (0xB0) keeps
// any number; the other statuses take no number and give 0.
TEST(MidiSourceKinds, NumbersFollowTheKindOfController)
{
    struct Case {
        uint8_t status;
        uint32_t number, expected;
    } cases[] = {
        {0xF0, 40, 8}, {0xF0, 70, 0}, {0xF0, 31, 31}, {0xF0, 32, 0}, {0xF0, 63, 31}, {0xB0, 90, 90},
        {0xE0, 7, 0},  {0xC0, 5, 0},  {0xD0, 5, 0},   {0x00, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PXMidiNumberForKind(c.status, c.number), c.expected) << int(c.status) << " " << c.number;
    // Item 2 of the kind list is the 14-bit entry; the source groups below also select it by index
    // 2.
    EXPECT_EQ(PXMidiBindingItem(0xF0), 2);
    EXPECT_EQ(PXMidiBindingItem(0x90), 0) << "a status the list does not hold shows as (None)";
}

// Fixture giving each test a fresh modulation dialog; tests call Open to preselect a parameter
// before showing it.
class ModulationDialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dialog = std::make_unique<TConfigAutomationForm>();
    }
    // The dialog is destroyed first, so it is already gone when the base fixture's own teardown
    // runs.
    void TearDown() override
    {
        dialog.reset();
        WindowTest::TearDown();
    }
    // Preselect runs before show, so the dialog first appears with the tree expanded and the
    // parameter's page filled in; a null contraption with index -1 opens it with nothing selected.
    void Open(PXContraption* c, int index)
    {
        dialog->Preselect(c, index);
        dialog->show();
    }
    std::unique_ptr<TConfigAutomationForm> dialog;
};

// The image index shows each parameter's state: 4 plain, 5 MIDI bound, 6 automated, 7 bound and
// automated, and the contraption node shows a combination of its children.
TEST_F(ModulationDialogTest, TreeShowsTheStateOfEveryParameter)
{
    PXContraption* a = Make("Kinds");
    PXContraption* b = Make("Kinds");
    PXPropertyControllerTable& ta = a->GetControllerTable();
    ta.Controller(kPitch)->GetPrimaryMidiClient()->SetBinding(0xB0, 0, 70);  // bound
    ta.Controller(kOn)->mode = 2;                                              // automated
    ta.Controller(kBand)->GetSecondaryMidiClient()->SetBinding(0xE0, 1, 0);    // bound by its width
    ta.Controller(kBand)->mode = 3;                                            // and automated
    // Nothing is preselected here, so both contraptions are listed and no parameter page is
    // filled.
    Open(nullptr, -1);
    ASSERT_EQ(dialog->TreeView1->topLevelItemCount(), 2);
    QTreeWidgetItem* node = dialog->TreeView1->topLevelItem(0);
    EXPECT_EQ(node->text(0), "Kinds_1");
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i) children << node->child(i)->text(0);
    EXPECT_EQ(children, (QStringList{"Preset Number", "Pitch", "Level", "Steps", "On", "Band", "Mix"}))
        << "the text property is not listed";
    // Index -1 is the Preset Number row. Band is bound only through its width client with mode 3,
    // and it still shows as bound and automated (7).
    struct Row {
        PXContraption* c;
        int index, image;
    } rows[] = {{a, -1, 4}, {a, kPitch, 5}, {a, 1, 4}, {a, kSteps, 4}, {a, kOn, 6}, {a, kBand, 7},
                {b, kPitch, 4}};
    for (const Row& r : rows)
        EXPECT_EQ(TConfigAutomationForm::ImageIndex(dialog->ItemOf(r.c, r.index)), r.image) << r.index;
    // The first contraption has plain, bound, automated and combined children and shows 3; the
    // second, with nothing set, shows 0.
    EXPECT_EQ(TConfigAutomationForm::ImageIndex(node), 3) << "a contraption combines its children";
    EXPECT_EQ(TConfigAutomationForm::ImageIndex(dialog->TreeView1->topLevelItem(1)), 0);
    EXPECT_EQ(PXModulationStates::Images().size(), 8u);
    // Nothing preselected: nothing shown, everything disabled.
    EXPECT_TRUE(dialog->ParameterNameLabel->text().isEmpty());
    EXPECT_TRUE(dialog->TotalRangeLabel->text().isEmpty());
    EXPECT_FALSE(dialog->GroupBox1->isEnabled());
    EXPECT_FALSE(dialog->UpperLimitEdit->isEnabled());
    EXPECT_FALSE(dialog->AutomateCheckBox->isVisible());
    // A contraption node cannot be selected.
    dialog->TreeView1->setCurrentItem(node);
    EXPECT_EQ(dialog->ShownController(), nullptr);
}

// Walks the tree through a range, an integer, a bool, the preset number and a double, checking
// that each kind sets its own labels, groups and edit modes.
TEST_F(ModulationDialogTest, ShowsEachKindOfParameter)
{
    PXContraption* a = Make("Kinds");
    Open(a, kBand);
    EXPECT_TRUE(dialog->TreeView1->topLevelItem(0)->isExpanded());
    EXPECT_EQ(dialog->ParameterNameLabel->text(), "Kinds_1.Band");
    EXPECT_EQ(dialog->GroupBox1->title(), "MIDI Control Source ( Center Value ) ");
    EXPECT_EQ(dialog->GroupBox2->title(), "MIDI Control Source ( Width ) ");
    EXPECT_FALSE(dialog->GroupBox2->isHidden());
    // A range shows its centre and width sources in two groups, and its total range reads from
    // minimum to maximum in its units.
    EXPECT_EQ(dialog->TotalRangeLabel->text(), "20.00 Hz to 2000.00 Hz");

    // An integer parameter hides the width group and the automation row and limits the upper edit
    // to integers.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kSteps));
    EXPECT_EQ(dialog->TotalRangeLabel->text(), "-10 to 10");
    EXPECT_TRUE(dialog->AutomateCheckBox->isHidden()) << "integer properties have no automation row";
    EXPECT_TRUE(dialog->UpperLimitEdit->GetIntegersOnly());
    EXPECT_TRUE(dialog->GroupBox2->isHidden());
    EXPECT_EQ(dialog->GroupBox1->title(), "MIDI Control Source");

    // A bool shows its range as words and keeps its limit edits disabled, but it can be automated.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kOn));
    EXPECT_EQ(dialog->TotalRangeLabel->text(), "true or false");
    EXPECT_FALSE(dialog->UpperLimitEdit->isEnabled());
    EXPECT_FALSE(dialog->AutomateCheckBox->isHidden());

    // The preset number is the row with index -1; it has a range of its own and no smoothing.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, -1));
    EXPECT_EQ(dialog->TotalRangeLabel->text(), "1 to 20");
    EXPECT_EQ(dialog->ParameterNameLabel->text(), "Kinds_1.Preset Number");
    EXPECT_FALSE(dialog->SmoothingEdit->isEnabled());

    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kPitch));
    EXPECT_FALSE(dialog->UpperLimitEdit->GetIntegersOnly());
    EXPECT_DOUBLE_EQ(dialog->UpperLimitEdit->GetValue(), 20000.0);
    EXPECT_EQ(dialog->UpperLimitUnitsLabel->text(), "Hz");

    // A contraption node, clicked or reached with the keys, leaves the shown parameter as it is.
    PXPropertyController* shown = dialog->ShownController();
    QTreeWidgetItem* node = dialog->TreeView1->topLevelItem(0);
    dialog->TreeView1->setCurrentItem(node);
    EXPECT_EQ(dialog->ShownController(), shown);
    QTest::mouseClick(dialog->TreeView1->viewport(), Qt::LeftButton, {},
                      dialog->TreeView1->visualItemRect(node).center());
    EXPECT_EQ(dialog->ShownController(), shown);
    EXPECT_EQ(dialog->ParameterNameLabel->text(), "Kinds_1.Pitch");
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kPitch));
    dialog->TreeView1->setFocus();
    QTest::keyClick(dialog->TreeView1, Qt::Key_Home);
    EXPECT_EQ(dialog->ShownController(), shown);
}

// Each source edit writes straight to the controller's MIDI client, converts the number when the
// kind changes and marks the document as edited.
TEST_F(ModulationDialogTest, EditingSourcesSetsTheBindingAndMarksTheDocument)
{
    PXContraption* a = Make("Kinds");
    PXMidiControlClient* client = a->GetControllerTable().Controller(kPitch)->GetPrimaryMidiClient();
    client->SetBinding(0xB0, 4, 40);
    Open(a, kPitch);
    // Primary is the group for the centre (or single) source. The channel combo shows the 0-based
    // channel 4 as "5".
    PXMidiSourceGroup& g = *dialog->Primary;
    EXPECT_EQ(g.ControllerComboBox->currentText(), "7 bit Control Change");
    EXPECT_EQ(g.ChannelComboBox->currentText(), "5");
    EXPECT_EQ(g.ControlNumberEdit->GetValue(), 40);
    marks = 0;
    // Calling the change handler directly stands in for the signal. Going from 7-bit to 14-bit
    // turns 40 into 8, through the same rule as PXMidiNumberForKind, and caps the edit at 31.
    g.ControllerComboBox->setCurrentIndex(2);
    g.ControllerComboBoxChange();
    EXPECT_EQ(client->GetNumber(), 8u) << "7-bit 40 is 14-bit 8";
    EXPECT_EQ(client->GetStatus(), 0xF0);
    EXPECT_EQ(g.ControlNumberEdit->GetValue(), 8);
    EXPECT_EQ(g.ControlNumberEdit->GetMax(), 31);
    EXPECT_GT(marks.load(), 0);
    // Item 5 stores status 0xE0 with no number, so the number edit is disabled and the tree row
    // shows as bound (5).
    g.ControllerComboBox->setCurrentIndex(5);
    g.ControllerComboBoxChange();
    EXPECT_EQ(client->GetStatus(), 0xE0);
    EXPECT_EQ(client->GetNumber(), 0u);
    EXPECT_FALSE(g.ControlNumberEdit->isEnabled());
    EXPECT_EQ(TConfigAutomationForm::ImageIndex(dialog->ItemOf(a, kPitch)), 5);

    // Selecting Steps and then Pitch again makes the page reload from the new binding; 70 lies
    // above 63, so the 14-bit switch gives 0.
    client->SetBinding(0xB0, 0, 70);
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kSteps));
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kPitch));
    g.ControllerComboBox->setCurrentIndex(2);
    g.ControllerComboBoxChange();
    EXPECT_EQ(client->GetNumber(), 0u) << "controller 70 has no 14-bit pair";

    // The number edit takes its maximum before its value: a 7-bit 90 shown after a 14-bit source.
    client->SetBinding(0xB0, 0, 90);
    // Steps gets a 14-bit source so that its page leaves the edit's maximum at 31. When Pitch
    // loads next, its 90 would be clamped to 31 if the value were set before the maximum.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kSteps));
    a->GetControllerTable().Controller(kSteps)->GetPrimaryMidiClient()->SetBinding(0xF0, 0, 3);
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kPitch));
    EXPECT_EQ(g.ControlNumberEdit->GetValue(), 90);
}

// A learnt key only binds while a group's learn button is down; it fills that group from the key,
// writes the client and releases the button.
TEST_F(ModulationDialogTest, LearntKeyBindsThePressedSource)
{
    PXContraption* a = Make("Kinds");
    Open(a, kBand);
    PXRangePropertyController* band = static_cast<PXRangePropertyController*>(a->GetControllerTable().Controller(kBand));
    // No learn button is down yet, so the key must leave the client unbound (status 0).
    Deliver(dialog.get(), 0xF107);
    EXPECT_EQ(band->GetPrimaryMidiClient()->GetStatus(), 0) << "no button down: ignored";
    dialog->Primary->SetLearnDown(true);
    marks = 0;
    // 0xF107 splits into status 0xF0, channel 1 and number 7, which the combos show as "14 bit
    // Control Change" and channel "2".
    Deliver(dialog.get(), 0xF107);
    const PXMidiSourceGroup& g = *dialog->Primary;
    EXPECT_EQ(g.ControllerComboBox->currentText(), "14 bit Control Change");
    EXPECT_EQ(g.ChannelComboBox->currentText(), "2");
    EXPECT_EQ(g.ControlNumberEdit->GetValue(), 7);
    EXPECT_FALSE(g.LearnDown());
    EXPECT_EQ(band->GetPrimaryMidiClient()->GetStatus(), 0xF0);
    EXPECT_EQ(band->GetPrimaryMidiClient()->GetChannel(), 1u);
    EXPECT_EQ(band->GetPrimaryMidiClient()->GetNumber(), 7u);
    EXPECT_GT(marks.load(), 0);
    // With only the width group armed, 0xE300 binds the secondary client to status 0xE0 on channel
    // 3 and leaves the centre as it was.
    dialog->Secondary->SetLearnDown(true);
    Deliver(dialog.get(), 0xE300);
    EXPECT_EQ(band->GetSecondaryMidiClient()->GetStatus(), 0xE0);
    EXPECT_EQ(band->GetSecondaryMidiClient()->GetChannel(), 3u);
    EXPECT_EQ(band->GetPrimaryMidiClient()->GetStatus(), 0xF0) << "the centre keeps its source";
}

// Limit, smoothing and automate edits write the controller and count as user edits; equal limits
// must still give finite values.
TEST_F(ModulationDialogTest, LimitsSmoothingAndAutomateWriteTheController)
{
    PXContraption* a = Make("Kinds");
    Open(a, kPitch);
    auto* pitch = static_cast<PXDoublePropertyController*>(a->GetControllerTable().Controller(kPitch));
    marks = 0;
    // Each edit is followed by its change handler, standing in for the signal; the three handlers
    // give the three marks checked below.
    dialog->UpperLimitEdit->SetValue(880.0);
    dialog->UpperLimitEditChange();
    dialog->LowerLimitEdit->SetValue(880.0);
    dialog->LowerLimitEditChange();
    dialog->SmoothingEdit->SetValue(2.0);
    dialog->SmoothingEditChange();
    EXPECT_EQ(pitch->upperLimit, 880.0);
    EXPECT_EQ(pitch->lowerLimit, 880.0);
    EXPECT_EQ(pitch->GetSmoothing(), 2.0f);
    EXPECT_EQ(marks.load(), 3) << "each edit is a user edit";
    // Equal limits: every MIDI value maps to that limit, never to NaN.
    {
        // The MIDI value is written under the lock of TheMidiControlServer, the same lock the
        // controller's MIDI side is driven under.
        std::lock_guard lock(TheMidiControlServer);
        pitch->OnMidiValue(16383);
    }
    // The repeated updates let the smoothing of 2.0 set above settle, so the value read is the
    // final one. With both limits at 880 a zero span must map the full value 16383 to 880, not to
    // NaN.
    for (int i = 0; i < 2000; ++i) pitch->Update(0.0, 0);
    EXPECT_TRUE(std::isfinite(Kinds(a).pitch.Get()));
    EXPECT_NEAR(Kinds(a).pitch.Get(), 880.0, 1e-6);
    // The range controller divides by the span of its limits: equal limits stay defined.
    auto* band = static_cast<PXRangePropertyController*>(a->GetControllerTable().Controller(kBand));
    // Selecting Band moves the limit edits over to the range controller before its limits are made
    // equal.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kBand));
    dialog->UpperLimitEdit->SetValue(500.0);
    dialog->UpperLimitEditChange();
    dialog->LowerLimitEdit->SetValue(500.0);
    dialog->LowerLimitEditChange();
    {
        std::lock_guard lock(TheMidiControlServer);
        band->OnMidiCentre(9000);
        band->OnMidiWidth(4000);
    }
    band->Update(0.0, 0);
    EXPECT_TRUE(std::isfinite(Kinds(a).band.GetLow()) && std::isfinite(Kinds(a).band.GetHigh()));

    // The automation row is checked on Pitch; the assertion stops the test if the row is hidden.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kPitch));
    ASSERT_FALSE(dialog->AutomateCheckBox->isHidden());
    marks = 0;
    dialog->AutomateCheckBox->click();
    EXPECT_EQ(pitch->mode, 2);
    EXPECT_EQ(host->automationRows, 1);
    EXPECT_EQ(TConfigAutomationForm::ImageIndex(dialog->ItemOf(a, kPitch)), 6);
    // A point is recorded so that turning automation off has something to clear.
    pitch->RecordPoint(5.0);
    dialog->AutomateCheckBox->click();
    EXPECT_EQ(pitch->mode, 0);
    EXPECT_TRUE(pitch->points.empty());
    EXPECT_EQ(marks.load(), 2);
    // Close marks the document too.
    marks = 0;
    dialog->OKButton->click();
    EXPECT_EQ(marks.load(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

// ---- the curve editor ---------------------------------------------------------------------------------------------

class CurveEditorTest : public ModulationDialogTest {
protected:
    // Every curve test starts on Pitch's range page, so the paint box edits the curve of that
    // continuous controller.
    void SetUp() override
    {
        ModulationDialogTest::SetUp();
        a = Make("Kinds");
        Open(a, kPitch);
        dialog->PageControl1->setCurrentWidget(dialog->RangeTabSheet);
        box = dialog->MappingCurvePaintBox;
        // The test works on the controller's own curve object, so its changes show up in the box
        // at once.
        curve = &static_cast<PXContinuousPropertyController*>(a->GetControllerTable().Controller(kPitch))->curve;
    }
    std::vector<MIDIMappingPoint>& Points() { return curve->Points(); }
    PXContraption* a = nullptr;
    TMappingCurvePaintBox* box = nullptr;
    PXMIDIMappingCurve* curve = nullptr;
};

// The box is 142 pixels square with a 128-pixel area at offset 7. Output runs along x (0 at x 7, 1
// at x 135) and input up y (0 at y 135, 16384 at y 7), so one pixel is 128 input steps.
TEST_F(CurveEditorTest, GeometryAndInsertion)
{
    ASSERT_EQ(box->size(), QSize(142, 142));
    const PXCurveGeometry g = box->Geometry();
    EXPECT_EQ(g.ox, 7);
    EXPECT_EQ(g.oy, 7);
    EXPECT_EQ(g.PointAt(Points()[0]), QPoint(7, 135));
    EXPECT_EQ(g.PointAt(Points()[1]), QPoint(135, 7));
    marks = 0;
    // The press is neither on a point nor on the line, so nothing is added and no drag starts.
    box->MappingCurvePaintBoxMouseDown(20, 40);  // away from the line
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_FALSE(box->IsDragging());
    // Pressing on an existing point selects it instead of adding one.
    box->MappingCurvePaintBoxMouseDown(135, 7);   // on the top row (the last point): a hit, no insert
    EXPECT_EQ(Points().size(), 2u);
    box->MappingCurvePaintBoxMouseUp();
    // y 2 lies above the area and is clamped to y 7, the last point's row, so the press hits that
    // point.
    box->MappingCurvePaintBoxMouseDown(133, 2);   // above the area, beside the last point: clamped to the top row
    EXPECT_EQ(Points().size(), 2u);
    box->MappingCurvePaintBoxMouseUp();
    // At (71, 71) the line gives input (135-71)*128 = 8192 and output (71-7)/128 = 0.5; a new
    // point is inserted there and dragged at once.
    box->MappingCurvePaintBoxMouseDown(71, 71);
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_EQ(Points()[1].input, 8192);
    EXPECT_EQ(Points()[1].output, 0.5);
    EXPECT_TRUE(box->IsDragging());
    EXPECT_EQ(box->SelectedPoint(), 1);
    EXPECT_TRUE(dialog->MapInputLabel->isVisibleTo(dialog.get()));
    // The input label shows 8192/128 = 64 in 7-bit steps. The output reads 20 + 0.5 * (20000 - 20)
    // = 10010 Hz, taken from Pitch's limits.
    EXPECT_EQ(dialog->MapInputLabel->text(), "64");
    EXPECT_EQ(dialog->MapOutputLabel->text(), "10010.00 Hz");
    EXPECT_GT(marks.load(), 0);
    box->MappingCurvePaintBoxMouseUp();
    // A fractional output: a press on the line of a steep segment.
    Points() = {{0, 0.0}, {8192, 0.1}, {16384, 1.0}};
    box->Invalidate();
    // y 103 is input 32*128 = 4096, where the first segment gives output 0.05. That is 6.4 pixels,
    // rounded to v = 6, so the stored output is 6/128 even though the press was at x 10.
    box->MappingCurvePaintBoxMouseDown(7 + 3, 135 - 32);  // input 4096: output 0.05 -> v = 6
    ASSERT_EQ(Points().size(), 4u);
    EXPECT_EQ(Points()[1].input, 4096);
    EXPECT_DOUBLE_EQ(Points()[1].output, 6 / 128.0);
    box->MappingCurvePaintBoxMouseUp();
    // A press below the area counts as the bottom row: the first point is hit.
    box->MappingCurvePaintBoxMouseDown(7, 141);
    EXPECT_EQ(box->SelectedPoint(), 0);
    box->MappingCurvePaintBoxMouseUp();
}

// Dragging keeps an inner point's input between its neighbours and snaps it to the grid; the end
// points keep their inputs and are never deleted.
TEST_F(CurveEditorTest, DraggingKeepsEndsAndNeighbours)
{
    // A curve from a document whose inputs are no multiples of 128.
    Points() = {{0, 0.0}, {5000, 0.2}, {5100, 0.6}, {9000, 0.7}, {16384, 1.0}};
    box->Invalidate();
    const PXCurveGeometry g = box->Geometry();
    const QPoint p2 = g.PointAt(Points()[2]);
    box->MappingCurvePaintBoxMouseDown(p2.x(), p2.y());
    ASSERT_EQ(box->SelectedPoint(), 2);
    // Whatever y the pointer reaches, the input stays between the neighbours at 5000 and 9000,
    // including positions just above and below the point.
    for (int y : {0, 140, p2.y() - 1, p2.y() + 1, p2.y() + 2}) {
        box->MappingCurvePaintBoxMouseMove(p2.x(), y);
        EXPECT_GE(Points()[2].input, 5000) << y;
        EXPECT_LE(Points()[2].input, 9000) << y;
    }
    // x 200 lies outside the area, so release there would delete the point; while that is pending
    // the readout is hidden.
    box->MappingCurvePaintBoxMouseMove(200, p2.y());
    EXPECT_TRUE(box->IsDeletePending());
    EXPECT_FALSE(dialog->MapOutputLabel->isVisibleTo(dialog.get()));
    // Coming back inside cancels the deletion. x 100 gives output 93/128, and the input is taken
    // from the row, so it lands on a multiple of 128.
    box->MappingCurvePaintBoxMouseMove(100, g.oy + 64);  // back in: kept
    EXPECT_FALSE(box->IsDeletePending());
    EXPECT_EQ(Points()[2].output, (100 - 7) / 128.0);
    EXPECT_EQ(Points()[2].input % 128, 0);
    // Released below the area, the inner point is deleted, leaving four points in a valid order.
    box->MappingCurvePaintBoxMouseMove(p2.x(), 200);
    box->MappingCurvePaintBoxMouseUp();
    ASSERT_EQ(Points().size(), 4u) << "released outside: deleted";
    EXPECT_TRUE(PXMIDIMappingCurve::IsValid(Points()));
    // The ends move only sideways and are never deleted.
    box->MappingCurvePaintBoxMouseDown(7, 135);
    // The first point keeps input 0 however y moves; x 40 gives output 33/128.
    box->MappingCurvePaintBoxMouseMove(40, 60);
    EXPECT_EQ(Points().front().input, 0);
    EXPECT_EQ(Points().front().output, 33 / 128.0);
    // Far outside, an end point is clamped to output 0 instead of being deleted, which leaves four
    // points.
    box->MappingCurvePaintBoxMouseMove(-50, 300);
    box->MappingCurvePaintBoxMouseUp();
    EXPECT_EQ(Points().size(), 4u);
    EXPECT_EQ(Points().front().output, 0.0);
    const QPoint last = g.PointAt(Points().back());
    box->MappingCurvePaintBoxMouseDown(last.x(), last.y());
    // The last point also keeps its input of 16384; moved 30 pixels left from x 135 it ends at
    // output 98/128.
    box->MappingCurvePaintBoxMouseMove(last.x() - 30, 100);
    box->MappingCurvePaintBoxMouseUp();
    EXPECT_EQ(Points().back().input, 16384);
    EXPECT_EQ(Points().back().output, 98 / 128.0);
    // Nothing selected: the mouse does nothing.
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kOn));
    EXPECT_EQ(box->Curve(), nullptr);
    box->MappingCurvePaintBoxMouseDown(71, 71);
    EXPECT_FALSE(box->IsDragging());
}

// The readout goes from the lower limit at output 0 to the upper at output 1, even when the lower
// limit is larger.
TEST_F(CurveEditorTest, InvertedLimitsReadOutFromLowerToUpper)
{
    dialog->UpperLimitEdit->SetValue(100.0);
    dialog->UpperLimitEditChange();
    dialog->LowerLimitEdit->SetValue(1000.0);
    dialog->LowerLimitEditChange();
    // Moving without a press only updates the readout: x 7 is output 0, which reads the lower
    // limit of 1000 Hz.
    box->MappingCurvePaintBoxMouseMove(7, 71);
    EXPECT_EQ(dialog->MapOutputLabel->text(), "1000.00 Hz");
    box->MappingCurvePaintBoxMouseMove(135, 71);
    EXPECT_EQ(dialog->MapOutputLabel->text(), "100.00 Hz");
}

// ---- Set Value ----------------------------------------------------------------------------------------------------

TEST_F(WindowTest, SetValueWritesInOrderAndCancelWritesNothing)
{
    // The dialog's two buttons decide the result: OK writes the typed values in order and returns
    // true, while Button2 returns false and writes nothing.
    PXContraption* a = Make("Kinds");
    TSetValueForm form;
    WhenOpen<TSetValueForm>([](TSetValueForm* f) {
        EXPECT_EQ(f->PrimaryValueLabel->text(), "Maximum Value:");
        EXPECT_TRUE(f->SecondaryValueEdit->isVisible());
        f->PrimaryValueEdit->SetValue(150.0);
        f->SecondaryValueEdit->SetValue(900.0);
        f->OKButton->click();
    });
    // For a range both edits are written, 150 as the low end and 900 as the high end.
    EXPECT_TRUE(ShowSetValue(*a, kBand, &form));
    EXPECT_EQ(Kinds(a).band.GetLow(), 150.0f);
    EXPECT_EQ(Kinds(a).band.GetHigh(), 900.0f);
    EXPECT_EQ(form.ParameterNameLabel->text(), "Kinds_1.Band");

    Kinds(a).pitch.Set(440.0);
    // Button2 cancels; the 1000 typed before it must not reach the parameter.
    WhenOpen<TSetValueForm>([](TSetValueForm* f) {
        EXPECT_FALSE(f->SecondaryValueEdit->isVisible());
        EXPECT_EQ(f->PrimaryValueEdit->GetValue(), 440.0);
        f->PrimaryValueEdit->SetValue(1000.0);
        f->Button2->click();
    });
    EXPECT_FALSE(ShowSetValue(*a, kPitch, &form));
    EXPECT_EQ(Kinds(a).pitch.Get(), 440.0);

    Kinds(a).steps.Set(-3);
    // The edit opens on the current integer value, and the range text matches the modulation
    // dialog's.
    WhenOpen<TSetValueForm>([](TSetValueForm* f) {
        EXPECT_EQ(f->PrimaryValueEdit->GetValue(), -3.0);
        EXPECT_EQ(f->TotalRangeLabel->text(), "-10 to 10");
        f->PrimaryValueEdit->SetValue(7.0);
        f->OKButton->click();
    });
    EXPECT_TRUE(ShowSetValue(*a, kSteps, &form));
    EXPECT_EQ(Kinds(a).steps.Get(), 7);
    WhenOpen<TSetValueForm>([](TSetValueForm* f) {
        EXPECT_EQ(f->TotalRangeLabel->text(), "true or false");
        f->PrimaryValueEdit->SetValue(1.0);
        f->OKButton->click();
    });
    EXPECT_TRUE(ShowSetValue(*a, kOn, &form));
    EXPECT_TRUE(Kinds(a).on.Get());
    // Index 5 is the text property; the call returns false, so no form handler is queued here.
    EXPECT_FALSE(ShowSetValue(*a, 5, &form)) << "a text property has no Set Value";
}

// The range text joins minimum and maximum as the units show them: panning in its own words,
// abstract integers as bare numbers, frequency with two decimals and Hz.
TEST(ParameterTexts, TotalRangeForms)
{
    DQPropertyInfo pan("Pan", DQProperty::DoubleType, &DQPanningUnitsInstance, 0.0, 1.0, true);
    EXPECT_EQ(PXTotalRangeText(pan), "-100% (left) to 100% (right)");
    DQPropertyInfo waveform("Waveform", DQProperty::IntType, &DQAbstractUnitsInstance, 0.0, 1.0, true);
    EXPECT_EQ(PXTotalRangeText(waveform), "0 to 1");
    DQPropertyInfo freq("Frequency", DQProperty::DoubleType, &DQFrequencyUnitsInstance, 20.0, 20000.0, true);
    EXPECT_EQ(PXTotalRangeText(freq), "20.00 Hz to 20000.00 Hz");
}

// The number a value shows in display units: the decimals of the units' own text of it.
TEST(ParameterTexts, DisplayNumberHasTheUnitsDecimals)
{
    struct Case {
        const DQPropertyUnits& units;
        double stored, minimum, maximum;
        const char* expected;
    };
    const Case cases[] = {
        {DQGainUnitsInstance, 0.501187, 0.0, 1.0, "-6.00"},  // "-6.00 dB"
        {DQGainUnitsInstance, 0.0, 0.0, 1.0, "-oo"},         // "-oo dB": the units' word, as they show it
        {DQGainUnitsInstance, 0.9999999, 0.0, 1.0, "0.00"},  // no sign on a zero
        {DQFrequencyUnitsInstance, 440.123456, 20.0, 20000.0, "440.12"},
        {DQFractionUnitsInstance, 0.333333, 0.0, 1.0, "33"},
        {DQPanningUnitsInstance, 0.25, 0.0, 1.0, "-50"},
        {DQPanningUnitsInstance, 0.5, 0.0, 1.0, "0"},  // "  ><  "
        {DQTranspositionUnitsInstance, 1.5, 1.0, 4.0, "702"},
        {DQTimeMillisecondsUnitsInstance, 250.0, 0.0, 1000.0, "250.000000"},
        {DQAbstractUnitsInstance, 0.123456, 0.0, 1.0, "0.12"},
    };
    // On failure each case logs the units' full text of the value, so it can be compared with the
    // number expected.
    for (const Case& k : cases)
        EXPECT_EQ(PXDisplayNumberText(k.units, k.stored, k.minimum, k.maximum).toStdString(), k.expected)
            << k.units.Format(k.stored);
    EXPECT_TRUE(PXDisplayNumberText(DQTranspositionUnitsInstance, -1.0, 1.0, 4.0).isEmpty()) << "no value in cents";
}

// Silence reads "-oo" wherever a gain is typed, and "-oo" (or anything at or below the lowest
// number shown) stores silence itself; other units keep their numbers and conversions.
TEST(ParameterTexts, AWordForTheMinimumStoresTheMinimum)
{
    // Only gain has a word for its minimum; frequency and panning return empty, so they show their
    // numbers.
    EXPECT_EQ(PXMinimumWord(DQGainUnitsInstance, 0.0).toStdString(), "-oo");
    EXPECT_TRUE(PXMinimumWord(DQFrequencyUnitsInstance, 20.0).isEmpty());
    EXPECT_TRUE(PXMinimumWord(DQPanningUnitsInstance, 0.0).isEmpty()) << "\"< 100%\" is a number";
    // For gain, any decibel value at or below the silence level stores 0, and -6.0206 dB gives an
    // amplitude of about 0.5; frequency stores 20 as 20.
    EXPECT_EQ(PXStoredValue(DQGainUnitsInstance, DQGainUnits::kSilenceDecibels, 0.0), 0.0);
    EXPECT_EQ(PXStoredValue(DQGainUnitsInstance, -300.0, 0.0), 0.0);
    EXPECT_NEAR(PXStoredValue(DQGainUnitsInstance, -6.0206, 0.0), 0.5, 1e-6);
    EXPECT_EQ(PXStoredValue(DQFrequencyUnitsInstance, 20.0, 20.0), 20.0);
}

// A 32-bit value as it was typed: the shortest text that reads back as the same float.
TEST(ParameterTexts, FloatTextIsTheShortestThatReadsBack)
{
    // Each text is read into a float and must come back unchanged, so no extra digits from the
    // float's inexact value appear.
    for (const char* typed : {"0.2", "0", "60", "0.05", "1.3", "0.0001", "12.345"})
        EXPECT_EQ(PXFloatText(std::stof(typed)).toStdString(), typed);
}

// ---- quick-map ----------------------------------------------------------------------------------------------------

TEST_F(WindowTest, QuickMapHeightsAndSequence)
{
    // Quick-map sizes itself by parameter kind and, with the MIDI input open, learns the centre,
    // waits, learns the width and then closes.
    PXContraption* a = Make("Kinds");
    KWMidiTestInput::Enable(true);
    auto engine = std::make_unique<TRealTimeEngine>();
    // The last MIDI input name is taken as the test input enabled above; -1 is passed as the
    // second device.
    engine->SetMidiDevices(static_cast<int>(engine->GetMidiInputDeviceNames().size()) - 1, -1);
    engine->OpenMidiControllers();
    host->engine = engine.get();
    const DQPropertyTable* table = a->GetSignalProcessor()->GetPropertyTable();

    TQuickMapMIDIForm form;
    ASSERT_TRUE(form.Prepare(*a, kPitch, *table->GetPropertyInfo(kPitch)));
    // One source group gives 145 pixels; a range adds the width group and gives 263.
    EXPECT_EQ(form.size(), QSize(387, 145));
    ASSERT_TRUE(form.Prepare(*a, kBand, *table->GetPropertyInfo(kBand)));
    EXPECT_EQ(form.size(), QSize(387, 263));
    EXPECT_EQ(form.GroupBox1->title(), "MIDI Control Source ( Center Value )");
    EXPECT_EQ(form.QuickMapDelay->interval(), 300);
    EXPECT_FALSE(form.Prepare(*a, 5, *table->GetPropertyInfo(5))) << "no controller for a text property";

    ASSERT_TRUE(form.Prepare(*a, kBand, *table->GetPropertyInfo(kBand)));
    form.show();
    // With a MIDI input open, Prepare and show arm the primary learn button, so auto-learn starts
    // by itself.
    EXPECT_TRUE(form.AutoLearn());
    EXPECT_TRUE(form.Primary->LearnDown());
    marks = 0;
    // 0xF10A binds the centre to 14-bit number 10 on channel 1 and starts the 300 ms pause. The
    // width stays unarmed until the pause ends, so one control cannot bind both.
    Deliver(&form, 0xF10A);
    EXPECT_TRUE(form.QuickMapDelay->isActive()) << "the pause before the width";
    EXPECT_FALSE(form.Secondary->LearnDown());
    EXPECT_TRUE(form.isVisible());
    // Calling the timer handler ends the pause at once instead of waiting 300 ms.
    form.QuickMapDelayTimer();
    EXPECT_TRUE(form.Secondary->LearnDown());
    Deliver(&form, 0xF10B);
    EXPECT_FALSE(form.isVisible()) << "closes when both are learnt";
    EXPECT_EQ(form.result(), QDialog::Accepted);
    PXPropertyController* band = a->GetControllerTable().Controller(kBand);
    EXPECT_EQ(band->GetPrimaryMidiClient()->GetNumber(), 10u);
    EXPECT_EQ(band->GetSecondaryMidiClient()->GetNumber(), 11u);
    EXPECT_GE(marks.load(), 2);

    // A change by hand ends the sequence: the next learnt source leaves the dialog open.
    ASSERT_TRUE(form.Prepare(*a, kPitch, *table->GetPropertyInfo(kPitch)));
    form.show();
    // A change by hand turns auto-learn off; the learnt key still binds number 0x42, but the form
    // stays open until it is rejected.
    form.Primary->ChannelComboBox->setCurrentIndex(4);
    form.Primary->ChannelComboBoxChange();
    EXPECT_FALSE(form.AutoLearn());
    Deliver(&form, 0xB242);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(a->GetControllerTable().Controller(kPitch)->GetPrimaryMidiClient()->GetNumber(), 0x42u);
    form.reject();

    // The engine is cleared from the host first, then the controllers are closed and the engine
    // destroyed, and the test input is disabled last.
    host->engine = nullptr;
    engine->CloseMidiControllers();
    engine.reset();
    KWMidiTestInput::Enable(false);
}

// Measures the frequency of the null output's left channel from its upward zero crossings.
struct FrequencyMeter {
    // Samples come from the audio output's callback thread and are read by the test thread, so
    // every access takes this mutex.
    std::mutex mutex;
    std::vector<int16_t> left;
    // Keeps only the first channel of each interleaved frame.
    void Take(const int16_t* s, uint32_t frames, int channels)
    {
        std::lock_guard lock(mutex);
        for (uint32_t i = 0; i < frames; ++i) left.push_back(s[i * channels]);
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        left.clear();
    }
    size_t Frames()
    {
        std::lock_guard lock(mutex);
        return left.size();
    }
    // Leaves out the first `skip` frames: they were made before the change and were still queued.
    double Hz(size_t skip)
    {
        std::lock_guard lock(mutex);
        int first = -1, last = -1, count = 0;
        // Starting at skip + 1 means the first pair checked is made only of frames that were kept.
        for (size_t i = skip + 1; i < left.size(); ++i) {
            if (left[i - 1] < 0 && left[i] >= 0) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
                ++count;
            }
        }
        // The rate is fixed at 44100. Three crossings at frames 100, 200 and 300 give 2 * 44100 /
        // 200 = 441 Hz; fewer than two crossings give 0.
        return count > 1 ? (count - 1) * 44100.0 / (last - first) : 0.0;
    }
};

// Runs the real engine on the null audio devices with the test MIDI input: quick-map learns a
// controller, and moving it changes the generator's frequency as its limits and curve dictate.
TEST_F(WindowTest, QuickMapLearnsFromTheMidiInputAndTheControllerMovesTheFrequency)
{
    KWNullAudio::ResetHooks();
    KWMidiTestInput::Enable(true);
    PXContraption* gen = Make("TestGen");
    auto& p = *static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
    p.Amplitude.Set(0.5);
    PXContraption* out = Make("SoundOut");
    doc->Connect(gen, 0, out, 0);
    PXContraption* kinds = Make("Kinds");
    FrequencyMeter meter;
    KWNullAudio::SetOutputMonitor([&meter](const int16_t* s, uint32_t frames, int channels) { meter.Take(s, frames, channels); });

    auto engine = std::make_unique<TRealTimeEngine>();
    // Every device slot is cleared, then the last output device name and the last MIDI input are
    // chosen as the null and test devices.
    engine->InDevice.fill(0);
    engine->OutDevice.fill(0);
    engine->OutDevice[0] = static_cast<int>(engine->WaveStream.GetOutputDeviceNames().size()) - 1;
    engine->SetMidiDevices(static_cast<int>(engine->GetMidiInputDeviceNames().size()) - 1, -1);
    engine->OpenMidiControllers();
    ASSERT_TRUE(engine->Start());
    host->engine = engine.get();
    // Injected messages are timestamped relative to the time the input was opened, which is the
    // clock the input's timestamps are measured on.
    const uint32_t open = engine->ControllersInput().GetOpenTime();
    const auto inject = [open](uint8_t status, uint8_t d1, uint8_t d2) {
        ASSERT_TRUE(KWMidiTestInput::Inject(status, d1, d2, KWMilliseconds() - open));
    };

    TQuickMapMIDIForm form;
    const int frequency = 1;
    WhenOpen<TQuickMapMIDIForm>([&](TQuickMapMIDIForm* f) {
        EXPECT_TRUE(f->Primary->LearnDown());
        // Injected while the dialog is open and armed. The assertions after it show the 7-bit
        // message on controller 7, channel 3 (0-based 2), bound as the 14-bit source.
        inject(0xB2, 7, 0);  // controller 7 on channel 3
    });
    ShowQuickMapMidi(*gen, frequency, &form);
    PXPropertyController* controller = gen->GetControllerTable().Controller(frequency);
    PXMidiControlClient* client = controller->GetPrimaryMidiClient();
    EXPECT_EQ(client->GetStatus(), 0xF0);
    EXPECT_EQ(client->GetChannel(), 2u);
    EXPECT_EQ(client->GetNumber(), 7u);
    EXPECT_FALSE(form.isVisible());

    // Limits 200..1000 Hz and a curve that reaches the top at half the travel.
    auto* c = static_cast<PXDoublePropertyController*>(controller);
    {
        std::lock_guard lock(TheMidiControlServer);
        c->lowerLimit = 200.0;
        c->upperLimit = 1000.0;
        // The limits and curve are changed under the server lock, because the MIDI side reads
        // them. With the curve at 1.0 from input 8192, half the travel already reaches the top.
        c->curve.Points() = {{0, 0.0}, {8192, 1.0}, {16384, 1.0}};
    }
    // msb 0 is input 0 and gives 200 Hz. msb 32 is input 4096, curve 0.5, so 200 + 0.5 * 800 = 600
    // Hz. msb 100 is input 12800, past 8192, so it gives 1000 Hz.
    struct Step {
        uint8_t msb;
        double hz;
    } steps[] = {{0, 200.0}, {32, 600.0}, {100, 1000.0}};
    // What the output had queued when the frequency changed still plays the old one.
    const size_t queued = static_cast<size_t>(engine->WaveStream.GetOutputBufferCount()) *
                          static_cast<size_t>(engine->WaveStream.GetOutputBufferSize()) + 256;
    // For each step the test waits for the parameter to reach its target and clears the meter. It
    // then collects the queued frames plus half a second (22050 frames) of new audio, and the
    // measured frequency must be within 1% of the target.
    for (const Step& s : steps) {
        inject(0xB2, 7, s.msb);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(p.Frequency.Get() - s.hz) < 1e-6; }, 5000)) << p.Frequency.Get();
        meter.Clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return meter.Frames() > queued + 22050; }, 10000));
        EXPECT_NEAR(meter.Hz(queued), s.hz, s.hz * 0.01) << int(s.msb);
    }

    // A range learns its centre, then (after the pause) its width.
    const int band = kBand;
    // The callback waits until the pause is running and the width is armed before it sends the
    // width's controller, so the two messages bind different sources.
    WhenOpen<TQuickMapMIDIForm>([&](TQuickMapMIDIForm* f) {
        inject(0xB0, 20, 64);
        ASSERT_TRUE(QTest::qWaitFor([f] { return f->QuickMapDelay->isActive(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([f] { return f->Secondary->LearnDown(); }, 5000));
        inject(0xB0, 21, 64);
    });
    ShowQuickMapMidi(*kinds, band, &form);
    PXPropertyController* range = kinds->GetControllerTable().Controller(band);
    EXPECT_EQ(range->GetPrimaryMidiClient()->GetNumber(), 20u);
    EXPECT_EQ(range->GetSecondaryMidiClient()->GetNumber(), 21u);

    // Closed mid-learn: nothing stays armed, a later message binds nothing.
    WhenOpen<TQuickMapMIDIForm>([](TQuickMapMIDIForm* f) {
        EXPECT_TRUE(f->Primary->LearnDown());
        f->Button2->click();
    });
    // The dialog was cancelled with the centre armed; the message injected afterwards, once posted
    // events are flushed, must leave Pitch unbound.
    ShowQuickMapMidi(*kinds, kPitch, &form);
    inject(0xB0, 80, 1);
    QTest::qWait(200);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(kinds->GetControllerTable().Controller(kPitch)->GetPrimaryMidiClient()->GetStatus(), 0);

    engine->Stop();
    engine->CloseMidiControllers();
    host->engine = nullptr;
    engine.reset();
    KWNullAudio::ResetHooks();
    KWMidiTestInput::Enable(false);
}

// ---- opened from the parameter menu -------------------------------------------------------------------------------

// A host that opens the dialogs as the program's does.
struct DialogHost : TestHost {
    // Each dialog is a member, so every opening from the menu reuses the same instance.
    TConfigAutomationForm modulation;
    TSetValueForm setValue;
    TQuickMapMIDIForm quickMap;
    // Each host callback passes its member dialog to the same Show functions the tests call
    // directly.
    bool SetValue(PXContraption& c, int index) override { return ShowSetValue(c, index, &setValue); }
    void SetupModulation(PXContraption& c, int index) override { ShowSetupModulation(&c, index, &modulation); }
    void QuickMapMidi(PXContraption& c, int index) override { ShowQuickMapMidi(c, index, &quickMap); }
};

TEST_F(WindowTest, ParameterMenuOpensTheDialogsForItsTarget)
{
    // The window host is cleared first, so the registered host is never the old one that the
    // reassignment below destroys.
    SetContraptionWindowHost(nullptr);
    host = std::make_unique<DialogHost>();
    host->pane.show();
    SetContraptionWindowHost(host.get());
    PXContraption* c = Make("Kinds");
    auto* f = Open<TKindsForm>(c);
    ASSERT_NE(f, nullptr);
    // Indexes are looked up by name in the form rather than taken from the constants.
    const int band = f->PropertyIndex("Band"), pitch = f->PropertyIndex("Pitch");

    // "Setup Modulation..." on the range slider: that contraption expanded, the range selected.
    bool checked = false;
    WhenOpen<TConfigAutomationForm>([&](TConfigAutomationForm* d) {
        EXPECT_TRUE(d->TreeView1->topLevelItem(0)->isExpanded());
        EXPECT_EQ(d->ParameterNameLabel->text(), "Kinds_1.Band");
        EXPECT_FALSE(d->GroupBox2->isHidden());
        EXPECT_EQ(d->ShownController(), c->GetControllerTable().Controller(band));
        checked = true;
        d->OKButton->click();
    });
    // The menu is prepared for the binding of the clicked control; the action then opens the
    // modulation dialog on that parameter.
    f->PrepareParameterMenu(f->BindingOf(band), band);
    f->_PXPropPopupMapModulation->trigger();
    EXPECT_TRUE(checked);

    // From the window's background: the contraption expanded, nothing selected.
    checked = false;
    WhenOpen<TConfigAutomationForm>([&](TConfigAutomationForm* d) {
        EXPECT_TRUE(d->TreeView1->topLevelItem(0)->isExpanded());
        EXPECT_TRUE(d->ParameterNameLabel->text().isEmpty());
        EXPECT_EQ(d->ShownController(), nullptr);
        checked = true;
        d->reject();
    });
    // A null binding with index -1 stands for the window background: the contraption is expanded
    // and nothing is selected.
    f->PrepareParameterMenu(nullptr, -1);
    f->_PXPropPopupMapModulation->trigger();
    EXPECT_TRUE(checked);

    // "Set Value...": the knob follows the typed value at once and the edit is reported.
    marks = 0;
    WhenOpen<TSetValueForm>([](TSetValueForm* d) {
        d->PrimaryValueEdit->SetValue(1234.0);
        d->OKButton->click();
    });
    f->PrepareParameterMenu(f->BindingOf(pitch), pitch);
    f->_PXPropPopupSetValue->trigger();
    EXPECT_EQ(Kinds(c).pitch.Get(), 1234.0);
    // The knob already shows the new value when the action returns.
    EXPECT_NEAR(f->PitchKnob->GetValue(), 1234.0, 1e-9);
    EXPECT_GT(marks.load(), 0);

    // "Quick-map MIDI Controller..." without MIDI input: a plain editor of the sources.
    checked = false;
    // No engine is set on this host, so quick-map opens as a plain source editor, with learning
    // off and the single-group height.
    WhenOpen<TQuickMapMIDIForm>([&](TQuickMapMIDIForm* d) {
        EXPECT_EQ(d->ParameterNameLabel->text(), "Kinds_1.Pitch");
        EXPECT_FALSE(d->AutoLearn());
        EXPECT_FALSE(d->Primary->QuickMapButton->isEnabled());
        EXPECT_EQ(d->height(), TQuickMapMIDIForm::kSingleHeight);
        checked = true;
        d->Button2->click();
    });
    f->PrepareParameterMenu(f->BindingOf(pitch), pitch);
    f->_PXPropPopupQuickmapMIDI->trigger();
    EXPECT_TRUE(checked);
}

// ---- pictures -----------------------------------------------------------------------------------------------------

#ifdef TESSIVOX_RENDER_DIR
TEST_F(ModulationDialogTest, RendersTheDialogs)
{
    // Only built when a render directory is defined; it saves pictures of each dialog in a state
    // set up here.
    QDir().mkpath(TESSIVOX_RENDER_DIR);
    const QString dir = QStringLiteral(TESSIVOX_RENDER_DIR) + QLatin1Char('/');
    PXContraption* a = Make("Kinds");
    Make("TestGen");
    // The Band binding, the automated On and the curve below give the sources, tree and mapping
    // pictures something to show.
    a->GetControllerTable().Controller(kBand)->GetPrimaryMidiClient()->SetBinding(0xF0, 2, 7);
    a->GetControllerTable().Controller(kOn)->mode = 2;
    auto* pitch = static_cast<PXContinuousPropertyController*>(a->GetControllerTable().Controller(kPitch));
    pitch->curve.Points() = {{0, 0.0}, {4096, 0.6}, {10240, 0.45}, {16384, 1.0}};
    Open(a, kBand);
    QTest::qWait(20);
    EXPECT_TRUE(dialog->grab().save(dir + "modulation-sources.png"));
    dialog->TreeView1->setCurrentItem(dialog->ItemOf(a, kPitch));
    dialog->PageControl1->setCurrentWidget(dialog->RangeTabSheet);
    dialog->MappingCurvePaintBox->MappingCurvePaintBoxMouseMove(71, 50);
    QTest::qWait(20);
    EXPECT_TRUE(dialog->grab().save(dir + "modulation-mapping.png"));
    dialog->hide();

    TSetValueForm set;
    set.Prepare(*a, *a->GetSignalProcessor()->GetPropertyTable()->GetPropertyInfo(kBand), Kinds(a).band);
    set.show();
    QTest::qWait(20);
    EXPECT_TRUE(set.grab().save(dir + "set-value.png"));
    // The quick-map dialog as it opens with the MIDI input open: learning the centre.
    KWMidiTestInput::Enable(true);
    auto engine = std::make_unique<TRealTimeEngine>();
    // The MIDI input is opened so quick-map starts armed, as it does in use.
    engine->SetMidiDevices(static_cast<int>(engine->GetMidiInputDeviceNames().size()) - 1, -1);
    engine->OpenMidiControllers();
    host->engine = engine.get();
    TQuickMapMIDIForm quick;
    quick.Prepare(*a, kBand, *a->GetSignalProcessor()->GetPropertyTable()->GetPropertyInfo(kBand));
    quick.show();
    QTest::qWait(20);
    // The picture is saved only after the centre's learn button is confirmed down.
    EXPECT_TRUE(quick.Primary->LearnDown());
    EXPECT_TRUE(quick.grab().save(dir + "quick-map.png"));
    quick.hide();
    quick.Prepare(*a, kPitch, *a->GetSignalProcessor()->GetPropertyTable()->GetPropertyInfo(kPitch));
    quick.show();
    QTest::qWait(20);
    EXPECT_TRUE(quick.grab().save(dir + "quick-map-single.png"));
    quick.hide();
    host->engine = nullptr;
    engine->CloseMidiControllers();
    engine.reset();
    KWMidiTestInput::Enable(false);
}
#endif

}  // namespace
}  // namespace windowtest
