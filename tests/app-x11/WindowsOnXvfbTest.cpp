// A TestGen window driven as a user drives it, with real input events on an X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "WindowTestSupport.h"
#include "KWFlatButton.h"
#include "KWMidiInput.h"
#include "KWMillisecondClock.h"
#include "KWNullAudio.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "PXPropertyControllerTable.h"
#include "PXTestSignalGenerator.h"
#include "PXValueHintWindow.h"
#include "TConfigAutomationForm.h"
#include "TMappingCurvePaintBox.h"
#include "TPresetMenuForm.h"
#include "TRealTimeEngine.h"
#include "TTestGenForm.h"
#include "KWPianoKeyboard.h"
#include "KWStepGrid.h"
#include "PXBassline.h"
#include "PXDrums.h"
#include "TBasslineForm.h"
#include "TDrumsForm.h"
#include "TPianoNotes.h"
#include <QPushButton>
#include <QToolButton>

// Last: the X headers define macros (None, Bool, Status ...) that clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef None
#undef Bool
#undef Status

namespace windowtest {
namespace {

// Real pointer events through the XTest extension.
class Pointer {
public:
    // Opens a separate connection to the display named by the environment. When that fails, Ok()
    // is false and SetUp stops the test before any event is sent.
    Pointer() : display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (display) XCloseDisplay(display);
    }
    bool Ok() const { return display != nullptr; }
    void MoveTo(QPoint global)
    {
        // Screen -1 means the pointer's current screen, and delay 0 sends the motion at once.
        // XFlush pushes the request out without waiting, so callers Pump afterwards to let Qt see
        // the event.
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        XFlush(display);
    }
    void Button(int button, bool down)
    {
        // Button numbers follow X: 1 is the left button and 3 the right one, as the right clicks
        // below use.
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), down ? True : False, 0);
        XFlush(display);
    }

private:
    Display* display;
};

// Spins the Qt event loop for the given time, so queued X events are delivered and handled before
// the next action.
void Pump(int ms = 60) { QTest::qWait(ms); }

// Steps run one after the other from a timer, so that they go on inside the modal loops the
// events themselves start (the preset grid, its context menu).
class Script {
public:
    void Add(std::function<void()> step) { steps.push_back(std::move(step)); }
    // Steps run one per tick, 120 ms apart, so each fake event is delivered before the next one is
    // sent. A timer keeps firing inside a nested modal loop, where a plain sequence of calls would
    // stay blocked until the popup closed. The wait gives up after 20 seconds and fails the
    // expectation.
    void Run()
    {
        timer.setInterval(120);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The step runs before the check, so the timer stops right after the last step. An
            // ASSERT inside a step only leaves that step; the remaining steps still run.
            if (next < steps.size()) steps[next++]();
            if (next >= steps.size()) timer.stop();
        });
        timer.start();
        EXPECT_TRUE(QTest::qWaitFor([this] { return next >= steps.size(); }, 20000));
        Pump(200);
    }

private:
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    QTimer timer;
};

