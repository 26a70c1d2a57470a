/*
 * Builds the VaziraDezavu window: the file's row at the top, then two columns of captioned sliders
 * on a fixed row grid, each bound by property name to the granular processor. The grid list is
 * wired by hand. Picking an item writes its ticks into QuantizeClocks and reports the edit. A
 * notify on that property, and UpdateControls, bring the list back to the stored value.
 */
#include "TVaziraDezavuForm.h"

#include <QComboBox>
#include <QLabel>

#include "KWNumberEdit.h"
#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "PXVaziraDezavu.h"
#include "TEffectFormRows.h"
#include "TQuantizeList.h"

namespace {

// Two columns of rows, a caption and a horizontal slider each, below the file's row.
constexpr int kClientWidth = 408;
// Left edges of the two columns of rows. Each slider begins past its column's caption plus a
// 2-pixel gap.
constexpr int kColumnLeft[2] = {6, 210};
constexpr int kCaptionWidth = 50;
constexpr int kSliderWidth = 140;
constexpr int kSliderHeight = 20;
constexpr int kFirstRowTop = 56;
constexpr int kRowPitch = 25;
constexpr int kRows = 5;

// Rows are 25 pixels apart from 56, so row 2 starts at 106.
int RowTop(int row) { return kFirstRowTop + row * kRowPitch; }
QRect SliderBounds(int column, int row)
{
    // Column 1, row 0 gives left 210 + 50 + 2 = 262, top 56, 140 by 20, so the slider ends at 401,
    // inside the 408-wide client.
    return {kColumnLeft[column] + kCaptionWidth + 2, RowTop(row), kSliderWidth, kSliderHeight};
}

}  // namespace

// The client height is RowTop(5) + 2 = 183, which leaves room below the fifth row (top 156).
TVaziraDezavuForm::TVaziraDezavuForm(PXContraption* contraption)
    : TContraptionForm(contraption, {kClientWidth, RowTop(kRows) + 2}, QStringLiteral("VaziraDezavu")),
      granulator(ProcessorAs<PXVaziraDezavu>()),
      Soundfile(*this, granulator.File, 24, kClientWidth - 8)
{
    auto caption = [this](const char* name, const char* text, int column, int row) {
        return Add<QLabel>(name, {kColumnLeft[column], RowTop(row) + 3, kCaptionWidth, 14}, QString::fromLatin1(text));
    };
    // Stores the caption through the label reference and returns the slider, so each call fills
    // both member pointers.
    auto range = [this, &caption](QLabel*& label, const char* labelName, const char* text, const char* name,
                                  int column, int row) {
        label = caption(labelName, text, column, row);
        auto* slider = Add<KWRangeSlider>(name, SliderBounds(column, row));
        slider->SetOrientation(rsHorizontal);
        return slider;
    };

    AmpSlider = range(AmpLabel, "AmpLabel", "Amp", "AmpSlider", 0, 0);
    PanSlider = range(PanLabel, "PanLabel", "Pan", "PanSlider", 0, 1);
    DelaySlider = range(InskipLabel, "InskipLabel", "Inskip", "DelaySlider", 0, 2);
    PitchSlider = range(TransLabel, "TransLabel", "Trans", "PitchSlider", 0, 3);
    PitchSlider->SetScale(rscOctave);
    PitchSlider->SetTickStyle(tsManual);

    DensityLabel = caption("DensityLabel", "Density", 1, 0);
    DensitySlider = Add<KWQLSlider>("DensitySlider", SliderBounds(1, 0));
    DensitySlider->SetOrientation(soHorizontal);
    DensitySlider->SetScale(scLogarithmic);
    GDurSlider = range(GDurLabel, "GDurLabel", "GDur", "GDurSlider", 1, 1);
    GDurSlider->SetScale(rscLogarithmic);
    TrapFactSlider = range(ShapeLabel, "ShapeLabel", "Shape", "TrapFactSlider", 1, 2);
    SkewSlider = range(SkewLabel, "SkewLabel", "Skew", "SkewSlider", 1, 3);
    SkewSlider->SetTickStyle(tsManual);

    QuantLabel = caption("QuantLabel", "Quant", 0, 4);
    // The slider is narrowed to 78 so that the 4-pixel gap and the 58-wide list fill the usual 140
    // of a row.
    QuantSlider = Add<KWQLSlider>("QuantSlider", {SliderBounds(0, 4).left(), RowTop(4), 78, kSliderHeight});
    QuantSlider->SetOrientation(soHorizontal);
    QuantComboBox = Add<QComboBox>("QuantComboBox", {SliderBounds(0, 4).left() + 82, RowTop(4) - 1, 58, 22});
    quantizelist::Fill(QuantComboBox);

    MaxGrainsLabel = Add<QLabel>("MaxGrainsLabel", {kColumnLeft[1], RowTop(4) + 3, 90, 14}, QStringLiteral("Max Grains:"));
    // Right-aligned with column 1's sliders: right() is 262 + 140 - 1 = 401, so the edit spans 348
    // to 401.
    MaxGrainsNumberEdit = Add<KWNumberEdit>("MaxGrainsNumberEdit", {SliderBounds(1, 4).right() + 1 - 54, RowTop(4) - 1, 54, 21});
    MaxGrainsNumberEdit->SetIntegersOnly(true);
    MaxGrainsNumberEdit->SetIncrement(1);

    // The ticks the form adds once it is made: unity transposition and the centred skew.
    PitchSlider->AddTick(1.0);
    SkewSlider->AddTick(0.5);

    Bind(AmpSlider, "Amplitude");
    Bind(PanSlider, "Panning");
    Bind(DelaySlider, "Inskip");
    Bind(PitchSlider, "PitchScaler");
    Bind(DensitySlider, "Density");
    Bind(GDurSlider, "GrainDuration");
    Bind(TrapFactSlider, "AttDecRatio");
    Bind(SkewSlider, "GrainSkew");
    Bind(QuantSlider, "QuantizeAmount");
    Bind(MaxGrainsNumberEdit, "MaxGrains");
    // QuantizeClocks has no bound control, so this notify keeps the list in step when the property
    // changes elsewhere.
    BindNotifyEvent([this](int) { ShowQuantizeClocks(); }, "QuantizeClocks");
    connect(QuantComboBox, &QComboBox::activated, this, [this](int) { QuantComboBoxChange(); });
}

void TVaziraDezavuForm::UpdateControls()
{
    Soundfile.Update();
    ShowQuantizeClocks();
}

void TVaziraDezavuForm::ShowQuantizeClocks()
{
    quantizelist::Show(QuantComboBox, granulator.QuantizeClocks.Get());
}

void TVaziraDezavuForm::QuantComboBoxChange()
{
    granulator.QuantizeClocks.Set(quantizelist::Clocks(QuantComboBox));
    ParameterEdited();
}

void TVaziraDezavuForm::FileOpenButtonClick() { Soundfile.Choose(); }
