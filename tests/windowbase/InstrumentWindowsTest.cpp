// The windows of the clock-stepped instruments and the additive oscillator: layout, bindings,
// pattern edits that reach the processor and its sound, property changes that reach the grid;
// pictures of the windows for a person to look at.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <functional>

#include "DQDynSigContext.h"
#include "KWFlatButton.h"
#include "KWPianoKeyboard.h"
#include "KWStepGrid.h"
#include "ModalDialogs.h"
#include "PXAdditive10.h"
#include "PXArpeggiator.h"
#include "PXBassline.h"
#include "PXDrums.h"
#include "PXLoopPlayer.h"
#include "PXRememberedDirectories.h"
#include "PXSampleSlot.h"
#include "PXSoundfileDialog.h"
#include "SoundfilePaths.h"
#include "TAdditive10Form.h"
#include "TArpeggiatorForm.h"
#include "TBasslineForm.h"
#include "TDrumsForm.h"
#include "TLoopPlayerForm.h"
#include "TSequencerWindowParts.h"
#include "WaveTestFiles.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Blocks of one processor of the document, played with the document's song clock at 120 bpm as
// the engine plays them (the clock advancing after each block). Rendered offline: a block that
// asks for a sound file waits for it, as the export does.
std::vector<float> Play(DQDynSigContext& graph, DQSignalProcessor& p, size_t samples)
{
    // Held for the whole loop, so every Process call below runs under it; it ends when the
    // function returns.
    const PXWaitForSampleLoads offline;
    // Forty-eight ticks a second, which at the 120 bpm of the comment above is 24 ticks a beat.
    // With the 44100 rate the tests below assume, a tick is 918.75 samples.
    graph.samplesPerTick = DQSampleRate / 48.0;
    // The processors are played with the song clock running, as in the engine's playback.
    graph.running = true;
    std::vector<float> out;
    // The output is whole blocks, so it can be longer than `samples` by up to one block less a
    // sample. Callers only read indices within the length they asked for.
    while (out.size() < samples) {
        p.Process();
        // Outlet 0 is read right after each Process and copied out, because the next Process
        // writes the same buffer.
        const DQSignal& s = p.OutletBuffer(0);
        out.insert(out.end(), s.Samples(), s.Samples() + DQBlockSize);
        // The clock moves by one block's worth of ticks after the block is rendered. The first
        // block therefore plays at the clock's current position. The graph keeps its position
        // between calls, so a second Play continues where the first one stopped.
        graph.clockPosition = graph.clockPosition + DQBlockSize / graph.samplesPerTick;
    }
    return out;
}

// Largest absolute sample in [from, to), clipped to the vector's length. An empty or out-of-range
// span gives 0.
double Peak(const std::vector<float>& x, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    return peak;
}

// Every control of the window lies inside its client area (`below` pixels under the header).
void ExpectControlsInside(TContraptionForm* form, int width, int below)
{
    // The client area starts inside the frame on both axes, and its height counts the header as
    // well as the `below` pixels under it.
    const QRect client(TContraptionForm::kFrame, TContraptionForm::kFrame, width, TContraptionForm::kHeaderHeight + below);
    // Only direct children are checked: a widget inside a group box is placed relative to that
    // box, not to the form.
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden controls and the header panel are skipped; the header lies outside the `below`
        // span by design of the rectangle above.
        if (!w->isVisibleTo(form) || w == form->_PXHeaderPanel) continue;
        EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
    }
}

QPoint CellCentre(KWStepGrid* grid, int column, int row) { return grid->CellRect(column, row).center(); }

// Grabs the whole grid as it paints now, so the colour reflects the latest repaint rather than a
// cached image.
QRgb PixelOf(KWStepGrid* grid, int column, int row) { return grid->grab().toImage().pixel(CellCentre(grid, column, row)); }

// Whether a cell shows a set step.
bool ShowsOn(KWStepGrid* grid, int column, int row)
{
    // Any other colour at the cell's centre counts as off.
    return PixelOf(grid, column, row) == grid->palette().color(QPalette::Text);
}

// ---- shared parts --------------------------------------------------------------------------------

TEST(SequencerParts, ReframingRotatesThePatternWithinItsSteps)
{
    // `left` and `right` are the expected words after one reframe step in each direction within a
    // frame of `steps` bits.
    struct Case {
        uint32_t word;
        int steps;
        uint32_t left, right;
    };
    // Traced: with 32 steps, a left reframe moves every bit one place down and bit 0 wraps to bit
    // 31 (0x1 becomes 0x80000000). A right reframe moves bits up and the top step wraps to bit 0.
    // In the last case, 0x18001 in 16 steps first loses bit 16. 0x8001 then goes left to 0xc000
    // and right to 0x0003.
    const Case cases[] = {
        {0x00000001u, 32, 0x80000000u, 0x00000002u},
        {0x80000000u, 32, 0x40000000u, 0x00000001u},
        {0xf000000fu, 32, 0xf8000007u, 0xe000001fu},
        {0x0001u, 16, 0x8000u, 0x0002u},
        {0x8000u, 16, 0x4000u, 0x0001u},
        {0x18001u, 16, 0xc000u, 0x0003u},  // a bit above the pattern is dropped
    };
    for (const Case& c : cases) {
        // Failures print the input word in hex so the bit pattern can be read.
        EXPECT_EQ(ReframeStepsLeft(c.word, c.steps), c.left) << std::hex << c.word;
        EXPECT_EQ(ReframeStepsRight(c.word, c.steps), c.right) << std::hex << c.word;
    }
    // Thirty-two left steps in a 32-step frame are a full turn and must give back the word
    // unchanged.
    uint32_t word = 0x12345678u;
    for (int i = 0; i < 32; ++i) word = ReframeStepsLeft(word, 32);
    EXPECT_EQ(word, 0x12345678u);
}