// Global screen position of the widget's centre, which is the coordinate space the XTest events
// use.
QPoint Center(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

class XvfbWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(pointer.Ok()) << "no X display";
        // The host pane is placed and exposed before each test, so later mapToGlobal positions
        // match what the X server shows.
        host->pane.setGeometry(40, 40, 700, 400);
        host->pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->pane));
    }
    // Move, press and release with pauses in between, so Qt sees a separate motion, press and
    // release at the point.
    void Click(QPoint at, int button = 1)
    {
        pointer.MoveTo(at);
        Pump(40);
        pointer.Button(button, true);
        Pump(40);
        pointer.Button(button, false);
        Pump(80);
    }
    // Presses at from and moves to to in eight equal steps; a 40 pixel upward drag moves 5 pixels
    // per step. The button stays down, so the caller can check the mid-drag state before calling
    // Release.
    void Drag(QPoint from, QPoint to)
    {
        pointer.MoveTo(from);
        Pump(40);
        pointer.Button(1, true);
        Pump(40);
        for (int i = 1; i <= 8; ++i) {
            pointer.MoveTo(from + (to - from) * i / 8);
            Pump(30);
        }
    }
    void Release()
    {
        pointer.Button(1, false);
        Pump(80);
    }
    // The preset grid's steps: open it from the window's preset button, then act on slot 3.
    void PresetAction(TTestGenForm* f, int button, const char* menuItem)
    {
        // The steps capture s, f and this by reference. They stay valid because Run finishes every
        // step before this method returns. Opening the grid starts a modal loop, so the later
        // steps only run from the Script timer.
        Script s;
        s.Add([&] { pointer.MoveTo(Center(f->_PXPresetButton)); });
        s.Add([&] { pointer.Button(1, true); });
        s.Add([&] { pointer.Button(1, false); });
        s.Add([&] {
            TPresetMenuForm& grid = PresetMenuForm();
            EXPECT_TRUE(grid.isVisible()) << "the press that opened the grid did not close it";
            // Aims at cell 3 of the grid, after checking that the press which opened the grid did
            // not also close it.
            pointer.MoveTo(grid.mapToGlobal(grid.CellRect(3).center()));
        });
        // Button 1 recalls the cell with a left click. Button 3 opens the cell's context menu,
        // whose item is chosen next.
        s.Add([&, button] { pointer.Button(button, true); });
        s.Add([&, button] { pointer.Button(button, false); });
        if (menuItem) {
            s.Add([&, menuItem] {
                // The item is found by its text in the active popup menu. If no action matches,
                // the pointer is not moved and the next click lands where the pointer already is.
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                for (QAction* a : menu->actions()) {
                    if (a->text() == QString::fromLatin1(menuItem))
                        pointer.MoveTo(menu->mapToGlobal(menu->actionGeometry(a).center()));
                }
            });
            s.Add([&] { pointer.Button(1, true); });
            s.Add([&] { pointer.Button(1, false); });
        }
        s.Run();
        // Either action is expected to close the grid.
        EXPECT_FALSE(PresetMenuForm().isVisible());
    }

    Pointer pointer;
};

