#pragma once

#include <QImage>
#include <QPolygon>
#include <QWidget>

#include "PXAdditive10.h"
#include "TContraptionForm.h"

class KWQLSlider;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;

// One cycle of the sum of the ten partials with amplitudes `amps` (Gain not applied), as the line
// the preview draws in a box of `width` x `height` pixels: from the middle of the left edge to one
// point per pixel column, scaled so that the highest peak above 0 reaches 2 pixels below the top.
QPolygon Additive10PreviewLine(const double (&amps)[PXAdditive10::kPartialCount], int width, int height);

// The black box that shows the preview bitmap.
class TWaveformPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    QImage bitmap;  // drawn by the window; copied at (0, 0)

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The 10Duzuzadiz window: the fundamental as a slider and a text field, the gain, the ten partial
// amplitudes and a preview of one cycle of the waveform they make.
class TAdditive10Form : public TContraptionForm {
    Q_OBJECT

public:
    explicit TAdditive10Form(PXContraption* contraption);

    static constexpr int kFrequencyChanged = 1;
    static constexpr int kAmplitudeChanged = 2;

    // Notify 1: the frequency shown in the text field.
    void FrequencyChanged();
    // The text field edited: a number inside the slider's range sets the frequency; anything else
    // (out of range, or not a number yet, such as "-" or "1e" while typing) shows the text grey
    // and changes nothing.
    void FrequencyEditChange(const QString& text);
    // Notify 2: redraws the preview.
    void RedrawPreview();

    QLabel* FrequencyLabel;
    QLineEdit* FrequencyEdit;
    KWQLSlider* FrequencySlider;
    QLabel* GainLabel;
    KWQLSlider* GainSlider;
    QGroupBox* HarmonicsGroupBox;
    KWQLSlider* AmpSlider[PXAdditive10::kPartialCount];
    QLabel* AmpLabel[PXAdditive10::kPartialCount];
    QLabel* WaveformLabel;
    QFrame* WaveformPanel;
    TWaveformPaintBox* WaveformPaintBox;

private:
    void SetEditColour(bool valid);

    PXAdditive10& additive;
    bool updating = false;  // the window writes the text field itself
};