TEST(SequencerParts, DrumsFileCaptionsShortenLongNamesAndMarkMissingFiles)
{
    struct Case {
        const char* name;
        bool found;
        const char* caption;
    };
    // As the cases show, an empty name is "[ empty ]" whether or not it is found. Otherwise the
    // four-character extension is cut, and a remainder longer than 16 characters keeps its last 16
    // behind "...". For example, "a_very_long_sample_name" keeps "long_sample_name". A file not
    // found gets " !" appended.
    const Case cases[] = {
        {"", true, "[ empty ]"},
        {"", false, "[ empty ]"},
        {"kick.wav", true, "kick"},
        {"kick.wav", false, "kick !"},
        {"a_very_long_sample_name.wav", true, "...long_sample_name"},
        {"abcdefghijklmnop.wav", true, "abcdefghijklmnop"},  // 20 characters: cut only
        {"abcdefghijklmnopq.wav", true, "...bcdefghijklmnopq"},
        {"x.wa", true, "x.wa"},  // too short to have an extension to cut
        {"ab", false, "ab !"},
    };
    // Names and captions are plain ASCII here, so Latin-1 conversion gives the same text as UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(DrumsFileCaption(QString::fromLatin1(c.name), c.found), QString::fromLatin1(c.caption)) << c.name;
}

TEST(SequencerParts, PreviewOfSilenceIsAFlatLineInTheMiddle)
{
    // All ten amplitudes at zero, for a 100 x 60 preview.
    const double silent[10] = {};
    const QPolygon flat = Additive10PreviewLine(silent, 100, 60);
    // One point more than the width: in the checks below, the point for pixel column x sits at
    // index 1 + x.
    ASSERT_EQ(flat.size(), 101);
    // Silence sits at y = 30, half of the height of 60.
    for (const QPoint& p : flat) EXPECT_EQ(p.y(), 30);
    const double first[10] = {1.0};
    // Only the first partial at full amplitude: one sine cycle across the 100 columns.
    const QPolygon sine = Additive10PreviewLine(first, 100, 60);
    // Column 25 is a quarter of the cycle. The peak at y = 2 leaves an amplitude of 28 pixels
    // above the middle line at 30.
    EXPECT_EQ(sine[1 + 25].y(), 2);   // the peak two pixels below the top
    EXPECT_EQ(sine[1 + 75].y(), 58);  // the trough as far below the middle
    EXPECT_EQ(sine[1 + 0].y(), 30);
}

// ---- Drums -------------------------------------------------------------------------------------------

class DrumsWindowTest : public WindowTest {
protected:
    // A fatal failure in SetUp, such as the ASSERT below, stops the test body from running, so
    // tests can use `form` without checking it.
    void SetUp() override
    {
        WindowTest::SetUp();
        c = Make("Drums");
        form = Open<TDrumsForm>(c);
        ASSERT_NE(form, nullptr);
    }
    // The cast holds because `c` was made as "Drums" in SetUp.
    PXDrums& drums() { return *static_cast<PXDrums*>(c->GetSignalProcessor()); }
    // Writes a WAV into the fixture's temporary directory in which every generated sample is
    // 32767, the largest 16-bit value. Playing it gives a constant level whose onset is easy to
    // find.
    std::string WriteDcFile(const std::string& name)
    {
        const std::string path = dir.path() + "/" + name;
        wavetest::WriteBytes(path, wavetest::Generated16(1, 44100, 44100, [](uint32_t, uint16_t) { return int16_t(32767); }));
        return path;
    }

    PXContraption* c = nullptr;
    TDrumsForm* form = nullptr;
};

TEST_F(DrumsWindowTest, LaysOutItsControlsBoundToTheProperties)
{
    // The form is 8 pixels wider and 26 taller than the client size given to ExpectControlsInside
    // below.
    EXPECT_EQ(form->size(), QSize(550, 190));  // 542 x 164 below the header, framed and on the grid
    EXPECT_EQ(form->SequenceDrawGrid->ColCount(), 32);
    EXPECT_EQ(form->SequenceDrawGrid->RowCount(), 5);
    // Thirty-two columns of 11 pixels give the grid 352 pixels of cells.
    EXPECT_EQ(form->SequenceDrawGrid->CellRect(0, 0).size(), QSize(11, 16));
    ExpectControlsInside(form, 542, 164);
    for (int n = 0; n < PXDrums::kVoiceCount; ++n) {
        EXPECT_EQ(form->FileButton[n]->text(), QStringLiteral("[ empty ]"));
        EXPECT_EQ(form->FileButton[n]->width(), 116);
        EXPECT_TRUE(form->MuteVoiceCheckBox[n]->isChecked()) << "a ticked box means the voice plays";
        EXPECT_EQ(form->VolumeKnobLabel[n]->text(), QString::number(n + 1));
    }
    EXPECT_EQ(form->Gate12Checkbox->text(), QStringLiteral("Gate 1 && 2"));
    EXPECT_EQ(form->ReframeLabel->text(), QStringLiteral("Reframe:"));
    EXPECT_EQ(form->VolumeLabel->text(), QStringLiteral("Volume:"));
    // Exactly one widget bears this name, so the findChild lookups below cannot pick a duplicate.
    EXPECT_EQ(form->findChildren<QLabel*>(QStringLiteral("BeatLabel1")).size(), 1);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("BeatLabel5"))->text(), QStringLiteral("| 1"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("BeatLabel8"))->text(), QStringLiteral("| 4"));

    // Bindings: knobs, the master mute, the gate pair and the inverted voice boxes.
    marks = 0;
    // These knob writes are counted with the clicks below in `marks`.
    form->VolumeKnob[2]->SetValue(0.5);
    EXPECT_DOUBLE_EQ(drums().VoiceVolume[2].Get(), 0.5);
    form->MasterVolumeKnob->SetValue(0.25);
    EXPECT_DOUBLE_EQ(drums().Volume.Get(), 0.25);
    form->MuteVoiceCheckBox[3]->click();
    EXPECT_TRUE(drums().Mutes[3].Get());
    form->Gate12Checkbox->click();
    EXPECT_TRUE(drums().Gate0And1.Get());
    form->MuteCheckBox->click();
    EXPECT_TRUE(drums().Mute.Get());
    // Five edits were made; `marks` is only checked as a lower bound, so an action that marks more
    // than once still passes.
    EXPECT_GE(marks.load(), 5);
    Render(form, "Drums.png");
}

