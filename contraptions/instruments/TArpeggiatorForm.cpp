/*
 * Builds the Arpeggiator window's controls at fixed positions and ties each one to a property of
 * the PXArpeggiator processor. Knobs, the check box and the number edit go through Bind. The
 * drop-down lists go through AddList, which writes its property when an item is picked and follows
 * the property's notifications. The Notes bitmask and the keyboard are mirrored by hand in both
 * directions. The step grid keeps no state of its own: every paint reads bit `column` of Triggers
 * or Ties, and each click or space press flips that bit, repaints the cell and reports the edit
 * through ParameterEdited.
 */
#include "TArpeggiatorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <cmath>
#include <cstdint>

#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "KWNumberEdit.h"
#include "KWPianoKeyboard.h"
#include "KWQLKnob.h"
#include "KWStepGrid.h"
#include "PXArpeggiator.h"
#include "TSequencerWindowParts.h"

namespace {

// Side of every knob square; knob captions start this far below a knob's top.
constexpr int kKnob = 35;
// Top-left corner of the step grid on the form; the row captions and beat marks are placed from
// it.
constexpr int kGridLeft = 55, kGridTop = 214;
// Distance from one row, or one column, to the next: a cell plus the grid line between cells, so
// the beat marks line up with the cell columns.
constexpr int kRowPitch = TArpeggiatorForm::kRowHeight + KWStepGridLayout::kGridLine;
constexpr int kColumnPitch = TArpeggiatorForm::kColumnWidth + KWStepGridLayout::kGridLine;

// Items for a numeric list: the decimal text of each integer from first to last inclusive, so
// Numbers(1, 8) gives "1" .. "8"; empty when first > last.
QStringList Numbers(int first, int last)
{
    QStringList items;
    for (int i = first; i <= last; ++i) items << QString::number(i);
    return items;
}

}  // namespace