TEST_F(XvfbWindowTest, TestGenWindowAsAUserDrivesIt)
{
    PXContraption* gen = Make("TestGen");
    auto& p = *static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
    PXContraption* out = Make("SoundOut");
    // The generator is connected to a sound output before its window is opened.
    doc->Connect(gen, 0, out, 0);

    // Double-clicking the node in a patcher opens the window.
    KWPatcherPanel patcher;
    patcher.setGeometry(760, 40, 300, 200);
    KWPatcherNode* node = patcher.AddNode(30, 30, QString::fromStdString(gen->GetName()), 0, 1, gen);
    // A double click opens the form of the single selected node; with no node or several nodes
    // selected, nothing opens.
    patcher.OnDblClick = [&](QObject*) {
        if (patcher.GetSelectedNodeCount() == 1)
            static_cast<PXContraption*>(patcher.GetSelectedNode(0)->Data)->ShowForm();
    };
    patcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&patcher));
    // Node bounds are in patcher coordinates, so the midpoint of left/right and top/bottom is
    // mapped to the screen before the pointer moves there.
    const QPoint nodeAt = patcher.mapToGlobal(QPoint((node->Bounds().left + node->Bounds().right) / 2,
                                                     (node->Bounds().top + node->Bounds().bottom) / 2));
    pointer.MoveTo(nodeAt);
    Pump();
    // Two press/release pairs 20 ms apart, close enough together to be read as a double click.
    for (int i = 0; i < 2; ++i) {
        pointer.Button(1, true);
        Pump(20);
        pointer.Button(1, false);
        Pump(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return gen->GetFormState().form != nullptr; }, 3000));
    auto* f = dynamic_cast<TTestGenForm*>(gen->GetFormState().form);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    // A freshly opened form is expected at 0,0. The reopen at the end checks that a dragged
    // position survives closing.
    EXPECT_EQ(f->pos(), QPoint(0, 0));

    // Turning the volume knob shows the formatted value, writes the property for the next block,
    // marks the document and leaves no preset current.
    gen->StorePreset(0);
    // The marks counter and the Changed flag are reset, so the checks below see only this drag.
    marks = 0;
    p.Amplitude.ClearChanged();
    const QPoint knob = Center(f->VolumeKnob);
    Drag(knob, knob + QPoint(0, -40));
    // The knob is still held here, so the value hint must be visible and the property already
    // written.
    EXPECT_TRUE(f->ValueHint()->isVisible());
    EXPECT_NEAR(p.Amplitude.Get(), 0.4, 0.02);
    EXPECT_EQ(f->ValueHint()->Lines().value(0).toStdString(), DQGainUnitsInstance.Format(p.Amplitude.Get()));
    Release();
    EXPECT_FALSE(f->ValueHint()->isVisible());
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("--"));
    EXPECT_TRUE(p.Amplitude.IsChanged());
    // One processed block consumes the Changed flag, as the next expectation checks.
    doc->ProcessBlock();
    EXPECT_FALSE(p.Amplitude.IsChanged()) << "the processor took it";
    const double stored = p.Amplitude.Get();

    // Store preset 3 from the grid's context menu, change, recall 3 with a click on its cell.
    PresetAction(f, 3, "Store");
    EXPECT_TRUE(gen->IsPresetStored(2));
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("3"));
    // A downward drag changes the amplitude again, so the caption drops back to "--".
    Drag(Center(f->VolumeKnob), Center(f->VolumeKnob) + QPoint(0, 30));
    Release();
    EXPECT_NE(p.Amplitude.Get(), stored);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("--"));
    // A left click on cell 3 recalls it, which restores both the property and the knob.
    PresetAction(f, 1, nullptr);
    EXPECT_DOUBLE_EQ(p.Amplitude.Get(), stored);
    EXPECT_NEAR(f->VolumeKnob->GetValue(), stored, 1e-9);
    EXPECT_EQ(f->_PXPresetButton->GetCaption(), QStringLiteral("3"));

    // Dragging the window by its header lands it on the grid.
    const QPoint header = f->_PXFormLabel->mapToGlobal(QPoint(20, 6));
    // The header is grabbed 20,6 inside the label. A move of 37,23 is expected to leave the window
    // at 30,20, not at 37,23.
    Drag(header, header + QPoint(37, 23));
    Release();
    EXPECT_EQ(f->pos(), QPoint(30, 20));

    // Close by the close button, reopen by double click: the same place.
    Click(Center(f->_PXCloseButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gen->GetFormState().form == nullptr; }, 3000));
    pointer.MoveTo(nodeAt);
    Pump();
    for (int i = 0; i < 2; ++i) {
        pointer.Button(1, true);
        Pump(20);
        pointer.Button(1, false);
        Pump(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return gen->GetFormState().form != nullptr; }, 3000));
    f = dynamic_cast<TTestGenForm*>(gen->GetFormState().form);
    EXPECT_EQ(f->pos(), QPoint(30, 20));
}