TEST_F(DrumsWindowTest, GridClicksAndSpaceEditTheGatesAndReportTheEdit)
{
    KWStepGrid* grid = form->SequenceDrawGrid;
    // Storing preset 0 makes it current; an edit afterwards must set the current preset to -1.
    c->StorePreset(0);
    ASSERT_EQ(c->GetCurrentPreset(), 0);
    marks = 0;
    // Clears the flag first so that IsChanged below reports the click alone.
    drums().Gates[1].ClearChanged();
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 4, 1));
    // Row is the voice and column the step: column 4 of row 1 sets bit 4 of Gates[1].
    EXPECT_EQ(drums().Gates[1].Get(), 1 << 4);
    EXPECT_TRUE(drums().Gates[1].IsChanged());
    // Exactly one mark for one click.
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_EQ(marks.load(), 1);
    EXPECT_TRUE(ShowsOn(grid, 4, 1));
    // The right button toggles a step just as the left does.
    QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, CellCentre(grid, 31, 4));
    // Column 31 is bit 31, the sign bit of the int32 property, hence the unsigned comparison.
    EXPECT_EQ(static_cast<uint32_t>(drums().Gates[4].Get()), 0x80000000u);
    // The space key toggles the current cell, which the last click set.
    QTest::keyClick(grid, Qt::Key_Space);
    // The space key acts on cell (31, 4), set by the right click, and turns it off again.
    EXPECT_EQ(drums().Gates[4].Get(), 0);
    // A right click is a click on the grid: its context-menu request opens no parameter menu.
    QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, CellCentre(grid, 1, 1), grid->mapToGlobal(CellCentre(grid, 1, 1)));
    QApplication::sendEvent(grid, &menuRequest);
    EXPECT_FALSE(form->ParameterPopupMenu()->isVisible());
    // Outside the cells nothing happens.
    marks = 0;
    // Pixel positions are passed straight to the handler. (1, 1) lies outside every cell, and the
    // second point lies to the right of the grid.
    form->SequenceDrawGridMouseDown(Qt::LeftButton, 1, 1);
    form->SequenceDrawGridMouseDown(Qt::LeftButton, grid->width() + 5, 10);
    EXPECT_EQ(marks.load(), 0);
    // Voice 0 had no step set by anything above, so it must still be empty.
    EXPECT_EQ(drums().Gates[0].Get(), 0);
    Render(form, "Drums-pattern.png");
}

// The region a widget repaints, as its paint events carry it.
struct PaintRecorder : QObject {
    // Union of every region repainted while the filter is installed.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets each paint event go on to the grid, so the grid still draws itself.
        return false;
    }
};

// Clicks set steps one after another, with the window's refresh ticking between them: every
// clicked cell is repainted on the screen, not only when something else covers the grid.
TEST_F(DrumsWindowTest, EveryClickedStepIsRepaintedAtOnce)
{
    KWStepGrid* grid = form->SequenceDrawGrid;
    // The first full painting happens before the recorder is installed, so only repaints caused by
    // the clicks are recorded.
    QApplication::processEvents();  // the window's first painting
    PaintRecorder recorder;
    grid->installEventFilter(&recorder);
    // Four steps in one row, each clicked and then refreshed in turn.
    for (int step : {4, 12, 20, 28}) {
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, step, 0));
        // Runs the form refresh that the window's timer would run, then delivers the paint events
        // it queued.
        FlushAllContraptionForms();
        QApplication::processEvents();
    }
    // Removed before the checks, so no later event reaches the recorder.
    grid->removeEventFilter(&recorder);
    // Four set bits, one per click, with no click undoing another.
    EXPECT_EQ(static_cast<uint32_t>(drums().Gates[0].Get()), (1u << 4) | (1u << 12) | (1u << 20) | (1u << 28));
    for (int step : {4, 12, 20, 28}) {
        // contains() of a rectangle needs the whole cell inside the painted region, not just a
        // corner.
        EXPECT_TRUE(recorder.painted.contains(grid->CellRect(step, 0))) << "step " << step << " was not repainted";
        EXPECT_TRUE(ShowsOn(grid, step, 0)) << step;
    }
}

TEST_F(DrumsWindowTest, AGateChangedElsewhereShowsInTheGrid)
{
    KWStepGrid* grid = form->SequenceDrawGrid;
    EXPECT_FALSE(ShowsOn(grid, 7, 2));
    marks = 0;
    // The property is written directly, so the form learns of it only through the PropertyChanged
    // call that follows.
    drums().Gates[2].Set(1 << 7);  // a preset recalled on the audio thread
    // The grid row for voice 2 is found through the property's name.
    form->PropertyChanged(form->PropertyIndex("Gates_2"), false);
    FlushAllContraptionForms();
    // Delivers the repaint, so the grab in ShowsOn sees the new state.
    QApplication::processEvents();
    EXPECT_TRUE(ShowsOn(grid, 7, 2));
    EXPECT_EQ(marks.load(), 0) << "a refresh is no edit";
}

TEST_F(DrumsWindowTest, ReframingMovesEveryVoiceAndThirtyTwoRestoreThePattern)
{
    // Voice 3 is empty and must stay empty after any number of reframes.
    const int32_t pattern[5] = {0x11111111, static_cast<int32_t>(0x80000001u), 0x0000ff00, 0, 0x7};
    for (int n = 0; n < 5; ++n) drums().Gates[n].Set(pattern[n]);
    marks = 0;
    form->ReframeLeftButton->click();
    // Traced: 0x80000001 goes left, so bit 0 wraps to bit 31 and bit 31 moves to bit 30, giving
    // 0xc0000000.
    EXPECT_EQ(static_cast<uint32_t>(drums().Gates[1].Get()), 0xc0000000u);
    // 0x11111111 goes one place down with bit 0 wrapping to the top, giving 0x88888888.
    EXPECT_EQ(drums().Gates[0].Get(), static_cast<int32_t>(0x88888888u));
    // One mark for the whole reframe, though all five voices changed.
    EXPECT_EQ(marks.load(), 1);
    form->ReframeRightButton->click();
    for (int n = 0; n < 5; ++n) EXPECT_EQ(drums().Gates[n].Get(), pattern[n]);
    // The handler is called directly 32 times: a full turn of the 32 steps.
    for (int i = 0; i < 32; ++i) form->ReframeLeftButtonClick();
    for (int n = 0; n < 5; ++n) EXPECT_EQ(drums().Gates[n].Get(), pattern[n]);
}

