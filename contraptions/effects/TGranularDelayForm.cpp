/*
 * Builds a granular delay window from a list of columns. Each column is a caption over a vertical
 * slider, bound by name to the processor's property. Range properties get a range slider; single
 * values get a plain slider. The columns share the client width evenly. A bottom row holds Freeze,
 * the maximum grain count and a quantize grid list. The grid list is not bound: a pick is written
 * to the QuantizeClocks integer property through quantizelist, and that property's notify event
 * refreshes the list.
 */
#include "TGranularDelayForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

#include "DQIntProperty.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWNumberEdit.h"
#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "TEffectFormRows.h"
#include "TQuantizeList.h"

namespace {

// Client pixels: captions above the sliders, the bottom row under them.
constexpr int kMargin = 4;
constexpr int kCaptionTop = 20, kCaptionHeight = 14;
constexpr int kSliderTop = 36, kSliderWidth = 20;
constexpr int kRowHeight = 21;
constexpr int kQuantListWidth = 64;

// Holds the Qt object names for a column's caption and slider, the caption text, and the property
// name that Bind looks up.
struct ColumnInfo {
    const char* labelName;
    const char* caption;
    const char* controlName;
    const char* property;
};

ColumnInfo Info(TGranularDelayForm::Column column)
{
    switch (column) {
    case TGranularDelayForm::InGain: return {"InGainLabel", "InGain", "InputGainSlider", "InputGain"};
    case TGranularDelayForm::Amp: return {"AmpLabel", "Amp", "AmpSlider", "Amplitude"};
    case TGranularDelayForm::Pan: return {"PanLabel", "Pan", "PanSlider", "Panning"};
    case TGranularDelayForm::Delay: return {"DelayLabel", "Delay", "DelaySlider", "DelayTime"};
    case TGranularDelayForm::Feed: return {"FeedLabel", "Feed", "FeedbackSlider", "Feedback"};
    case TGranularDelayForm::Mix: return {"MixLabel", "Mix", "MixSlider", "WetDryMix"};
    case TGranularDelayForm::Trans: return {"TransLabel", "Trans", "PitchSlider", "PitchScaler"};
    case TGranularDelayForm::IOT: return {"IOTLabel", "IOT", "IOTSlider", "InteronsetTime"};
    case TGranularDelayForm::GDur: return {"GDurLabel", "GDur", "GDurSlider", "GrainDuration"};
    case TGranularDelayForm::Shape: return {"ShapeLabel", "Shape", "TrapFactSlider", "AttDecRatio"};
    case TGranularDelayForm::Skew: return {"SkewLabel", "Skew", "SkewSlider", "GrainSkew"};
    case TGranularDelayForm::Quant: return {"QuantLabel", "Quant", "QuantSlider", "QuantizeAmount"};
    case TGranularDelayForm::FFreq: return {"FFreqLabel", "FFreq", "FilterFrequencySlider", "FilterFrequency"};
    case TGranularDelayForm::FQ: return {"FQLabel", "FQ", "FilterQSlider", "FilterQ"};
    }
    // Only a value outside the enum reaches this line; it gets empty names.
    return {"", "", "", ""};
}

// Exactly four columns (InGain, Feed, Mix, Quant) are single values. Every other column, FFreq and
// FQ included, gets a range slider.
bool IsRange(TGranularDelayForm::Column column)
{
    return column != TGranularDelayForm::InGain && column != TGranularDelayForm::Feed &&
           column != TGranularDelayForm::Mix && column != TGranularDelayForm::Quant;
}

}  // namespace