TEST_F(XvfbWindowTest, MidiControllerValueAppearsAtTheNextFlushWithoutAnEdit)
{
    KWNullAudio::ResetHooks();
    // Test MIDI input is enabled before the engine lists its MIDI devices, and it is disabled
    // again at the end.
    KWMidiTestInput::Enable(true);
    PXContraption* gen = Make("TestGen");
    auto& p = *static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
    PXContraption* out = Make("SoundOut");
    doc->Connect(gen, 0, out, 0);
    auto* f = Open<TTestGenForm>(gen);
    // Preset 1 is made current, so the end can check that a controller refresh does not clear it.
    gen->StorePreset(1);
    PXPropertyController* amplitude = gen->GetControllerTable().Controller(0);
    ASSERT_NE(amplitude, nullptr);
    // The injected message below carries status 0xB0 and controller 7, matching this binding.
    amplitude->GetPrimaryMidiClient()->SetBinding(0xB0, 0, 7);

    auto engine = std::make_unique<TRealTimeEngine>();
    engine->InDevice.fill(0);
    engine->OutDevice.fill(0);
    // Picks the last listed audio output and the last listed MIDI input; indices count from 0,
    // hence size - 1.
    engine->OutDevice[0] = static_cast<int>(engine->WaveStream.GetOutputDeviceNames().size()) - 1;
    engine->SetMidiDevices(static_cast<int>(engine->GetMidiInputDeviceNames().size()) - 1, -1);
    engine->OpenMidiControllers();
    ASSERT_TRUE(engine->Start());
    marks = 0;
    const uint32_t open = engine->ControllersInput().GetOpenTime();
    // The timestamp is the time elapsed since the controllers' input was opened.
    ASSERT_TRUE(KWMidiTestInput::Inject(0xB0, 7, 100, KWMilliseconds() - open));
    // Value 100 taken as the upper 7 bits of a 14-bit range: 100 << 7 = 12800, and 12800 / 16384 =
    // 0.78125.
    const double expected = (100 << 7) / 16384.0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(p.Amplitude.Get() - expected) < 1e-9; }, 5000));
    // The processor already has the value, while the knob still shows the old one until the forms
    // are flushed.
    EXPECT_NE(f->VolumeKnob->GetValue(), expected) << "not before the flush";
    FlushAllContraptionForms();
    EXPECT_NEAR(f->VolumeKnob->GetValue(), expected, 1e-9);
    // Refreshing the knob must neither count as a document edit nor change the current preset.
    EXPECT_EQ(marks.load(), 0) << "a refresh is no edit";
    EXPECT_EQ(gen->GetCurrentPreset(), 1);
    // The engine is stopped, closed and destroyed, and the test input is turned off, before the
    // test ends.
    engine->Stop();
    engine->CloseMidiControllers();
    engine.reset();
    KWMidiTestInput::Enable(false);
}

