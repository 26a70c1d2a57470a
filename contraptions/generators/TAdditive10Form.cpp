/*
 * Builds the editor window of PXAdditive10 at fixed pixel positions and binds its sliders to the
 * processor's properties. Frequency and amplitude changes carry notify ids that run
 * FrequencyChanged and RedrawPreview. Gain has no notify id, since the preview leaves it out. The
 * text field and the frequency slider follow each other: FrequencyChanged writes the field under
 * the `updating` flag, and FrequencyEditChange sets the slider and the property from valid typing.
 * RedrawPreview draws Additive10PreviewLine into the paint box's bitmap, which paintEvent only
 * copies.
 */
#include "TAdditive10Form.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <string>

#include "KWQLSlider.h"

QPolygon Additive10PreviewLine(const double (&amps)[PXAdditive10::kPartialCount], int width, int height)
{
    // A negative width gives an empty vector and no loop runs, so the line is only its starting
    // point.
    std::vector<double> v(static_cast<size_t>(std::max(width, 0)), 0.0);
    double peak = 0.0;
    for (int x = 0; x < width; ++x) {
        double sum = 0.0;
        for (int k = 0; k < PXAdditive10::kPartialCount; ++k)
            sum += std::sin(static_cast<double>(x) / width * 2.0 * std::numbers::pi * (k + 1)) * amps[k];
        v[static_cast<size_t>(x)] = sum;
        peak = std::max(peak, sum);
    }
    // Only positive sums set the peak. When none is above 0 the divisor is 10000 instead, which
    // avoids dividing by zero. For height 145 and peak 3 the scale is (72.5 - 2) / 3 = 23.5, so
    // the peak lands at y = 2.
    const double scale = (height * 0.5 - 2.0) / (peak > 0.0 ? peak : 10000.0);
    QPolygon line;
    line << QPoint(0, height / 2);
    for (int x = 0; x < width; ++x)
        line << QPoint(x, static_cast<int>(height * 0.5 - v[static_cast<size_t>(x)] * scale));
    return line;
}

void TWaveformPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, bitmap);
}

TAdditive10Form::TAdditive10Form(PXContraption* contraption)
    : TContraptionForm(contraption, {462, kHeaderHeight + 173}, QStringLiteral("10Duzuzadiz")),
      additive(ProcessorAs<PXAdditive10>())
{
    FrequencyLabel = Add<QLabel>("FrequencyLabel", {4, 21, 62, 14}, QStringLiteral("Frequency"));
    FrequencyEdit = Add<QLineEdit>("FrequencyEdit", {4, 36, 62, 21});
    FrequencySlider = Add<KWQLSlider>("FrequencySlider", {25, 61, 20, 124});
    FrequencySlider->SetMin(20);
    FrequencySlider->SetMax(1000);
    FrequencySlider->SetValue(20);
    GainLabel = Add<QLabel>("GainLabel", {70, 21, 34, 14}, QStringLiteral("Gain"));
    GainLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    GainSlider = Add<KWQLSlider>("GainSlider", {77, 36, 20, 149});
    HarmonicsGroupBox = Add<QGroupBox>("HarmonicsGroupBox", {110, 18, 222, 168}, QStringLiteral("Harmonic Amplitudes"));
    HarmonicsGroupBox->setTitle(QStringLiteral("Harmonic Amplitudes"));
    for (int k = 0; k < PXAdditive10::kPartialCount; ++k) {
        const int left = 6 + k * 21;
        // Slider names count from 0, while label names and captions count from 1, f1 to f10; each
        // slot is 21 pixels to the right of the last.
        AmpSlider[k] = Add<KWQLSlider>(("Amp" + std::to_string(k) + "Slider").c_str(), {left, 20, 20, 124},
                                       QString(), HarmonicsGroupBox);
        AmpLabel[k] = Add<QLabel>(("AmpLabel" + std::to_string(k + 1)).c_str(), {left - 1, 146, 22, 14},
                                  QStringLiteral("f%1").arg(k + 1), HarmonicsGroupBox);
        AmpLabel[k]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    WaveformLabel = Add<QLabel>("WaveformLabel", {338, 21, 120, 14}, QStringLiteral("Waveform"));
    WaveformPanel = Add<QFrame>("WaveformPanel", {338, 36, 120, 149});
    WaveformPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    WaveformPanel->setAutoFillBackground(true);
    QPalette black = WaveformPanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    WaveformPanel->setPalette(black);
    WaveformPaintBox = Add<TWaveformPaintBox>("WaveformPaintBox", {2, 2, 116, 145}, QString(), WaveformPanel);
    // Sized to the box it fills, before RedrawPreview below first draws into it.
    WaveformPaintBox->bitmap = QImage(WaveformPaintBox->size(), QImage::Format_RGB32);

    Bind(FrequencySlider, "Frequency", kFrequencyChanged);
    Bind(GainSlider, "Gain");
    for (int k = 0; k < PXAdditive10::kPartialCount; ++k)
        Bind(AmpSlider[k], ("Amp_" + std::to_string(k)).c_str(), kAmplitudeChanged);
    SetNotifyEvent(kFrequencyChanged, [this] { FrequencyChanged(); });
    SetNotifyEvent(kAmplitudeChanged, [this] { RedrawPreview(); });
    ParameterMenuFor(FrequencyEdit, "Frequency");
    connect(FrequencyEdit, &QLineEdit::textEdited, this, [this](const QString& text) { FrequencyEditChange(text); });
    // Both run once here so the field and the preview show the current values from the start.
    FrequencyChanged();
    RedrawPreview();
}

void TAdditive10Form::FrequencyChanged()
{
    // `updating` makes FrequencyEditChange ignore the text this method writes.
    updating = true;
    FrequencyEdit->setText(QString::number(additive.Frequency.Get(), 'g', 15));
    SetEditColour(true);
    updating = false;
}

void TAdditive10Form::SetEditColour(bool valid)
{
    QPalette pal = FrequencyEdit->palette();
    pal.setColor(QPalette::Text, palette().color(valid ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    FrequencyEdit->setPalette(pal);
}

void TAdditive10Form::FrequencyEditChange(const QString& text)
{
    if (updating || text.isEmpty()) return;
    bool number = false;
    // The C locale reads '.' as the decimal point whatever the user's locale, and surrounding
    // spaces are trimmed.
    const double value = QLocale::c().toDouble(text.trimmed(), &number);
    // The bounds are the slider's, 20 to 1000 as set in the constructor, so "15" turns the text
    // grey.
    const bool inRange = number && value >= FrequencySlider->GetMin() && value <= FrequencySlider->GetMax();
    SetEditColour(inRange);
    if (!inRange) return;
    FrequencySlider->SetValue(value);
    additive.Frequency.Set(value);
    ParameterEdited();
}

void TAdditive10Form::RedrawPreview()
{
    double amps[PXAdditive10::kPartialCount];
    for (int k = 0; k < PXAdditive10::kPartialCount; ++k) amps[k] = additive.Amp[k].Get();
    QImage& bitmap = WaveformPaintBox->bitmap;
    bitmap.fill(Qt::black);
    QPainter p(&bitmap);
    p.setPen(QPen(QColor(0, 128, 128), 1));
    p.drawPolyline(Additive10PreviewLine(amps, bitmap.width(), bitmap.height()));
    // The painter is ended before update so the bitmap is finished when paintEvent copies it.
    p.end();
    WaveformPaintBox->update();
}