TGranularDelayForm::TGranularDelayForm(PXContraption* contraption, QSize client, const QString& caption,
                                       const std::vector<Column>& columns)
    : TContraptionForm(contraption, client, caption)
{
    // dynamic_cast gives null when the property is not a DQIntProperty, and the two quantize
    // handlers then do nothing.
    quantizeClocks = dynamic_cast<DQIntProperty*>(
        ProcessorAs<DQSignalProcessor>().GetPropertyTable()->GetProperty(PropertyIndex("QuantizeClocks")));
    const int count = static_cast<int>(columns.size());
    // For example, 472 pixels with 12 columns gives pitch (472 - 8) / 12 = 38 and left (472 - 456)
    // / 2 = 8, which centres the columns.
    const int pitch = (client.width() - 2 * kMargin) / count;
    const int left = (client.width() - pitch * count) / 2;
    // At a client height of 173, rowTop is 173 - 4 - 21 = 148 and the sliders are 148 - 6 - 36 =
    // 106 pixels tall.
    const int rowTop = client.height() - kMargin - kRowHeight;
    const int sliderHeight = rowTop - 6 - kSliderTop;

    // With no Quant column, the grid list centres near the right edge: 472 - 4 - 32 = 436.
    int quantCentre = client.width() - kMargin - kQuantListWidth / 2;
    for (int k = 0; k < count; ++k) {
        const ColumnInfo info = Info(columns[k]);
        const int x = left + k * pitch;
        QLabel* label = Add<QLabel>(info.labelName, {x, kCaptionTop, pitch, kCaptionHeight},
                                    QString::fromLatin1(info.caption));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Each slider is centred in its column; with a pitch of 38 it sits 9 pixels in.
        const QRect bounds(x + (pitch - kSliderWidth) / 2, kSliderTop, kSliderWidth, sliderHeight);
        if (IsRange(columns[k])) {
            auto* slider = Add<KWRangeSlider>(info.controlName, bounds);
            slider->SetOrientation(rsVertical);
            Bind(slider, info.property);
            // The pointers of the columns present are kept for the scale and tick settings below.
            switch (columns[k]) {
            case Amp: AmpSlider = slider; break;
            case Pan: PanSlider = slider; break;
            case Delay: DelaySlider = slider; break;
            case Trans: PitchSlider = slider; break;
            case IOT: IOTSlider = slider; break;
            case GDur: GDurSlider = slider; break;
            case Shape: TrapFactSlider = slider; break;
            case Skew: SkewSlider = slider; break;
            case FFreq: FilterFrequencySlider = slider; break;
            case FQ: FilterQSlider = slider; break;
            default: break;
            }
        } else {
            auto* slider = Add<KWQLSlider>(info.controlName, bounds);
            slider->SetOrientation(soVertical);
            Bind(slider, info.property);
            switch (columns[k]) {
            case InGain: InputGainSlider = slider; break;
            case Feed: FeedbackSlider = slider; break;
            case Mix: MixSlider = slider; break;
            case Quant:
                QuantSlider = slider;
                quantCentre = x + pitch / 2;
                break;
            default: break;
            }
        }
    }
    if (PitchSlider) {
        PitchSlider->SetScale(rscOctave);
        PitchSlider->SetTickStyle(tsManual);
    }
    // The inter-onset time, grain duration and filter frequency use logarithmic scales, so short
    // values get room on the slider.
    if (IOTSlider) IOTSlider->SetScale(rscLogarithmic);
    if (GDurSlider) GDurSlider->SetScale(rscLogarithmic);
    if (SkewSlider) SkewSlider->SetTickStyle(tsManual);
    if (FilterFrequencySlider) FilterFrequencySlider->SetScale(rscLogarithmic);

    // The bottom row: Freeze and the grain count at the left, the grid list under its slider.
    FreezeCheckBox = Add<QCheckBox>("FreezeCheckBox", {left, rowTop, 60, kRowHeight}, QStringLiteral("Freeze"));
    // The check box is widened to its size hint when the style needs more than 60 pixels; it is
    // never narrowed.
    FreezeCheckBox->resize(std::max(FreezeCheckBox->width(), FreezeCheckBox->sizeHint().width()), kRowHeight);
    // Add takes client coordinates, while x() and setGeometry (used for the grid list below)
    // include kFrame, so kFrame is taken off. The caption starts 10 pixels after the check box.
    const int captionLeft = FreezeCheckBox->x() - kFrame + FreezeCheckBox->width() + 10;
    MaxGrainsLabel = Add<QLabel>("MaxGrainsLabel", {captionLeft, rowTop + 3, 70, kCaptionHeight},
                                 QStringLiteral("Max Grains:"));
    // Fitting the caption to its text keeps the number edit 4 pixels after it, whatever the font.
    MaxGrainsLabel->resize(MaxGrainsLabel->fontMetrics().horizontalAdvance(MaxGrainsLabel->text()) + 2,
                           kCaptionHeight);
    MaxGrainsNumberEdit = Add<KWNumberEdit>(
        "MaxGrainsNumberEdit", {captionLeft + MaxGrainsLabel->width() + 4, rowTop, 52, kRowHeight});
    MaxGrainsNumberEdit->SetIntegersOnly(true);
    MaxGrainsNumberEdit->SetIncrement(1);
    // The list is placed at 0 for now, then moved once Fill has given it a size hint.
    QuantComboBox = Add<QComboBox>("QuantComboBox", {0, rowTop, kQuantListWidth, kRowHeight});
    quantizelist::Fill(QuantComboBox);
    // Under the Quant slider, as wide as the desktop's style needs, inside the window.
    const int listWidth = std::max(kQuantListWidth, QuantComboBox->sizeHint().width());
    // For the DUVozevuvuro, the Quant column centres at 426 + 19 = 445, and 445 - 32 = 413 is
    // pulled back to 472 - 4 - 64 = 404 so the list stays inside the window.
    const int listLeft = std::min(quantCentre - listWidth / 2, client.width() - kMargin - listWidth);
    QuantComboBox->setGeometry(listLeft + kFrame, rowTop + kFrame, listWidth, kRowHeight);

    Bind(FreezeCheckBox, "Freeze");
    Bind(MaxGrainsNumberEdit, "MaxGrains");
    // A change to QuantizeClocks from anywhere selects the matching entry in the list.
    BindNotifyEvent([this](int) { ShowQuantizeClocks(); }, "QuantizeClocks");
    // activated fires only on a user's pick, not when ShowQuantizeClocks selects an entry, so the
    // property is not written back.
    connect(QuantComboBox, &QComboBox::activated, this, [this](int) { QuantComboBoxChange(); });
    // Runs after the sliders exist and their tick styles are set, so the manual ticks can be
    // added.
    FormCreate();
}

void TGranularDelayForm::FormCreate()
{
    if (PitchSlider) PitchSlider->AddTick(1.0);
    if (SkewSlider) SkewSlider->AddTick(0.5);
}

void TGranularDelayForm::QuantComboBoxChange()
{
    if (!quantizeClocks) return;
    // quantizelist turns the selected entry into a count of clocks.
    quantizeClocks->Set(quantizelist::Clocks(QuantComboBox));
    ParameterEdited();
}

void TGranularDelayForm::ShowQuantizeClocks()
{
    if (!quantizeClocks) return;
    quantizelist::Show(QuantComboBox, quantizeClocks->Get());
}
