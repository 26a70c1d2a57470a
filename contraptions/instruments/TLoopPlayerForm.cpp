/*
 * Builds the LoopPlayer window around its file row and keeps the bar count and phase fields in
 * step with the processor. UpdateControls copies the file row, BarCount and Phase into the
 * controls. The two field handlers write back whole numbers and report the edit. The file button
 * hands off to the file row.
 */
#include "TLoopPlayerForm.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "KWNumberEdit.h"
#include "PXLoopPlayer.h"

TLoopPlayerForm::TLoopPlayerForm(PXContraption* contraption)
    : TContraptionForm(contraption, {342, kHeaderHeight + 70}, QStringLiteral("LoopPlayer")),
      player(ProcessorAs<PXLoopPlayer>()),
      Soundfile(*this, player.File, 26, 334)
{
    MuteCheckBox = Add<QCheckBox>("MuteCheckBox", {8, 58, 52, 17}, QStringLiteral("Mute"));
    StretchCheckBox = Add<QCheckBox>("StretchCheckBox", {64, 58, 66, 17}, QStringLiteral("Stretch"));
    BarsLabel = Add<QLabel>("BarsLabel", {138, 60, 28, 13}, QStringLiteral("Bars:"));
    BarsNumberEdit = Add<KWNumberEdit>("BarsNumberEdit", {168, 56, 54, 21});
    BarsNumberEdit->SetIntegersOnly(true);
    // Loops of 1 to 32 bars, in whole numbers only. The field shows 1 until UpdateControls reads
    // the stored count.
    BarsNumberEdit->SetMax(32);
    BarsNumberEdit->SetMin(1);
    BarsNumberEdit->SetIncrement(1);
    BarsNumberEdit->SetValue(1);
    PhaseLabel = Add<QLabel>("PhaseLabel", {232, 60, 36, 13}, QStringLiteral("Phase:"));
    PhaseNumberEdit = Add<KWNumberEdit>("PhaseNumberEdit", {270, 56, 64, 21});
    PhaseNumberEdit->SetIntegersOnly(true);
    // A phase from -512 to 512, in steps of one.
    PhaseNumberEdit->SetMax(512);
    PhaseNumberEdit->SetMin(-512);
    PhaseNumberEdit->SetIncrement(1);
    PhaseNumberEdit->SetValue(0);
    for (QLabel* label : {BarsLabel, PhaseLabel})
        label->resize(std::max(label->width(), label->fontMetrics().horizontalAdvance(label->text()) + 1), label->height());

    BindCheckBox(MuteCheckBox, "Mute");
    BindCheckBox(StretchCheckBox, "Stretch");
    BarsNumberEdit->OnChange = [this](QObject*, double v) { BarsNumberEditChange(v); };
    PhaseNumberEdit->OnChange = [this](QObject*, double v) { PhaseNumberEditChange(v); };
}

void TLoopPlayerForm::UpdateControls()
{
    Soundfile.Update();
    BarsNumberEdit->SetValue(player.BarCount.Get());
    PhaseNumberEdit->SetValue(player.Phase.Get());
}

void TLoopPlayerForm::BarsNumberEditChange(double value)
{
    // Truncates toward zero, so 2.9 stores 2 and -3.7 stores -3.
    player.BarCount.Set(static_cast<int32_t>(std::trunc(value)));
    ParameterEdited();
}

void TLoopPlayerForm::PhaseNumberEditChange(double value)
{
    player.Phase.Set(static_cast<int32_t>(std::trunc(value)));
    ParameterEdited();
}

void TLoopPlayerForm::FileOpenButtonClick() { Soundfile.Choose(); }