// The sequencer windows with real clicks: cells of the grid, the reframe buttons, the note picker
// opened from the note row and a key clicked in it, an item of the transpose menu.
TEST_F(XvfbWindowTest, SequencerWindowsAsAUserDrivesThem)
{
    PXContraption* drumsContraption = Make("Drums");
    auto& drums = *static_cast<PXDrums*>(drumsContraption->GetSignalProcessor());
    drumsContraption->ShowForm();
    auto* df = dynamic_cast<TDrumsForm*>(drumsContraption->GetFormState().form);
    ASSERT_NE(df, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(df));
    KWStepGrid* dgrid = df->SequenceDrawGrid;
    marks = 0;
    // Each row of Gates is a bitmask of steps. A left click on step 0 of row 0 sets bit 0, giving
    // 1. A right click on step 31 of row 2 sets bit 31, giving 0x80000000. Each click counts as
    // one mark.
    Click(dgrid->mapToGlobal(dgrid->CellRect(0, 0).center()));
    Click(dgrid->mapToGlobal(dgrid->CellRect(31, 2).center()), 3);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a right click on the grid is a click, not a menu";
    EXPECT_EQ(drums.Gates[0].Get(), 1);
    EXPECT_EQ(static_cast<uint32_t>(drums.Gates[2].Get()), 0x80000000u);
    EXPECT_EQ(marks.load(), 2);
    // Reframing right rotates every row by one step: bit 0 moves to bit 1 (1 becomes 2), and bit
    // 31 wraps to bit 0 (0x80000000 becomes 1).
    Click(Center(df->ReframeRightButton));
    EXPECT_EQ(drums.Gates[0].Get(), 2);
    EXPECT_EQ(drums.Gates[2].Get(), 1);
    // 31 more calls through the click handler make 32 rotations in all, a full turn of the 32
    // steps.
    for (int i = 0; i < 31; ++i) df->ReframeRightButtonClick();
    EXPECT_EQ(drums.Gates[0].Get(), 1) << "32 reframes restore the pattern";
    drumsContraption->GetFormState().CloseForm();

    PXContraption* bassContraption = Make("Bassline");
    auto& bass = *static_cast<PXBassline*>(bassContraption->GetSignalProcessor());
    bassContraption->ShowForm();
    auto* bf = dynamic_cast<TBasslineForm*>(bassContraption->GetFormState().form);
    ASSERT_NE(bf, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bf));
    KWStepGrid* grid = bf->SequenceDrawGrid;
    Click(grid->mapToGlobal(grid->CellRect(2, 0).center()));
    // The expected value holds only if all 16 gates start set: clearing step 2 gives 0xffff & ~4 =
    // 0xfffb.
    EXPECT_EQ(bass.Gates.Get(), 0xffff & ~(1 << 2));

    // Release on the note row of step 5: the picker opens there; a click on key 48 picks it.
    int pickerSeen = 0;
    // The picker is a top-level window, found by type among the visible top levels. The Script
    // keeps stepping while the picker is open.
    Script s;
    s.Add([&] { pointer.MoveTo(grid->mapToGlobal(grid->CellRect(5, 3).center())); });
    s.Add([&] { pointer.Button(1, true); });
    s.Add([&] { pointer.Button(1, false); });
    s.Add([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TPianoNotes*>(w); picker && picker->isVisible()) {
                ++pickerSeen;
                // The label shows the step's note before the pick. The click is aimed 6 pixels
                // above the bottom edge of key 48.
                EXPECT_EQ(picker->Panel2->text(), QStringLiteral("c3"));
                const QRect key = picker->Keyboard->KeyRect(48);
                pointer.MoveTo(picker->Keyboard->mapToGlobal(QPoint(key.center().x(), key.bottom() - 6)));
            }
    });
    s.Add([&] { pointer.Button(1, true); });
    s.Add([&] { pointer.Button(1, false); });
    s.Run();
    EXPECT_EQ(pickerSeen, 1);
    EXPECT_EQ(bass.Notes_0.GetChar(5), 48);

    // A right click on the note row opens the picker too (on release, and no menu); Cancel keeps
    // the note.
    Script r;
    // Step 6 still holds 36 after Cancel, the note it had before.
    r.Add([&] { pointer.MoveTo(grid->mapToGlobal(grid->CellRect(6, 3).center())); });
    r.Add([&] { pointer.Button(3, true); });
    r.Add([&] { pointer.Button(3, false); });
    r.Add([&] {
        // A right click on the note row must open the picker, not a parameter menu.
        EXPECT_EQ(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr) << "no parameter menu";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TPianoNotes*>(w); picker && picker->isVisible()) {
                ++pickerSeen;
                // Its Cancel button (the X headers take the member's name for a macro).
                for (QPushButton* b : picker->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("Cancel")) pointer.MoveTo(Center(b));
            }
    });
    // Cancel is clicked with the left button.
    r.Add([&] { pointer.Button(1, true); });
    r.Add([&] { pointer.Button(1, false); });
    r.Run();
    EXPECT_EQ(pickerSeen, 2);
    EXPECT_EQ(bass.Notes_0.GetChar(6), 36);

    // The transpose menu at the button; "+2" moves every note.
    QToolButton* plusTwo = nullptr;
    // The "+2" item is looked up before the popup opens, so the pointer can be aimed at it once
    // the popup shows.
    for (QToolButton* item : bf->TransposePopup->findChildren<QToolButton*>())
        if (item->text() == QStringLiteral("+2")) plusTwo = item;
    ASSERT_NE(plusTwo, nullptr);
    Script t;
    t.Add([&] { pointer.MoveTo(Center(bf->TransposeButton)); });
    t.Add([&] { pointer.Button(1, true); });
    t.Add([&] { pointer.Button(1, false); });
    t.Add([&] {
        EXPECT_TRUE(bf->TransposePopup->isVisible());
        // The popup is expected at the button's top-left corner.
        EXPECT_EQ(bf->TransposePopup->pos(), bf->TransposeButton->mapToGlobal(QPoint(0, 0)));
        pointer.MoveTo(Center(plusTwo));
    });
    t.Add([&] { pointer.Button(1, true); });
    t.Add([&] { pointer.Button(1, false); });
    t.Run();
    EXPECT_FALSE(bf->TransposePopup->isVisible());
    // +2 raises every note: 48 at step 5 becomes 50, and 36 at step 7 of the second row becomes
    // 38.
    EXPECT_EQ(bass.Notes_0.GetChar(5), 50);
    EXPECT_EQ(bass.Notes_1.GetChar(7), 38);
    // Reframing left moves step 5's note to step 4.
    Click(Center(bf->ReframeLeftButton));
    EXPECT_EQ(bass.Notes_0.GetChar(4), 50);
    bassContraption->GetFormState().CloseForm();
}

