/*
 * Builds the Bassline window and keeps its controls in step with the PXBassline processor's
 * properties. The 16-step grid has three bit rows, read and flipped through Gates, Accents and
 * Ties by RowWord, and a note row whose bytes are split over Notes_0 and Notes_1 and handled as a
 * whole through Notes and SetNotes. Reframing, transposing from the popup and randomising each
 * read the pattern, rewrite it, repaint the grid and call ParameterEdited. The randomiser is one
 * static generator shared by every window and reseeded from the clock whenever a window is built.
 * Waveform is shown by two exclusive buttons that UpdateWaveform sets from the property.
 */
#include "TBasslineForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

#include <ctime>

#include "DQNoteFormatting.h"
#include "KWQLKnob.h"
#include "KWStepGrid.h"
#include "TPianoNotes.h"
#include "TSequencerWindowParts.h"

namespace {

// Grid's top-left corner on the form; the guide lines and beat marks are placed from it.
constexpr int kGridLeft = 166, kGridTop = 34;
// Three 8-pixel bit rows (On/Off, Accent, Ties) above a taller note row that has room for a note
// name.
constexpr int kRowHeights[4] = {8, 8, 8, 17};
// The note row is the one row without a bit word, and the handlers below branch on it.
constexpr int kNoteRow = 3;
// Offsets of the major scale, in semitones, for the randomiser's first draw of each step.
constexpr int16_t kScale[7] = {0, 2, 4, 5, 7, 9, 11};

// The waveform buttons' pictures: one and a half cycles of a falling saw or of a square.
QIcon WaveformGlyph(bool square, const QColor& colour, qreal ratio)
{
    // The pixmap holds ratio times the 16 by 12 logical size and is tagged with that ratio, so the
    // icon stays sharp on high-density screens while the drawing uses logical coordinates.
    QPixmap picture(QSize(16, 12) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(colour, 1));
    if (square)
        p.drawPolyline(QPolygon({QPoint(1, 10), QPoint(1, 2), QPoint(6, 2), QPoint(6, 10), QPoint(11, 10),
                                 QPoint(11, 2), QPoint(14, 2)}));
    else
        p.drawPolyline(QPolygon({QPoint(1, 10), QPoint(1, 2), QPoint(7, 10), QPoint(7, 2), QPoint(13, 10),
                                 QPoint(13, 2)}));
    return QIcon(picture);
}

}  // namespace

// Each row gets a line that starts at its label's height on the left, runs flat over the first
// third, slants across the middle third, and ends flat at its cell row's height. labelRows and
// gridRows are in this widget's coordinates and are set by the constructor.
void TGridTagLines::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    const int w = width() - 1;
    for (size_t i = 0; i < labelRows.size(); ++i)
        p.drawPolyline(QPolygon({QPoint(0, labelRows[i]), QPoint(w / 3, labelRows[i]),
                                 QPoint(2 * w / 3, gridRows[i]), QPoint(w, gridRows[i])}));
}

// One generator for every Bassline window, made on first use, so repeated Rand presses continue
// one sequence until another window's construction reseeds it.
PXPatternRandomizer& TBasslineForm::Randomizer()
{
    static PXPatternRandomizer randomizer;
    return randomizer;
}