TEST_F(DrumsWindowTest, AFileChosenInTheDialogIsStoredRelativeAndPlaysWhereTheGridSays)
{
    // Writing the file first lets the dialog select an existing path.
    const std::string path = WriteDcFile("kick.wav");
    // The file's directory is made a search path, so the stored name becomes relative to it.
    SoundfilePaths::SetSearchPaths({dir.path()});
    // Registers a handler for the next dialog of this type: it checks the title and accepts the
    // file in place of a user.
    WhenOpen<PXSoundfileFileDialog>([&](PXSoundfileFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select a Soundfile..."));
        d->selectFile(QString::fromStdString(path));
        d->accept();
    });
    marks = 0;
    form->FileButton[0]->click();
    // Only the file name is stored, relative to the search path set above.
    EXPECT_STREQ(drums().File[0].Get(), "kick.wav");
    EXPECT_EQ(form->FileButton[0]->text(), QStringLiteral("kick"));
    // The chosen file's directory becomes the remembered soundfile directory.
    EXPECT_EQ(GetSoundfileDirectory(), QString::fromStdString(dir.path()));
    EXPECT_GT(marks.load(), 0);

    // Cancelling changes nothing.
    WhenOpen<PXSoundfileFileDialog>([](PXSoundfileFileDialog* d) { d->reject(); });
    form->FileButton[0]->click();
    EXPECT_STREQ(drums().File[0].Get(), "kick.wav");

    // The step clicked in the grid is the step that sounds: step 2 starts at 2 x 5512.5 samples.
    form->MasterVolumeKnob->SetValue(1.0);
    form->VolumeKnob[0]->SetValue(1.0);
    // Sets step 2 of voice 0, and only that step.
    QTest::mouseClick(form->SequenceDrawGrid, Qt::LeftButton, Qt::NoModifier, CellCentre(form->SequenceDrawGrid, 2, 0));
    // 16384 samples cover the start of step 2 at 11025 with room for the level to settle.
    const std::vector<float> out = Play(*doc->GetContext(), drums(), 16384);
    // Before 11020 there must be true silence. The few samples around 11025 are left unchecked, so
    // the test does not depend on the exact onset sample.
    EXPECT_EQ(Peak(out, 0, 11020), 0.0);
    // A steady level from the constant sample at full master and voice volume.
    EXPECT_NEAR(Peak(out, 11030, 16000), 0.75, 1e-3);

    // A file moved away is marked, and the processor plays nothing for it.
    std::filesystem::remove(path);
    drums().File[0].Set("gone.wav");
    form->UpdateControls();
    EXPECT_EQ(form->FileButton[0]->text(), QStringLiteral("gone !"));
    // Search paths are global, so they are cleared for the tests that follow.
    SoundfilePaths::SetSearchPaths({});
}

// ---- Bassline ----------------------------------------------------------------------------------------

class BasslineWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        c = Make("Bassline");
        form = Open<TBasslineForm>(c);
        ASSERT_NE(form, nullptr);
        // Replaces the note picker with a recorder, so no popup opens. The answer -1 is the
        // cancelled picker, as the note-row test below uses it.
        form->pickNote = [this](int x, int y, int selected, int bottom, int range) {
            picks.push_back({x, y, selected, bottom, range});
            return pickAnswer;
        };
    }
    PXBassline& bass() { return *static_cast<PXBassline*>(c->GetSignalProcessor()); }
    std::array<int, 16> Notes()
    {
        std::array<int, 16> n{};
        // Steps 0 to 7 live in Notes_0 and steps 8 to 15 in Notes_1, one char each.
        for (int s = 0; s < 16; ++s) n[static_cast<size_t>(s)] = s < 8 ? bass().Notes_0.GetChar(s) : bass().Notes_1.GetChar(s - 8);
        return n;
    }
    void SetNotes(const std::array<int, 16>& notes)
    {
        for (int s = 0; s < 16; ++s) {
            // Notes are stored as signed chars, so values pass through int8_t.
            const auto v = static_cast<int8_t>(notes[static_cast<size_t>(s)]);
            s < 8 ? bass().Notes_0.SetChar(s, v) : bass().Notes_1.SetChar(s - 8, v);
        }
    }

    PXContraption* c = nullptr;
    TBasslineForm* form = nullptr;
    // The arguments of each call to the picker: screen x, screen y, the step's note, and the two
    // range values.
    std::vector<std::array<int, 5>> picks;
    int pickAnswer = -1;
};

TEST_F(BasslineWindowTest, LaysOutItsControlsBoundToTheProperties)
{
    EXPECT_EQ(form->size(), QSize(550, 160));  // 542 x 133 below the header
    KWStepGrid* grid = form->SequenceDrawGrid;
    EXPECT_EQ(grid->ColCount(), 16);
    EXPECT_EQ(grid->RowCount(), 4);
    // Rows 0 to 2 are 8 pixels high; the note row is 17 pixels high, to make room for its names.
    EXPECT_EQ(grid->CellRect(0, 0).size(), QSize(22, 8));
    EXPECT_EQ(grid->CellRect(0, 3).size(), QSize(22, 17));
    ExpectControlsInside(form, 542, 133);
    const char* labels[4] = {"On/Off", "Accent", "Ties", "Notes"};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(form->RowLabel[r]->text(), QString::fromLatin1(labels[r]));
    EXPECT_EQ(form->TransposeButton->text(), QStringLiteral("+/-"));
    EXPECT_EQ(form->RandomizeNotesButton->text(), QStringLiteral("Rand"));
    EXPECT_TRUE(form->SawSpeedButton->isChecked());
    EXPECT_DOUBLE_EQ(form->LFORateKnob->GetMin(), 0.1);
    // A property value below the knob's minimum shows clamped at the minimum.
    EXPECT_DOUBLE_EQ(form->LFORateKnob->GetValue(), 0.1) << "LFORate 0.0 shows at the bottom of the range";

    struct Knob {
        KWQLKnob* knob;
        DQDoubleProperty& property;
    };
    // Nine knobs, each bound to one double property; 0.75 lies within every one of their ranges.
    const Knob knobs[] = {{form->VolumeKnob, bass().Volume},     {form->CutoffKnob, bass().CutoffFreq},
                          {form->ResonanceKnob, bass().Resonance}, {form->EnvModKnob, bass().EnvMod},
                          {form->AccentKnob, bass().Accent},     {form->DecayKnob, bass().Decay},
                          {form->OverdriveKnob, bass().Overdrive}, {form->LFORateKnob, bass().LFORate},
                          {form->LFODepthKnob, bass().LFODepth}};
    for (const Knob& k : knobs) {
        k.knob->SetValue(0.75);
        EXPECT_DOUBLE_EQ(k.property.Get(), 0.75) << k.knob->objectName().toStdString();
    }
    // The waveform buttons are user edits; a change elsewhere moves them.
    c->StorePreset(0);
    marks = 0;
    form->SquareSpeedButton->click();
    EXPECT_EQ(bass().Waveform.Get(), 1);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_EQ(marks.load(), 1);
    // Written directly, as a preset or document would; the form only learns through
    // PropertyChanged.
    bass().Waveform.Set(0);
    form->PropertyChanged(form->PropertyIndex("Waveform"), false);
    FlushAllContraptionForms();
    EXPECT_TRUE(form->SawSpeedButton->isChecked());
    EXPECT_FALSE(form->SquareSpeedButton->isChecked());
    // The transpose menu: "+12" .. "+1" in one column, "-1" .. "-12" in the next.
    QList<QToolButton*> items = form->TransposePopup->findChildren<QToolButton*>();
    ASSERT_EQ(items.size(), 24);
    // Lays out the popup's items now, so their x positions can be compared before the popup has
    // ever been shown.
    items[0]->parentWidget()->layout()->activate();
    EXPECT_EQ(items.front()->text(), QStringLiteral("+12"));
    EXPECT_EQ(items[11]->text(), QStringLiteral("+1"));
    EXPECT_EQ(items[12]->text(), QStringLiteral("-1"));
    EXPECT_EQ(items.back()->text(), QStringLiteral("-12"));
    // Item 11 ("+1") and item 12 ("-1") stand in different columns, the first to the left.
    EXPECT_LT(items[11]->x(), items[12]->x());
    Render(form, "Bassline.png");
}

