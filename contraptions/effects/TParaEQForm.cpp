/*
 * Builds the parametric EQ window on a fixed pixel grid: column captions above, row captions at
 * the left, then ten knobs placed by row and column. Each knob is bound to a processor property by
 * name.
 */
#include "TParaEQForm.h"

#include <QLabel>

#include "KWQLKnob.h"

namespace {

// The grid: a column of row captions, then the frequency, bandwidth and gain columns.
constexpr int kColumnLeft[3] = {52, 94, 136};  // client pixels
// These are the tops of the four band rows. Each row caption sits 11 pixels lower, so its 13-pixel
// text is centred on the 35-pixel knob.
constexpr int kRowTop[4] = {36, 72, 108, 144};
constexpr int kKnob = 35;

}  // namespace

TParaEQForm::TParaEQForm(PXContraption* contraption)
    : TContraptionForm(contraption, {182, 183}, QStringLiteral("Parametric EQ"))
{
    const char* columns[3] = {"Cf", "Bw", "Gain"};
    const char* columnNames[3] = {"Label5", "Label6", "Label7"};
    for (int c = 0; c < 3; ++c) {
        // Each caption starts 3 pixels left of its column and is 7 pixels wider than a knob, so it
        // stays centred over it. For example, "Cf" spans 49..91 around the knob at 52..87.
        auto* label = Add<QLabel>(columnNames[c], {kColumnLeft[c] - 3, 21, kKnob + 7, 13}, QString::fromLatin1(columns[c]));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    const char* rows[4] = {"Hi:", "Mid1:", "Mid2:", "Low:"};
    const char* rowNames[4] = {"Label1", "Label2", "Label3", "Label4"};
    for (int r = 0; r < 4; ++r) Add<QLabel>(rowNames[r], {8, kRowTop[r] + 11, 40, 13}, QString::fromLatin1(rows[r]));

    // Frequency and bandwidth knobs get a logarithmic scale and gain knobs a linear one. The
    // shelves have no bandwidth knob, so column 1 stays empty in rows 0 and 3.
    const auto knob = [this](const char* name, int row, int column, double min, double max, bool logarithmic) {
        auto* k = Add<KWQLKnob>(name, {kColumnLeft[column], kRowTop[row], kKnob, kKnob});
        k->SetMin(min);
        k->SetMax(max);
        if (logarithmic) k->SetScale(ksLogarithmic);
        return k;
    };
    hsCFKnob = knob("hsCFKnob", 0, 0, 3000.0, 18000.0, true);
    hsGainKnob = knob("hsGainKnob", 0, 2, -30.0, 30.0, false);
    bp1CFKnob = knob("bp1CFKnob", 1, 0, 50.0, 15000.0, true);
    bp1BWKnob = knob("bp1BWKnob", 1, 1, 10.0, 2000.0, true);
    bp1GainKnob = knob("bp1GainKnob", 1, 2, -30.0, 30.0, false);
    bp2CFKnob = knob("bp2CFKnob", 2, 0, 50.0, 15000.0, true);
    bp2BWKnob = knob("bp2BWKnob", 2, 1, 10.0, 2000.0, true);
    bp2GainKnob = knob("bp2GainKnob", 2, 2, -30.0, 30.0, false);
    lsCFKnob = knob("lsCFKnob", 3, 0, 20.0, 3000.0, true);
    lsGainKnob = knob("lsGainKnob", 3, 2, -30.0, 30.0, false);

    // Each binding replaces its knob's range by the property's.
    Bind(hsCFKnob, "HSCutoffFrequency");
    Bind(hsGainKnob, "HSGain");
    Bind(bp1CFKnob, "BP1CenterFrequency");
    Bind(bp1BWKnob, "BP1Bandwidth");
    Bind(bp1GainKnob, "BP1Gain");
    Bind(bp2CFKnob, "BP2CenterFrequency");
    Bind(bp2BWKnob, "BP2Bandwidth");
    Bind(bp2GainKnob, "BP2Gain");
    Bind(lsCFKnob, "LSCutoffFrequency");
    Bind(lsGainKnob, "LSGain");
}
