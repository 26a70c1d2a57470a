#pragma once

#include "TContraptionForm.h"

class KWNumberEdit;
class KWPianoKeyboard;
class KWQLKnob;
class KWStepGrid;
class PXArpeggiator;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;

// The Arpeggiator window: the two oscillators and their mix, the arpeggio's direction, octave,
// cycles and random moves, the pitch set on a two-octave keyboard, and the 32-step pattern of
// triggers and ties.
class TArpeggiatorForm : public TContraptionForm {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 11;
    static constexpr int kRowHeight = 16;
    static constexpr int kBottomKey = 12;  // the keyboard's first key is bit 0 of Notes

    explicit TArpeggiatorForm(PXContraption* contraption);

    void UpdateControls() override;

    void NotesKeyboardChange();
    void SequenceDrawGridMouseDown(Qt::MouseButton button, int x, int y);
    void SequenceDrawGridKeyDown(int key);
    void SequenceDrawGridDrawCell(QPainter& p, int column, int row, const QRect& rect);

    KWQLKnob* VolumeKnob;
    QCheckBox* MuteCheckBox;
    QComboBox* Osc1WaveformComboBox;
    QComboBox* Osc2WaveformComboBox;
    QComboBox* Osc2Transpose;
    KWQLKnob* DetuneAmountKnob;
    KWQLKnob* OscBalanceKnob;
    KWQLKnob* OscFeedbackKnob;
    KWQLKnob* GlideKnob;
    QComboBox* DirectionComboBox;
    QComboBox* BaseComboBox;
    QComboBox* TransComboBox;
    QComboBox* RangeComboBox;
    QGroupBox* RandomGroupBox;
    KWQLKnob* RandomSkipKnob;
    KWQLKnob* RandomRepeatKnob;
    KWNumberEdit* CycleLengthEdit;
    KWPianoKeyboard* NotesKeyboard;
    KWStepGrid* SequenceDrawGrid;

private:
    // A drop-down list of `items` that writes `property` (the item index plus `offset`) when the
    // user picks an item, and shows the property's value (minus `offset`) when it changes.
    QComboBox* AddList(const char* name, QRect bounds, const QStringList& items, const char* property, int offset);
    // A label at the left of a control, right-aligned against it.
    void AddLabel(const char* name, const QString& text, int right, int top);
    // A label centred under a knob.
    void AddKnobLabel(const char* name, const QString& text, const KWQLKnob* knob);
    void ToggleStep(int column, int row);

    PXArpeggiator& arpeggiator;
};