// Controls are built first, then bound to their properties, and UpdateControls runs last so the
// grid paints from the current pattern words.
TArpeggiatorForm::TArpeggiatorForm(PXContraption* contraption)
    : TContraptionForm(contraption, {445, kHeaderHeight + 244}, QStringLiteral("Arpeggiator")),
      arpeggiator(ProcessorAs<PXArpeggiator>())
{
    // These lists use offset 0, so an item's index is the waveform value written.
    const QStringList waveforms{QStringLiteral("sine"), QStringLiteral("saw"), QStringLiteral("square")};

    // The voice.
    AddLabel("Osc1Label", QStringLiteral("Osc 1:"), 52, 27);
    Osc1WaveformComboBox = AddList("Osc1WaveformComboBox", {54, 23, 68, 21}, waveforms, "Osc1Waveform", 0);
    AddLabel("Osc2Label", QStringLiteral("Osc 2:"), 172, 27);
    Osc2WaveformComboBox = AddList("Osc2WaveformComboBox", {174, 23, 68, 21}, waveforms, "Osc2Waveform", 0);
    AddLabel("Osc2TransLabel", QStringLiteral("Osc 2 Trans:"), 322, 27);
    // Items 0..24 with offset 0: the picked index is the semitone count written.
    Osc2Transpose = AddList("Osc2Transpose", {324, 23, 50, 21}, Numbers(0, 24), "Osc2Transpose", 0);
    MuteCheckBox = Add<QCheckBox>("MuteCheckBox", {386, 25, 56, 17}, QStringLiteral("Mute"));

    VolumeKnob = Add<KWQLKnob>("VolumeKnob", {12, 54, kKnob, kKnob});
    DetuneAmountKnob = Add<KWQLKnob>("DetuneAmountKnob", {62, 54, kKnob, kKnob});
    OscBalanceKnob = Add<KWQLKnob>("OscBalanceKnob", {112, 54, kKnob, kKnob});
    OscFeedbackKnob = Add<KWQLKnob>("OscFeedbackKnob", {162, 54, kKnob, kKnob});
    GlideKnob = Add<KWQLKnob>("GlideKnob", {212, 54, kKnob, kKnob});
    AddKnobLabel("VolumeLabel", QStringLiteral("Volume"), VolumeKnob);
    AddKnobLabel("DetuneLabel", QStringLiteral("Detune"), DetuneAmountKnob);
    AddKnobLabel("BalanceLabel", QStringLiteral("Balance"), OscBalanceKnob);
    AddKnobLabel("FeedbackLabel", QStringLiteral("Feedback"), OscFeedbackKnob);
    AddKnobLabel("GlideLabel", QStringLiteral("Glide"), GlideKnob);

    RandomGroupBox = Add<QGroupBox>("RandomGroupBox", {272, 48, 112, 62}, QStringLiteral("Random"));
    // These knobs are children of the group box, so their rectangles are in the box's coordinates,
    // not the form's.
    RandomSkipKnob = Add<KWQLKnob>("RandomSkipKnob", {14, 14, kKnob, kKnob}, QString(), RandomGroupBox);
    RandomRepeatKnob = Add<KWQLKnob>("RandomRepeatKnob", {62, 14, kKnob, kKnob}, QString(), RandomGroupBox);
    // Same placement as AddKnobLabel, but parented to the group box; the object name is chosen
    // from the caption.
    for (auto [knob, text] : {std::pair{RandomSkipKnob, QStringLiteral("Skip")}, std::pair{RandomRepeatKnob, QStringLiteral("Repeat")}}) {
        QLabel* label = Add<QLabel>(text == QStringLiteral("Skip") ? "SkipLabel" : "RepeatLabel",
                                    {knob->x() - 8, knob->y() + kKnob, kKnob + 16, 13}, text, RandomGroupBox);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }

    // The arpeggio.
    const QStringList directions{QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Up/Down"),
                                 QStringLiteral("Random")};
    AddLabel("DirectionLabel", QStringLiteral("Direction:"), 80, 124);
    DirectionComboBox = AddList("DirectionComboBox", {82, 120, 80, 21}, directions, "Direction", 0);
    AddLabel("BaseLabel", QStringLiteral("Base Octave:"), 246, 124);
    // Lists that start at 1 use offset 1: item 0 shows "1" and writes 1, and a BaseOctave of 3
    // selects item 2, which shows "3".
    BaseComboBox = AddList("BaseComboBox", {248, 120, 44, 21}, Numbers(1, 8), "BaseOctave", 1);
    AddLabel("RangeLabel", QStringLiteral("Range:"), 80, 150);
    RangeComboBox = AddList("RangeComboBox", {82, 146, 44, 21}, Numbers(1, 8), "Range", 1);
    AddLabel("TransLabel", QStringLiteral("Cy. Trans:"), 246, 150);
    TransComboBox = AddList("TransComboBox", {248, 146, 50, 21}, Numbers(1, 12), "CycleTranspose", 1);
    AddLabel("CycleLengthLabel", QStringLiteral("Cycle Length:"), 80, 176);
    // Whole numbers only, stepping by 1.
    CycleLengthEdit = Add<KWNumberEdit>("CycleLengthEdit", {82, 172, 64, 21});
    CycleLengthEdit->SetIntegersOnly(true);
    CycleLengthEdit->SetIncrement(1);

    Add<QLabel>("PitchSetLabel", {300, 118, 80, 13}, QStringLiteral("Pitch Set:"));
    // Bit k of Notes is key kBottomKey + k; kbMultiple lets several keys be selected at once as
    // the pitch set. The keys start cleared, and the Notes notification below selects them from
    // the property.
    NotesKeyboard = Add<KWPianoKeyboard>("NotesKeyboard", {300, 134, 130, 56});
    NotesKeyboard->SetAutoSize(true);
    NotesKeyboard->SetBottomKey(kBottomKey);
    NotesKeyboard->SetKeyRange(PXArpeggiator::kKeyCount);
    NotesKeyboard->SetInputMode(kbMultiple);
    NotesKeyboard->ClearSelectedKeys();

    // The pattern.
    AddBeatMarks(this, kGridLeft + KWStepGridLayout::kBorder, kGridTop - 14, PXArpeggiator::kStepCount, kColumnPitch, 4);
    // Top of the first cell row inside the grid's border; each caption sits one pixel below its
    // row, Ties one row pitch below Triggers.
    const int cellTop = kGridTop + KWStepGridLayout::kBorder;
    AddLabel("TriggersLabel", QStringLiteral("Triggers:"), kGridLeft - 2, cellTop + 1);
    AddLabel("TiesLabel", QStringLiteral("Ties:"), kGridLeft - 2, cellTop + kRowPitch + 1);
    // Created with no size; SetShape gives it kStepCount columns and two rows, row 0 for Triggers
    // and row 1 for Ties.
    SequenceDrawGrid = Add<KWStepGrid>("SequenceDrawGrid", {kGridLeft, kGridTop, 0, 0});
    SequenceDrawGrid->SetShape(PXArpeggiator::kStepCount, kColumnWidth, {kRowHeight, kRowHeight});

    GlideKnob->SetScale(ksLogarithmic);
    Bind(VolumeKnob, "Volume");
    Bind(MuteCheckBox, "Mute");
    Bind(DetuneAmountKnob, "DetuneAmount");
    Bind(OscBalanceKnob, "OscBalance");
    Bind(OscFeedbackKnob, "OscFeedback");
    Bind(GlideKnob, "Glide");
    Bind(RandomSkipKnob, "RandomSkip");
    Bind(RandomRepeatKnob, "RandomRepeat");
    Bind(CycleLengthEdit, "CycleLength");
    // Mirrors the Notes bitmask onto the keyboard whenever the property changes: it clears every
    // key, then selects kBottomKey + k for each set bit k, so Notes 0b101 selects keys 12 and 14.
    BindNotifyEvent(
        [this](int) {
            const uint32_t notes = static_cast<uint32_t>(arpeggiator.Notes.Get());
            NotesKeyboard->ClearSelectedKeys();
            for (int k = 0; k < PXArpeggiator::kKeyCount; ++k)
                if ((notes >> k) & 1u) NotesKeyboard->SelectKey(kBottomKey + k);
        },
        "Notes");
    // Keyboard edits go the other way, through NotesKeyboardChange.
    NotesKeyboard->OnChange = [this](QObject*) { NotesKeyboardChange(); };
    SequenceDrawGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& cell) { SequenceDrawGridDrawCell(p, c, r, cell); };
    SequenceDrawGrid->OnMouseDown = [this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        SequenceDrawGridMouseDown(b, x, y);
    };
    SequenceDrawGrid->OnKeyDown = [this](QObject*, int key, Qt::KeyboardModifiers) { SequenceDrawGridKeyDown(key); };
    UpdateControls();
}