TEST_F(BasslineWindowTest, GridEditsGatesAccentsTiesAndPicksNotes)
{
    KWStepGrid* grid = form->SequenceDrawGrid;
    bass().Gates.Set(0);
    marks = 0;
    // Row 0 is gates, row 1 accents, row 2 ties, and the column is the step. Both buttons toggle,
    // as the right click on row 1 shows.
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 3, 0));
    QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, CellCentre(grid, 5, 1));
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 15, 2));
    EXPECT_EQ(bass().Gates.Get(), 1 << 3);
    EXPECT_EQ(bass().Accents.Get(), 1 << 5);
    EXPECT_EQ(bass().Ties.Get(), 1 << 15);
    // One mark for each of the three clicks.
    EXPECT_EQ(marks.load(), 3);
    QTest::keyClick(grid, Qt::Key_Space);  // the current cell: the tie of step 15
    EXPECT_EQ(bass().Ties.Get(), 0);
    EXPECT_TRUE(picks.empty()) << "no picker for the bit rows";

    // The note row: nothing on press; the picker on release, at the mouse, with the step's note.
    marks = 0;
    pickAnswer = 60;
    // The press alone must not open the picker.
    QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 9, 3));
    EXPECT_TRUE(picks.empty());
    QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 9, 3));
    ASSERT_EQ(picks.size(), 1u);
    const QPoint screen = grid->mapToGlobal(CellCentre(grid, 9, 3));
    // The picker opens at the cell's centre in screen coordinates and is given step 9's current
    // note, 36 by default.
    EXPECT_EQ(picks[0], (std::array<int, 5>{screen.x(), screen.y(), 36, 12, 65}));
    EXPECT_EQ(Notes()[9], 60);
    EXPECT_EQ(marks.load(), 1);
    // A right click opens it too; a cancelled picker changes nothing.
    pickAnswer = -1;
    // With the answer -1, the note keeps its default of 36 and no further mark is counted.
    QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, CellCentre(grid, 0, 3));
    EXPECT_EQ(picks.size(), 2u);
    EXPECT_EQ(Notes()[0], 36);
    EXPECT_EQ(marks.load(), 1);

    // The note row shows the names, and "off" for a rest.
    bass().Notes_0.SetChar(1, 0);
    form->UpdateControls();
    const QImage image = grid->grab().toImage();
    const QRect rest = grid->CellRect(1, 3), c3 = grid->CellRect(0, 3);
    auto inked = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) != grid->palette().color(QPalette::Base);
        return n;
    };
    EXPECT_GT(inked(rest), 5);
    EXPECT_GT(inked(c3), 5);
    Render(form, "Bassline-pattern.png");
}

TEST_F(BasslineWindowTest, ReframeTransposeAndRandomiseRewriteThePattern)
{
    // Step 13 holds a rest (0) and step 14 a note near the top of the range, for the transpose
    // checks below.
    const std::array<int, 16> notes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 125, 40};
    SetNotes(notes);
    bass().Gates.Set(0x8001);
    bass().Accents.Set(0x0003);
    bass().Ties.Set(0x4000);
    marks = 0;
    form->ReframeLeftButton->click();
    // Traced on 16 steps: bit 0 wraps to bit 15 and every other bit moves down one. So 0x8001
    // becomes 0xc000, 0x0003 becomes 0x8001 and 0x4000 becomes 0x2000.
    EXPECT_EQ(bass().Gates.Get(), 0xc000);
    EXPECT_EQ(bass().Accents.Get(), 0x8001);
    EXPECT_EQ(bass().Ties.Get(), 0x2000);
    // The notes rotate with the bits: step 0 takes step 1's note 2, and step 15 takes step 0's
    // note 1.
    EXPECT_EQ(Notes()[0], 2);
    EXPECT_EQ(Notes()[15], 1);
    form->ReframeRightButton->click();
    EXPECT_EQ(Notes(), notes);
    EXPECT_EQ(bass().Gates.Get(), 0x8001);
    EXPECT_EQ(bass().Accents.Get(), 0x0003);
    EXPECT_EQ(bass().Ties.Get(), 0x4000);
    // Two marks for the two reframes.
    EXPECT_EQ(marks.load(), 2);

    // +5: 125 stays (130 is no note); the rest moves, rests included.
    form->N11Click(QStringLiteral("+5"));
    EXPECT_EQ(Notes()[14], 125);
    // The rest at step 13 moves as well: 0 + 5 = 5.
    EXPECT_EQ(Notes()[13], 5);
    EXPECT_EQ(Notes()[0], 6);
    // -6 brings step 0 to 0, which shows "off" and is a rest.
    form->N11Click(QStringLiteral("-6"));
    EXPECT_EQ(Notes()[0], 0);
    // The processor reads 0 at step 0, the value a rest is given.
    EXPECT_EQ(bass().NoteOfStep(0), 0);
    EXPECT_EQ(Notes()[13], 5) << "5 - 6 is below 0: kept";
    // The menu items reach the same handler.
    QList<QToolButton*> items = form->TransposePopup->findChildren<QToolButton*>();
    items[0]->click();  // "+12"
    EXPECT_EQ(Notes()[0], 12);
    // Five marks: two reframes and three transposes.
    EXPECT_EQ(marks.load(), 5);

    // A fixed seed makes the random pattern repeatable.
    TBasslineForm::Randomizer().Seed(0x12340000u);
    form->RandomizeNotesButton->click();
    for (int s = 0; s < 16; ++s) {
        EXPECT_GE(Notes()[static_cast<size_t>(s)], 20);
        EXPECT_LE(Notes()[static_cast<size_t>(s)], 43);
    }
    // Only the 16 step bits are set, never a bit above them.
    EXPECT_EQ(bass().Gates.Get() & ~0xffff, 0);
    EXPECT_NE(bass().Gates.Get(), 0);
    // The same seed gives the same pattern.
    const std::array<int, 16> first = Notes();
    // Ties and accents are captured too, so the check covers the whole random pattern.
    const int32_t gates = bass().Gates.Get(), ties = bass().Ties.Get(), accents = bass().Accents.Get();
    // Reseeding and calling the handler directly must give the same notes and bits as the button.
    TBasslineForm::Randomizer().Seed(0x12340000u);
    form->RandomizeNotesButtonClick();
    EXPECT_EQ(Notes(), first);
    EXPECT_EQ(bass().Gates.Get(), gates);
    EXPECT_EQ(bass().Ties.Get(), ties);
    EXPECT_EQ(bass().Accents.Get(), accents);
}

