#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

#include "PXBassline.h"
#include "TContraptionForm.h"

class KWQLKnob;
class KWStepGrid;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// The pattern randomiser all Bassline windows share: draws in 0 <= u < 1 from a linear
// congruential generator, reseeded from the calendar time whenever a Bassline window opens.
struct PXPatternRandomizer {
    uint32_t state = 0;
    double offset = 0.0;
    double scale = 1.0;

    double Draw()
    {
        const double u = static_cast<double>((state >> 16) & 0x7fffu) * (1.0 / 32768.0) * scale + offset;
        state = state * 1103515245u + 12345u;
        return u;
    }
    void Seed(uint32_t seed) { state = seed; }
};

// The guide lines from the grid's row labels to its rows, on the button face.
class TGridTagLines : public QWidget {
public:
    using QWidget::QWidget;
    // Lines from the left edge at each label's middle to the right edge at its row's middle.
    std::array<int, 4> labelRows{};
    std::array<int, 4> gridRows{};

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The Bassline window: the voice's knobs, the waveform buttons, and the 16-step pattern in a grid
// of gates, accents, ties and notes, with buttons that move, transpose and randomise it.
class TBasslineForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TBasslineForm(PXContraption* contraption);

    void UpdateControls() override;

    // The randomiser of every Bassline window; tests seed it.
    static PXPatternRandomizer& Randomizer();

    void SawSpeedButtonClick();
    void SquareSpeedButtonClick();
    // Saw down while Waveform is 0, square down otherwise.
    void UpdateWaveform();
    // Rows 0..2: a press toggles the gate, accent or tie of the step (any button).
    void SequenceDrawGridMouseDown(Qt::MouseButton button, int x, int y);
    // Row 3: a release opens the piano-note picker at the screen point for the step's note.
    void SequenceDrawGridMouseUp(Qt::MouseButton button, int x, int y);
    void SequenceDrawGridKeyDown(int key);
    void SequenceDrawGridDrawCell(QPainter& p, int column, int row, const QRect& rect);
    void ReframeLeftButtonClick();
    void ReframeRightButtonClick();
    // A transpose item: its caption ("+7", "-12") read as the number of semitones.
    void N11Click(const QString& caption);
    void RandomizeNotesButtonClick();
    void TransposeButtonMouseDown();

    // The note picker; tests replace it. Arguments: screen x, y, selected key, bottom key, key count.
    std::function<int(int, int, int, int, int)> pickNote;

    static constexpr int kColumnWidth = 22;
    static constexpr int kBottomKey = 12;
    static constexpr int kKeyRange = 65;

    QCheckBox* MuteCheckBox;
    QToolButton* SawSpeedButton;
    QToolButton* SquareSpeedButton;
    QLabel* KnobLabel[9];
    KWQLKnob* VolumeKnob;
    KWQLKnob* CutoffKnob;
    KWQLKnob* ResonanceKnob;
    KWQLKnob* EnvModKnob;
    KWQLKnob* AccentKnob;
    KWQLKnob* DecayKnob;
    KWQLKnob* OverdriveKnob;
    KWQLKnob* LFORateKnob;
    KWQLKnob* LFODepthKnob;
    QLabel* RowLabel[4];
    TGridTagLines* GridTagLines;
    KWStepGrid* SequenceDrawGrid;
    QLabel* ReframeLabel;
    QPushButton* ReframeLeftButton;
    QPushButton* ReframeRightButton;
    QPushButton* TransposeButton;
    QMenu* TransposePopup;
    QPushButton* RandomizeNotesButton;

private:
    DQIntProperty& RowWord(int row) const;
    int8_t NoteByte(int step) const;
    void SetNotes(const std::array<int8_t, 16>& notes);
    std::array<int8_t, 16> Notes() const;
    void ToggleStep(int column, int row);
    void Reframe(bool left);
    void BuildTransposePopup();

    PXBassline& bassline;
};