// The mapping curve drawn with the mouse: a point inserted on the line, dragged, pulled out and
// deleted; the controller holds what was drawn and the document text gives it back unchanged.
TEST_F(XvfbWindowTest, MappingCurveDrawnWithTheMouse)
{
    PXContraption* kinds = Make("Kinds");
    // points refers to the controller curve's own vector, so each edit made in the box shows up
    // there directly.
    auto* pitch = static_cast<PXContinuousPropertyController*>(kinds->GetControllerTable().Controller(0));
    TConfigAutomationForm dialog;
    dialog.Preselect(kinds, 0);
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The curve box sits on the range tab, which must be current before its positions can be hit.
    dialog.PageControl1->setCurrentWidget(dialog.RangeTabSheet);
    TMappingCurvePaintBox* box = dialog.MappingCurvePaintBox;
    Pump(100);
    const auto at = [box](int x, int y) { return box->mapToGlobal(QPoint(x, y)); };
    std::vector<MIDIMappingPoint>& points = pitch->curve.Points();

    // The expected values fit a box with a 7 pixel margin and 128 pixels per axis, with x mapped
    // to output and y, inverted, mapped to input shifted by 7 bits. Here x 71 gives (71-7)/128 =
    // 0.5, and y 71 gives (128-64) << 7 = 8192.
    Click(at(71, 71));  // on the line: a third point
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].input, 8192);
    EXPECT_EQ(points[1].output, 0.5);
    EXPECT_FALSE(dialog.MapInputLabel->isHidden()) << "the readouts follow the pointer";
    // x 39 gives 32/128 = 0.25, and y 103 gives (128-96) << 7 = 4096. The points stay ordered by
    // input, so this one becomes index 1.
    Click(at(39, 103));  // on the lower segment: a fourth point
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].input, 4096);
    EXPECT_EQ(points[1].output, 0.25);

    // The 8192 point is now index 2. Moved to 100,60, it gets input (128-53) << 7 = 9600 and
    // output 93/128.
    Drag(at(71, 71), at(100, 60));  // the third point, moved up and right
    Release();
    EXPECT_EQ(points[2].input, (128 - (60 - 7)) << 7);
    EXPECT_EQ(points[2].output, (100 - 7) / 128.0);
    const std::vector<MIDIMappingPoint> drawn = points;

    // The curve's written text must appear in the document text and read back point for point.
    std::ostringstream text;
    pitch->curve.Write(text);
    const std::string document = DocumentText();
    EXPECT_NE(document.find(text.str()), std::string::npos) << "the document holds the curve";
    std::istringstream in(text.str());
    PXMIDIMappingCurve back;
    ASSERT_TRUE(back.Read(in));
    ASSERT_EQ(back.Points().size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(back.Points()[i].input, drawn[i].input);
        EXPECT_EQ(back.Points()[i].output, drawn[i].output);
    }

    // Dragging below the box marks the point for deletion while the button is still held. Release
    // removes it, so the old index 2 moves to index 1.
    Drag(at(39, 103), at(39, 200));  // the second point pulled out of the box
    EXPECT_TRUE(box->IsDeletePending());
    Release();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].input, drawn[2].input);
    Pump(100);
    // Moving the pointer off the graph hides the readouts again.
    pointer.MoveTo(QPoint(5, 5));
    Pump(150);
    EXPECT_TRUE(dialog.MapInputLabel->isHidden()) << "the pointer left the graph";
    dialog.hide();
}

}  // namespace
}  // namespace windowtest