TBasslineForm::TBasslineForm(PXContraption* contraption)
    : TContraptionForm(contraption, {542, kHeaderHeight + 133}, QStringLiteral("Bassline")),
      bassline(ProcessorAs<PXBassline>())
{
    // Seed from the low 15 bits of the time, moved up 16 bits: low bits of 5 give a seed of
    // 0x50000.
    Randomizer().Seed(static_cast<uint32_t>(std::time(nullptr) & 0x7fff) << 16);
    // The note picker is a replaceable callable; SequenceDrawGridMouseUp does nothing while it is
    // empty.
    pickNote = PickNoteFromKeyboard;

    MuteCheckBox = Add<QCheckBox>("MuteCheckBox", {4, 21, 54, 17}, QStringLiteral("Mute"));
    TransposeButton = Add<QPushButton>("TransposeButton", {60, 19, 36, 21}, QStringLiteral("+/-"));
    SawSpeedButton = Add<QToolButton>("SawSpeedButton", {4, 43, 25, 22});
    SquareSpeedButton = Add<QToolButton>("SquareSpeedButton", {30, 43, 25, 22});
    RandomizeNotesButton = Add<QPushButton>("RandomizeNotesButton", {60, 44, 36, 21}, QStringLiteral("Rand"));
    const QColor glyph = palette().color(QPalette::ButtonText);
    SawSpeedButton->setIcon(WaveformGlyph(false, glyph, devicePixelRatioF()));
    SquareSpeedButton->setIcon(WaveformGlyph(true, glyph, devicePixelRatioF()));
    SawSpeedButton->setToolTip(QStringLiteral("Saw"));
    SquareSpeedButton->setToolTip(QStringLiteral("Square"));
    // A QButtonGroup makes its checkable buttons exclusive by default, so checking one button
    // unchecks the other.
    auto* waveforms = new QButtonGroup(this);
    for (QToolButton* b : {SawSpeedButton, SquareSpeedButton}) {
        b->setCheckable(true);
        b->setIconSize({16, 12});
        // Tab focus only: clicking these buttons does not take keyboard focus.
        b->setFocusPolicy(Qt::TabFocus);
        waveforms->addButton(b);
    }
    SawSpeedButton->setChecked(true);
    for (QPushButton* b : {TransposeButton, RandomizeNotesButton}) b->setFocusPolicy(Qt::TabFocus);
    // "Reframe:" as wide as its text, the two arrows after it.
    ReframeLabel = Add<QLabel>("ReframeLabel", {4, 71, 46, 14}, QStringLiteral("Reframe:"));
    // The label's text width plus 3 pixels past its left edge at 4; the left arrow starts there
    // and the right arrow 20 pixels further.
    const int reframeRight = 4 + ReframeLabel->fontMetrics().horizontalAdvance(ReframeLabel->text()) + 3;
    ReframeLabel->resize(reframeRight - 4, 14);
    ReframeLeftButton = AddArrowButton(this, "ReframeLeftButton", reframeRight, 68, 19, 20, '3');
    ReframeRightButton = AddArrowButton(this, "ReframeRightButton", reframeRight + 20, 68, 19, 20, '4');

    // The grid, its row labels and the guide lines between them.
    const char* rowNames[4] = {"On/Off", "Accent", "Ties", "Notes"};
    // The guide strip fills the gap between the labels' right edge at 136 and the grid at 166. Its
    // top, 28, is the first label's top and the origin of labelRows and gridRows.
    GridTagLines = Add<TGridTagLines>("GridTagLines", {136, 28, kGridLeft - 136, 56});
    SequenceDrawGrid = Add<KWStepGrid>("SequenceDrawGrid", {kGridLeft, kGridTop, 0, 0});
    SequenceDrawGrid->SetShape(PXBassline::kStepCount, kColumnWidth, std::vector<int>(std::begin(kRowHeights), std::end(kRowHeights)));
    for (int r = 0; r < 4; ++r) {
        const int labelTop = 28 + r * 14;
        // Labels are stacked 14 pixels apart and right-aligned so each ends where the strip
        // begins.
        RowLabel[r] = Add<QLabel>(("RowLabel" + std::to_string(r + 1)).c_str(), {96, labelTop, 40, 14},
                                  QString::fromLatin1(rowNames[r]));
        RowLabel[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label's vertical centre in the strip's coordinates: row 2 gives 2 × 14 + 7 = 35.
        GridTagLines->labelRows[static_cast<size_t>(r)] = labelTop + 7 - 28;
        // The cell's centre in grid coordinates, moved down by the grid's 6-pixel lower top (34 -
        // 28), so each line ends level with its row.
        GridTagLines->gridRows[static_cast<size_t>(r)] = SequenceDrawGrid->CellRect(0, r).center().y() + kGridTop - 28;
    }
    // Marks every 4 steps, 20 pixels from the form's top, spaced one column width plus one pixel
    // apart.
    AddBeatMarks(this, kGridLeft + KWStepGridLayout::kBorder, 20, PXBassline::kStepCount, kColumnWidth + 1, 4);

    // The knobs, each under its label.
    const char* knobLabels[9] = {"Volume", "Cutoff", "Resonance", "Env mod", "Accent",
                                 "Decay", "Overdrive", "LFO Rate", "LFO Depth"};
    const char* knobNames[9] = {"VolumeKnob", "CutoffKnob", "ResonanceKnob", "EnvModKnob", "AccentKnob",
                                "DecayKnob", "OverdriveKnob", "LFORateKnob", "LFODepthKnob"};
    KWQLKnob* knobs[9];
    for (int k = 0; k < 9; ++k) {
        // Knob centres are 60 pixels apart: 31, 91, 151 and so on.
        const int centre = 31 + k * 60;
        KnobLabel[k] = Add<QLabel>(("KnobLabel" + std::to_string(k + 1)).c_str(), {centre - 30, 92, 60, 14},
                                   QString::fromLatin1(knobLabels[k]));
        // The label starts 60 wide and is then narrowed to its text plus 2 pixels, kept centred: x
        // becomes centre - width / 2, so a width of 40 at centre 31 gives x = 11.
        const int width = KnobLabel[k]->fontMetrics().horizontalAdvance(KnobLabel[k]->text()) + 2;
        KnobLabel[k]->setGeometry(KnobLabel[k]->geometry().x() + 30 - width / 2, KnobLabel[k]->y(), width, 14);
        KnobLabel[k]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // A 35-pixel knob spanning centre - 17 to centre + 18.
        knobs[k] = Add<KWQLKnob>(knobNames[k], {centre - 17, 107, 35, 35});
        knobs[k]->SetFrequency(1.0);
    }
    VolumeKnob = knobs[0];
    CutoffKnob = knobs[1];
    ResonanceKnob = knobs[2];
    EnvModKnob = knobs[3];
    AccentKnob = knobs[4];
    DecayKnob = knobs[5];
    OverdriveKnob = knobs[6];
    LFORateKnob = knobs[7];
    LFODepthKnob = knobs[8];
    LFORateKnob->SetMin(0.1);

    BuildTransposePopup();

    Bind(MuteCheckBox, "Mute");
    Bind(VolumeKnob, "Volume");
    Bind(CutoffKnob, "CutoffFreq");
    Bind(ResonanceKnob, "Resonance");
    Bind(EnvModKnob, "EnvMod");
    Bind(AccentKnob, "Accent");
    Bind(DecayKnob, "Decay");
    Bind(OverdriveKnob, "Overdrive");
    Bind(LFORateKnob, "LFORate");
    Bind(LFODepthKnob, "LFODepth");
    // Waveform has no single widget to Bind, so its notification drives UpdateWaveform, and both
    // buttons share the property's menu.
    BindNotifyEvent([this](int) { UpdateWaveform(); }, "Waveform");
    ParameterMenuFor(SawSpeedButton, "Waveform");
    ParameterMenuFor(SquareSpeedButton, "Waveform");
    connect(SawSpeedButton, &QToolButton::clicked, this, [this] { SawSpeedButtonClick(); });
    connect(SquareSpeedButton, &QToolButton::clicked, this, [this] { SquareSpeedButtonClick(); });

    SequenceDrawGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& cell) { SequenceDrawGridDrawCell(p, c, r, cell); };
    // Bit rows change on press; the note row changes on release, where the note picker opens.
    SequenceDrawGrid->OnMouseDown = [this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        SequenceDrawGridMouseDown(b, x, y);
    };
    SequenceDrawGrid->OnMouseUp = [this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        SequenceDrawGridMouseUp(b, x, y);
    };
    SequenceDrawGrid->OnKeyDown = [this](QObject*, int key, Qt::KeyboardModifiers) { SequenceDrawGridKeyDown(key); };
    connect(ReframeLeftButton, &QPushButton::clicked, this, [this] { ReframeLeftButtonClick(); });
    connect(ReframeRightButton, &QPushButton::clicked, this, [this] { ReframeRightButtonClick(); });
    // Uses pressed rather than clicked, so the popup opens as soon as the button goes down.
    connect(TransposeButton, &QPushButton::pressed, this, [this] { TransposeButtonMouseDown(); });
    connect(RandomizeNotesButton, &QPushButton::clicked, this, [this] { RandomizeNotesButtonClick(); });
    // Sets the buttons from the property, overriding the saw default set above.
    UpdateWaveform();
}