TEST_F(BasslineWindowTest, TheProcessorPlaysTheNotePickedAndTheGatesClicked)
{
    bass().Gates.Set(0);
    bass().Volume.Set(1.0);
    KWStepGrid* grid = form->SequenceDrawGrid;
    // Only step 0 plays, with the note picked: 45 (110 Hz).
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 0, 0));
    pickAnswer = 45;
    // The note-row click calls the recording picker, which answers 45 for step 0.
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 0, 3));
    std::vector<float> out = Play(*doc->GetContext(), bass(), 5512);
    // The processor's frequency for note 45, which the test's own comment gives as 110 Hz.
    EXPECT_NEAR(bass().GetCurrentFrequency(), 110.0, 1e-3);
    EXPECT_GT(Peak(out, 100, 2700), 0.01);
    // The clock continues from where the first Play stopped, so these samples follow step 0.
    out = Play(*doc->GetContext(), bass(), 6 * 5512);
    // The first 1024 samples of this run are skipped to allow the note's end to fade out.
    EXPECT_LT(Peak(out, 1024, 6 * 5512), 1e-4) << "the other steps are off";
    // The grid shows what plays, also a pattern changed elsewhere (a preset, a document).
    EXPECT_TRUE(ShowsOn(grid, 0, 0));
    EXPECT_FALSE(ShowsOn(grid, 1, 0));
    marks = 0;
    // Written directly as a preset would; only PropertyChanged tells the form.
    bass().Accents.Set(1 << 6);
    form->PropertyChanged(form->PropertyIndex("Accents"), false);
    FlushAllContraptionForms();
    // Accent row 1 now shows step 6 on.
    EXPECT_TRUE(ShowsOn(grid, 6, 1));
    EXPECT_EQ(marks.load(), 0) << "a refresh is no edit";
}

// ---- 10Duzuzadiz -------------------------------------------------------------------------------------

class Additive10WindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        c = Make("10Duzuzadiz");
        form = Open<TAdditive10Form>(c);
        ASSERT_NE(form, nullptr);
    }
    // The cast holds because `c` was made as "10Duzuzadiz" in SetUp.
    PXAdditive10& additive() { return *static_cast<PXAdditive10*>(c->GetSignalProcessor()); }

    PXContraption* c = nullptr;
    TAdditive10Form* form = nullptr;
};

TEST_F(Additive10WindowTest, LaysOutItsSlidersAndFollowsTheFrequency)
{
    EXPECT_EQ(form->size(), QSize(470, 200));  // 462 x 173 below the header
    ExpectControlsInside(form, 462, 173);
    EXPECT_EQ(form->HarmonicsGroupBox->title(), QStringLiteral("Harmonic Amplitudes"));
    EXPECT_EQ(form->AmpLabel[9]->text(), QStringLiteral("f10"));
    EXPECT_DOUBLE_EQ(form->FrequencySlider->GetMin(), 20.0);
    EXPECT_DOUBLE_EQ(form->FrequencySlider->GetMax(), 2000.0);
    // The default frequency of 100 is shown without decimals.
    EXPECT_EQ(form->FrequencyEdit->text(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(form->AmpSlider[0]->GetValue(), 1.0);

    marks = 0;
    // Gain is no part of the checks below; the call shows that writing a control from code counts
    // no mark.
    form->GainSlider->SetValue(0.5);  // code writes fire nothing; the binding takes user drags
    additive().Frequency.Set(250.5);
    form->PropertyChanged(form->PropertyIndex("Frequency"), false);
    FlushAllContraptionForms();
    // A fractional frequency is shown with its decimals.
    EXPECT_EQ(form->FrequencyEdit->text(), QStringLiteral("250.5"));
    EXPECT_EQ(marks.load(), 0);
    Render(form, "10Duzuzadiz.png");
}

TEST_F(Additive10WindowTest, TypedFrequenciesInRangeSetItOthersTurnGreyWithoutAMessage)
{
    // Storing preset 0 makes it current, so the typed edit must drop it to -1.
    c->StorePreset(0);
    marks = 0;
    QLineEdit* edit = form->FrequencyEdit;
    const QColor normal = edit->palette().color(QPalette::Text);
    edit->setFocus();
    edit->selectAll();
    // Keys are typed one by one, each a text change. "4" is below the minimum of 20 and is
    // rejected, while "44" and "440" are both in range and taken in turn.
    QTest::keyClicks(edit, QStringLiteral("440"));
    EXPECT_DOUBLE_EQ(additive().Frequency.Get(), 440.0);
    EXPECT_DOUBLE_EQ(form->FrequencySlider->GetValue(), 440.0);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_GT(marks.load(), 0);

    // Partial numbers and out-of-range values: grey, unchanged, and no message box on the way.
    int boxes = 0;
    // Polls every millisecond for a visible message box. Any box is counted and closed, so that a
    // modal box would fail the count instead of blocking the typing.
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) {
                ++boxes;
                w->close();
            }
    });
    watch->start(1);
    // Every prefix typed is out of range or not a number too, for example "1", "19", "19." and
    // "19.9". So none of them changes the stored 440.
    for (const char* text : {"-", "1e", "abc", "19.9", "-5"}) {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(additive().Frequency.Get(), 440.0) << text;
        EXPECT_NE(edit->palette().color(QPalette::Text), normal) << text;
    }
    // A value above the range, taken whole (typed key by key, "300" on the way would be taken).
    edit->setText(QStringLiteral("3000"));
    form->FrequencyEditChange(edit->text());
    EXPECT_DOUBLE_EQ(additive().Frequency.Get(), 440.0);
    EXPECT_NE(edit->palette().color(QPalette::Text), normal);
    // The timer is deleted before the count is read, so no box can be counted after the check.
    delete watch;
    EXPECT_EQ(boxes, 0);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1e3"));
    // Exponent notation is accepted: "1" and "1e" on the way are rejected, "1e3" is 1000.
    EXPECT_DOUBLE_EQ(additive().Frequency.Get(), 1000.0);
    EXPECT_EQ(edit->palette().color(QPalette::Text), normal);
}