// The offset makes the item index and the property value differ, so a list of "1".."8" can store
// 1..8.
QComboBox* TArpeggiatorForm::AddList(const char* name, QRect bounds, const QStringList& items, const char* property,
                                     int offset)
{
    QComboBox* list = Add<QComboBox>(name, bounds);
    list->addItems(items);
    const int index = PropertyIndex(property);
    DQProperty* p = arpeggiator.GetPropertyTable()->GetProperty(index);
    // What the list shows: the value as an item (truncated; the "+ 1" lists shifted back).
    const auto shown = [p, offset] {
        // Works for int and double properties; a property of any other kind reads as 0. A
        // non-finite value gives -1, which selects no item.
        double value = 0.0;
        if (auto* i = dynamic_cast<DQIntProperty*>(p)) value = i->Get();
        if (auto* d = dynamic_cast<DQDoubleProperty*>(p)) value = d->Get();
        return std::isfinite(value) ? static_cast<int>(std::trunc(value)) - offset : -1;
    };
    // A value past the last item also clears the selection rather than pointing at a wrong item.
    BindNotifyEvent([list, shown](int) { list->setCurrentIndex(shown() < list->count() ? shown() : -1); }, property);
    // activated fires only when the user picks an item, not on the setCurrentIndex above, so
    // following the property never writes it back.
    connect(list, &QComboBox::activated, this, [this, p, offset](int item) {
        if (auto* i = dynamic_cast<DQIntProperty*>(p)) i->Set(item + offset);
        if (auto* d = dynamic_cast<DQDoubleProperty*>(p)) d->Set(item + offset);
        ParameterEdited();
    });
    ParameterMenuFor(list, property);
    return list;
}