void TBasslineForm::BuildTransposePopup()
{
    // Two columns as one menu: "+12" down to "+1", then "-1" down to "-12".
    TransposePopup = new QMenu(this);
    TransposePopup->setObjectName(QStringLiteral("TransposePopup"));
    auto* items = new QWidget(TransposePopup);
    auto* layout = new QGridLayout(items);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (int i = 0; i < 24; ++i) {
        // Indices 0..11 give +12 down to +1, and 12..23 give -1 down to -12. Each button goes to
        // row i % 12 and column i / 12, so the first row holds +12 and -1.
        const int amount = i < 12 ? 12 - i : 11 - i;
        auto* item = new QToolButton(items);
        item->setObjectName(QStringLiteral("N%1").arg(i + 1));
        item->setText(amount > 0 ? QStringLiteral("+%1").arg(amount) : QString::number(amount));
        item->setAutoRaise(true);
        item->setFocusPolicy(Qt::NoFocus);
        item->setMinimumSize(44, 18);
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(item, i % 12, i / 12);
        // The menu is closed before the transpose runs; N11Click parses the caption back into the
        // amount.
        connect(item, &QToolButton::clicked, this, [this, item] {
            TransposePopup->close();
            N11Click(item->text());
        });
    }
    // The grid of buttons is the menu's only entry, through a QWidgetAction, so both columns show
    // in one popup.
    auto* action = new QWidgetAction(TransposePopup);
    action->setDefaultWidget(items);
    TransposePopup->addAction(action);
}