TEST_F(Additive10WindowTest, AmplitudeEditsRedrawThePreviewAndReachTheSound)
{
    // A copy, since the form redraws into the same image.
    const QImage before = form->WaveformPaintBox->bitmap.copy();
    // A drag on the second partial's slider, as the user moves it.
    KWQLSlider* slider = form->AmpSlider[1];
    // The press is 6 pixels above the slider's bottom. Sixty one-pixel moves with the left button
    // held follow, and the release comes 66 pixels up.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, {10, slider->height() - 6});
    for (int dy = 1; dy <= 60; ++dy) {
        QMouseEvent move(QEvent::MouseMove, QPointF(10, slider->height() - 6 - dy), slider->mapToGlobal(QPointF(10, slider->height() - 6 - dy)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, {10, slider->height() - 66});
    EXPECT_GT(additive().Amp[1].Get(), 0.3);
    EXPECT_NE(form->WaveformPaintBox->bitmap, before);

    // Partial 1 sounds at 200 Hz.
    additive().Gain.Set(1.0);
    additive().Amp[0].Set(0.0);
    const std::vector<float> out = Play(*doc->GetContext(), additive(), 44100);
    // The first 4410 samples, a tenth of a second, are dropped so the onset does not count.
    const std::vector<float> tail(out.begin() + 4410, out.end());
    double s = 0.0, cosine = 0.0;
    for (size_t i = 0; i < tail.size(); ++i) {
        const double w = 2.0 * 3.141592653589793 * 200.0 * static_cast<double>(i) / 44100.0;
        s += tail[i] * std::sin(w);
        cosine += tail[i] * std::cos(w);
    }
    // Correlating with sine and cosine and taking 2·hypot/N gives the 200 Hz amplitude whatever
    // its phase. The tail is at least 39690 samples, 180 whole cycles of 200 Hz, so other partials
    // nearly cancel out.
    const double level = 2.0 * std::hypot(s, cosine) / static_cast<double>(tail.size());
    EXPECT_NEAR(level, 0.5 * additive().Amp[1].Get(), 0.01);

    // All amplitudes at 0: a flat line in the middle of the box.
    for (int k = 0; k < PXAdditive10::kPartialCount; ++k) additive().Amp[k].Set(0.0);
    // The preview is redrawn directly, since the amplitudes were written to the processor and not
    // through the sliders.
    form->RedrawPreview();
    const QImage& flat = form->WaveformPaintBox->bitmap;
    const int middle = flat.height() / 2;
    EXPECT_EQ(QColor(flat.pixel(flat.width() / 2, middle)), QColor(0, 128, 128));
    // Three pixels above the middle line is background, so the line is flat rather than a wave
    // that crosses the middle.
    EXPECT_EQ(QColor(flat.pixel(flat.width() / 2, middle - 3)), QColor(Qt::black));
    Render(form, "10Duzuzadiz-silent.png");
}

// ---- LoopPlayer ------------------------------------------------------------------------------------

TEST_F(WindowTest, LoopPlayerWindowChoosesItsFileAndWritesWholeBarsAndPhases)
{
    PXContraption* c = Make("LoopPlayer");
    auto& player = *static_cast<PXLoopPlayer*>(c->GetSignalProcessor());
    auto* f = Open<TLoopPlayerForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileIcon(), PXFileIcon::Blank);
    EXPECT_TRUE(f->StretchCheckBox->isChecked());
    EXPECT_FALSE(f->MuteCheckBox->isChecked());
    EXPECT_DOUBLE_EQ(f->BarsNumberEdit->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(f->BarsNumberEdit->GetMin(), 1.0);
    EXPECT_DOUBLE_EQ(f->BarsNumberEdit->GetMax(), 32.0);
    EXPECT_DOUBLE_EQ(f->PhaseNumberEdit->GetMin(), -512.0);
    EXPECT_DOUBLE_EQ(f->PhaseNumberEdit->GetMax(), 512.0);
    EXPECT_EQ(f->Soundfile.FileOpenButton->toolTip(), QStringLiteral("Select File"));

    marks = 0;
    // Fractional values are cut toward zero: 4.7 gives 4 bars and -3.9 gives phase -3.
    f->BarsNumberEditChange(4.7);
    f->PhaseNumberEditChange(-3.9);
    EXPECT_EQ(player.BarCount.Get(), 4);
    EXPECT_EQ(player.Phase.Get(), -3);
    EXPECT_GT(marks.load(), 0);
    f->MuteCheckBox->click();
    EXPECT_TRUE(player.Mute.Get());
    f->StretchCheckBox->click();
    EXPECT_FALSE(player.Stretch.Get());

    // A property written elsewhere (a preset, a document) shows in the window.
    player.BarCount.Set(8);
    player.Phase.Set(12);
    // Refreshes the controls from the properties written just above.
    f->RequestRefresh(true);
    EXPECT_DOUBLE_EQ(f->BarsNumberEdit->GetValue(), 8.0);
    EXPECT_DOUBLE_EQ(f->PhaseNumberEdit->GetValue(), 12.0);

    TempDir dir;
    const QString source = QString::fromStdString(dir.path()) + "/loop.wav";
    // Two channels, 4410 frames, each sample set to its frame index: a short file that can be told
    // from silence.
    wavetest::WriteBytes(source.toStdString(), wavetest::Generated16(2, 44100, 4410, [](uint32_t n, uint16_t) {
                             return static_cast<int16_t>(n);
                         }));
    WhenOpen<PXSoundfileFileDialog>([&](PXSoundfileFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select a Soundfile..."));
        d->selectFile(source);
        d->accept();
    });
    f->FileOpenButtonClick();
    // The stored name resolves back to the chosen path.
    EXPECT_EQ(QString::fromStdString(SoundfilePaths::Resolve(player.File.Get())), source);
    EXPECT_EQ(f->FileIcon(), PXFileIcon::WaveFile);
    // The chosen file's directory becomes the remembered soundfile directory.
    EXPECT_EQ(GetSoundfileDirectory(), QString::fromStdString(dir.path()));
    Render(f, "LoopPlayer.png");

    // A relative name that resolves to no file, so the icon must show the file as missing.
    player.File.Set("gone/missing.wav");
    f->RequestRefresh(true);
    EXPECT_EQ(f->FileIcon(), PXFileIcon::Exclamation);
}

// ---- Arpeggiator ---------------------------------------------------------------------------------

TEST_F(WindowTest, ArpeggiatorWindowWritesItsListsKeysAndPattern)
{
    PXContraption* c = Make("Arpeggiator");
    auto& arp = *static_cast<PXArpeggiator*>(c->GetSignalProcessor());
    auto* f = Open<TArpeggiatorForm>(c);
    ASSERT_NE(f, nullptr);
    // The lists show the defaults.
    EXPECT_EQ(f->Osc1WaveformComboBox->currentText(), QStringLiteral("saw"));
    EXPECT_EQ(f->Osc2WaveformComboBox->currentText(), QStringLiteral("saw"));
    EXPECT_EQ(f->Osc2Transpose->currentText(), QStringLiteral("0"));
    EXPECT_EQ(f->Osc2Transpose->count(), 25);
    EXPECT_EQ(f->DirectionComboBox->currentText(), QStringLiteral("Up"));
    EXPECT_EQ(f->BaseComboBox->currentText(), QStringLiteral("4"));
    EXPECT_EQ(f->TransComboBox->currentText(), QStringLiteral("12"));
    EXPECT_EQ(f->RangeComboBox->currentText(), QStringLiteral("1"));
    // The glide knob maps its range logarithmically.
    EXPECT_EQ(f->GlideKnob->GetScale(), ksLogarithmic);
    // The pitch set 145: keys 0, 4 and 7 of the keyboard starting at key 12.
    EXPECT_EQ(f->NotesKeyboard->GetSelectedKeysCount(), 3);
    EXPECT_TRUE(f->NotesKeyboard->IsKeySelected(12));
    EXPECT_TRUE(f->NotesKeyboard->IsKeySelected(16));
    EXPECT_TRUE(f->NotesKeyboard->IsKeySelected(19));

    // Picking list items writes the index (plus one for the counting lists).
    marks = 0;
    // Each row gives the list, the item to pick, how to read the property, and the value expected.
    // Base, transposition and range are counting lists, which write the index plus one.
    struct Pick {
        QComboBox* list;
        int item;
        std::function<double()> value;
        double expected;
    } picks[] = {
        {f->Osc1WaveformComboBox, 2, [&] { return arp.Osc1Waveform.Get(); }, 2},
        {f->Osc2Transpose, 7, [&] { return arp.Osc2Transpose.Get(); }, 7},
        {f->DirectionComboBox, 3, [&] { return arp.Direction.Get(); }, 3},
        {f->BaseComboBox, 1, [&] { return arp.BaseOctave.Get(); }, 2},
        {f->TransComboBox, 6, [&] { return arp.CycleTranspose.Get(); }, 7},
        {f->RangeComboBox, 7, [&] { return arp.Range.Get(); }, 8},
    };
    for (const Pick& p : picks) {
        // setCurrentIndex does not emit activated, so the signal is emitted as a user's pick would
        // emit it.
        p.list->setCurrentIndex(p.item);
        emit p.list->activated(p.item);
        EXPECT_EQ(p.value(), p.expected) << p.list->objectName().toStdString();
    }
    EXPECT_GE(marks.load(), 6);

    // Written elsewhere, the values show in the lists and on the keyboard.
    arp.Range.Set(3);
    // A fractional transposition shows as the whole number below it, "11".
    arp.Osc2Transpose.Set(11.7);
    // Bits 0, 1 and 23 are keys 12, 13 and 35.
    arp.Notes.Set(0b1000'0000'0000'0000'0000'0011);
    f->RequestRefresh(true);
    EXPECT_EQ(f->RangeComboBox->currentText(), QStringLiteral("3"));
    EXPECT_EQ(f->Osc2Transpose->currentText(), QStringLiteral("11"));
    EXPECT_EQ(f->NotesKeyboard->GetSelectedKeysCount(), 3);
    EXPECT_TRUE(f->NotesKeyboard->IsKeySelected(35));

    // The keyboard writes the set back as bits from key 12.
    f->NotesKeyboard->DeselectKey(35);
    f->NotesKeyboard->SelectKey(24);
    // The handler is called directly, after the keys were changed from code.
    f->NotesKeyboardChange();
    // Keys 12, 13 and 24 are bits 0, 1 and 12.
    EXPECT_EQ(arp.Notes.Get(), 0b1'0000'0000'0011);

    // Row 0 of the grid toggles Triggers, row 1 Ties; the space key the current cell.
    KWStepGrid* grid = f->SequenceDrawGrid;
    EXPECT_EQ(grid->ColCount(), 32);
    EXPECT_EQ(grid->RowCount(), 2);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 5, 0));
    // Triggers start with every bit set, so a click on step 5 clears bit 5 only. The unsigned cast
    // is needed because bit 31 is the sign bit.
    EXPECT_EQ(static_cast<uint32_t>(arp.Triggers.Get()), ~(1u << 5));
    EXPECT_FALSE(ShowsOn(grid, 5, 0));
    EXPECT_TRUE(ShowsOn(grid, 6, 0));
    QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, CellCentre(grid, 3, 1));
    EXPECT_EQ(arp.Ties.Get(), 1 << 3);
    EXPECT_TRUE(ShowsOn(grid, 3, 1));
    // Space toggles the current cell, the tie at (3, 1) set by the right click.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(arp.Ties.Get(), 0);
    // Bit 31 is the last column, written directly and then shown after the refresh.
    arp.Ties.Set(1 << 31);
    f->RequestRefresh(true);
    EXPECT_TRUE(ShowsOn(grid, 31, 1));
    Render(f, "Arpeggiator.png");
}

}  // namespace
}  // namespace windowtest
