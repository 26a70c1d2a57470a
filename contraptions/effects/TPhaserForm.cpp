/*
 * The phaser window is the swept-effect window with one extra depth row.
 */
#include "TPhaserForm.h"

TPhaserForm::TPhaserForm(PXContraption* contraption)
    : TSweptEffectForm(contraption, {214, 123}, QStringLiteral("Phaser"), {"DepthSlider", "Depth:", "Depth"}),
      DepthSlider(lastSlider)
{
}