// Row 0 is Gates, row 1 Accents and any other row Ties; every caller passes only rows below
// kNoteRow.
DQIntProperty& TBasslineForm::RowWord(int row) const
{
    return row == 0 ? bassline.Gates : row == 1 ? bassline.Accents : bassline.Ties;
}

// Steps 0..7 live in Notes_0 and 8..15 in Notes_1, so step 10 is character 2 of Notes_1.
int8_t TBasslineForm::NoteByte(int step) const
{
    return step < 8 ? bassline.Notes_0.GetChar(step) : bassline.Notes_1.GetChar(step - 8);
}

std::array<int8_t, 16> TBasslineForm::Notes() const
{
    std::array<int8_t, 16> notes{};
    for (int s = 0; s < 16; ++s) notes[static_cast<size_t>(s)] = NoteByte(s);
    return notes;
}

// Steps 0..7 go to Notes_0; Notes_1 is written from the ninth entry on.
void TBasslineForm::SetNotes(const std::array<int8_t, 16>& notes)
{
    bassline.Notes_0.SetChars(notes.data());
    bassline.Notes_1.SetChars(notes.data() + 8);
}

void TBasslineForm::UpdateControls() { SequenceDrawGrid->update(); }

// A Waveform of 0 shows saw, and any other value shows square.
void TBasslineForm::UpdateWaveform()
{
    const bool saw = bassline.Waveform.Get() == 0;
    SawSpeedButton->setChecked(saw);
    SquareSpeedButton->setChecked(!saw);
}

// Writes the property, resyncs both buttons and reports the edit; SquareSpeedButtonClick does the
// same with 1.
void TBasslineForm::SawSpeedButtonClick()
{
    bassline.Waveform.Set(0);
    UpdateWaveform();
    ParameterEdited();
}

void TBasslineForm::SquareSpeedButtonClick()
{
    bassline.Waveform.Set(1);
    UpdateWaveform();
    ParameterEdited();
}

// XOR flips bit `column` of the row's word, so a second toggle undoes the first.
void TBasslineForm::ToggleStep(int column, int row)
{
    DQIntProperty& word = RowWord(row);
    word.Set(static_cast<int32_t>(static_cast<uint32_t>(word.Get()) ^ (1u << column)));
    SequenceDrawGrid->InvalidateCell(column, row);
    ParameterEdited();
}

void TBasslineForm::SequenceDrawGridMouseDown(Qt::MouseButton, int x, int y)
{
    int column = 0, row = 0;
    // Only the three bit rows toggle on press; the note row waits for the release.
    if (SequenceDrawGrid->MouseToCell({x, y}, column, row) && row < kNoteRow) ToggleStep(column, row);
}

void TBasslineForm::SequenceDrawGridMouseUp(Qt::MouseButton, int x, int y)
{
    int column = 0, row = 0;
    if (!SequenceDrawGrid->MouseToCell({x, y}, column, row) || row != kNoteRow || !pickNote) return;
    const QPoint screen = SequenceDrawGrid->mapToGlobal(QPoint(x, y));
    const QPointer<TBasslineForm> self(this);  // the picker's loop may outlive the window
    // The picker gets the screen point, the step's current note and the keyboard's bottom key and
    // range, and returns the key chosen.
    const int key = pickNote(screen.x(), screen.y(), bassline.NoteOfStep(column), kBottomKey, kKeyRange);
    // Only keys 1..127 are written. Any other result, or a window closed while the picker ran,
    // leaves the step unchanged, so the picker never sets a step to 0.
    if (!self || key <= 0 || key > 127) return;
    if (column < 8)
        bassline.Notes_0.SetChar(column, static_cast<int8_t>(key));
    else
        bassline.Notes_1.SetChar(column - 8, static_cast<int8_t>(key));
    SequenceDrawGrid->InvalidateCell(column, row);
    ParameterEdited();
}