// The label's right edge lands on `right`. Its width is the measured text plus 2 pixels, so a
// 40-pixel caption gets x = right - 42.
void TArpeggiatorForm::AddLabel(const char* name, const QString& text, int right, int top)
{
    QLabel* label = Add<QLabel>(name, {0, top, 0, 13}, text);
    const int width = label->fontMetrics().horizontalAdvance(text) + 2;
    label->setGeometry(right - width, top, width, 13);
    // The caption ends against the control it names; where the font makes it longer than its
    // room, it narrows from the left.
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

void TArpeggiatorForm::AddKnobLabel(const char* name, const QString& text, const KWQLKnob* knob)
{
    // 16 pixels wider than the knob, 8 on each side, and directly below it, so a caption a little
    // wider than the knob stays centred.
    QLabel* label = Add<QLabel>(name, {knob->x() - 8, knob->y() + kKnob, kKnob + 16, 13}, text);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Only the grid is repainted here; the bound controls follow their properties through their
// notifications.
void TArpeggiatorForm::UpdateControls() { SequenceDrawGrid->update(); }

// Rebuilds Notes from scratch out of the keyboard's selection: key kBottomKey + k sets bit k, so
// key 15 sets bit 3. Keys outside the kKeyCount range are dropped.
void TArpeggiatorForm::NotesKeyboardChange()
{
    uint32_t notes = 0;
    for (int i = 0; i < NotesKeyboard->GetSelectedKeysCount(); ++i) {
        const int k = NotesKeyboard->GetSelectedKeys(i) - kBottomKey;
        if (k >= 0 && k < PXArpeggiator::kKeyCount) notes |= 1u << k;
    }
    // The unsigned mask is stored bit for bit in the signed property.
    arpeggiator.Notes.Set(static_cast<int32_t>(notes));
    ParameterEdited();
}

// Row 0 edits Triggers and any other row Ties. XOR flips bit `column`, so a second toggle undoes
// the first, and only that cell is repainted.
void TArpeggiatorForm::ToggleStep(int column, int row)
{
    DQIntProperty& word = row == 0 ? arpeggiator.Triggers : arpeggiator.Ties;
    word.Set(static_cast<int32_t>(static_cast<uint32_t>(word.Get()) ^ (1u << column)));
    SequenceDrawGrid->InvalidateCell(column, row);
    ParameterEdited();
}

// Any mouse button toggles; when MouseToCell finds no cell under the point, nothing changes.
void TArpeggiatorForm::SequenceDrawGridMouseDown(Qt::MouseButton, int x, int y)
{
    int column = 0, row = 0;
    if (SequenceDrawGrid->MouseToCell({x, y}, column, row)) ToggleStep(column, row);
}

// Space toggles the grid's current cell.
void TArpeggiatorForm::SequenceDrawGridKeyDown(int key)
{
    if (key == Qt::Key_Space) ToggleStep(SequenceDrawGrid->Col(), SequenceDrawGrid->Row());
}

// A cell is painted on when bit `column` of its row's word is set.
void TArpeggiatorForm::SequenceDrawGridDrawCell(QPainter& p, int column, int row, const QRect& rect)
{
    const DQIntProperty& word = row == 0 ? arpeggiator.Triggers : arpeggiator.Ties;
    KWStepGrid::PaintStepCell(p, rect, (static_cast<uint32_t>(word.Get()) >> column) & 1u, SequenceDrawGrid->palette());
}