void TBasslineForm::SequenceDrawGridKeyDown(int key)
{
    // Space toggles only the bit rows and does nothing on the note row.
    if (key == Qt::Key_Space && SequenceDrawGrid->Row() < kNoteRow)
        ToggleStep(SequenceDrawGrid->Col(), SequenceDrawGrid->Row());
}

void TBasslineForm::SequenceDrawGridDrawCell(QPainter& p, int column, int row, const QRect& rect)
{
    const QPalette& pal = SequenceDrawGrid->palette();
    if (row < kNoteRow) {
        KWStepGrid::PaintStepCell(p, rect, (static_cast<uint32_t>(RowWord(row).Get()) >> column) & 1u, pal);
        return;
    }
    // A note of 0 is shown as "off", and any other note by its name.
    const int note = bassline.NoteOfStep(column);
    p.setPen(pal.color(QPalette::Text));
    p.drawText(rect, Qt::AlignCenter,
               note == 0 ? QStringLiteral("off") : QString::fromStdString(NoteNumberToName(note)));
}

// Shifts the three bit words over 16 steps with ReframeStepsLeft or ReframeStepsRight, then
// rotates the notes in the same direction.
void TBasslineForm::Reframe(bool left)
{
    for (int row = 0; row < kNoteRow; ++row) {
        const uint32_t old = static_cast<uint32_t>(RowWord(row).Get());
        RowWord(row).Set(static_cast<int32_t>(left ? ReframeStepsLeft(old, 16) : ReframeStepsRight(old, 16)));
    }
    // Step s takes the note of step s + 1 (left) or s - 1 (right), around the pattern.
    const std::array<int8_t, 16> old = Notes();
    std::array<int8_t, 16> notes{};
    // Left reads (s + 1) % 16, so step 15 takes step 0's note. Right adds 15, which is s - 1
    // around the pattern, so step 0 takes step 15's note.
    for (size_t s = 0; s < 16; ++s) notes[s] = old[(s + (left ? 1 : 15)) % 16];
    SetNotes(notes);
    SequenceDrawGrid->update();
    ParameterEdited();
}

void TBasslineForm::ReframeLeftButtonClick() { Reframe(true); }

void TBasslineForm::ReframeRightButtonClick() { Reframe(false); }

void TBasslineForm::N11Click(const QString& caption)
{
    bool ok = false;
    // A caption such as "+12" or "-3" is read back as the amount; one that is not a number changes
    // nothing.
    const int amount = caption.toInt(&ok);
    if (!ok) return;
    // With +12, a note of 120 stays 120 because 132 is out of range, and a rest of 0 becomes 12.
    std::array<int8_t, 16> notes = Notes();
    // Every step moves, rests (note 0) too; a note that would leave 0..127 keeps its value.
    for (int8_t& note : notes)
        if (note + amount >= 0 && note + amount <= 127) note = static_cast<int8_t>(note + amount);
    SetNotes(notes);
    SequenceDrawGrid->update();
    ParameterEdited();
}

void TBasslineForm::RandomizeNotesButtonClick()
{
    // Each step takes five draws in a fixed order (scale degree, octave, gate, tie, accent), so
    // one seed always gives the same pattern.
    PXPatternRandomizer& random = Randomizer();
    std::array<int8_t, 16> notes{};
    uint32_t gates = 0, ties = 0, accents = 0;
    for (int s = 0; s < 16; ++s) {
        const int offset = kScale[static_cast<int>(random.Draw()) % 7];
        // Note = scale offset + 20 + 24 × draw, truncated to an integer.
        notes[static_cast<size_t>(s)] = static_cast<int8_t>(static_cast<int>(offset + 20 + 24 * random.Draw()));
        // A bit is set when 15 × draw falls below 10 for the gate, 3 for the tie and 5 for the
        // accent.
        if (15 * random.Draw() < 10) gates |= 1u << s;
        if (15 * random.Draw() < 3) ties |= 1u << s;
        if (15 * random.Draw() < 5) accents |= 1u << s;
    }
    // The whole pattern is replaced: the notes and all three bit words.
    SetNotes(notes);
    bassline.Gates.Set(static_cast<int32_t>(gates));
    bassline.Ties.Set(static_cast<int32_t>(ties));
    bassline.Accents.Set(static_cast<int32_t>(accents));
    SequenceDrawGrid->update();
    ParameterEdited();
}

void TBasslineForm::TransposeButtonMouseDown()
{
    // Puts the button back up, then opens the menu at the button's top-left corner in screen
    // coordinates.
    TransposeButton->setDown(false);
    TransposePopup->popup(TransposeButton->mapToGlobal(QPoint(0, 0)));
}
