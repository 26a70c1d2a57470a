/*
 * Builds the "Level Meters" dialog from two groups of eight check boxes. SetMeters must hand over
 * the meters before the dialog is shown. Each show the program makes copies the meters' visibility
 * into the boxes, and OK copies the boxes back and accepts. A null meter slot shows unchecked, and
 * OK leaves it alone.
 */
#include "TConfigLevelMetersForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>

#include "KWMeter.h"
#include "KWWindowPlace.h"

namespace {

// Box k sits at y = 20 + 20k, so the last box (k = 7) is at 160, inside the 184-pixel-high group.
constexpr int kBoxTop = 20, kBoxStep = 20;  // check boxes, top to bottom, within their group

void MakeGroup(QWidget* parent, const char* caption, const char* prefix, QRect bounds, std::array<QCheckBox*, 8>& boxes)
{
    auto* group = new QGroupBox(caption, parent);
    group->setGeometry(bounds);
    for (int k = 0; k < 8; ++k) {
        // k = 0 gives "SoundIn"/"SoundOut", others "AuxIn1".."AuxOut7"; the object name adds
        // "CheckBox", e.g. "AuxOut3CheckBox".
        const QString name = k == 0 ? QString("Sound%1").arg(prefix) : QString("Aux%1%2").arg(prefix).arg(k);
        auto* box = new QCheckBox(name, group);
        box->setObjectName(name + "CheckBox");
        box->setGeometry(14, kBoxTop + k * kBoxStep, bounds.width() - 24, 18);
        boxes[static_cast<size_t>(k)] = box;
    }
}

}  // namespace

TConfigLevelMetersForm::TConfigLevelMetersForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ConfigLevelMetersForm");
    setWindowTitle("Level Meters");
    setFixedSize(266, 232);
    MakeGroup(this, "Input Meters", "In", QRect(8, 8, 121, 184), InputCheckBoxes);
    MakeGroup(this, "Output Meters", "Out", QRect(137, 8, 121, 184), OutputCheckBoxes);
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setGeometry(54, 200, 75, 25);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(137, 200, 75, 25);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);
}

void TConfigLevelMetersForm::SetMeters(const std::array<KWMeter*, 8>& inputs, const std::array<KWMeter*, 8>& outputs)
{
    inputMeters = inputs;
    outputMeters = outputs;
}

void TConfigLevelMetersForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system (such as un-minimizing), so they don't
    // overwrite boxes the user has ticked but not yet confirmed.
    if (!event->spontaneous()) FormShow();
}

void TConfigLevelMetersForm::FormShow()
{
    for (size_t k = 0; k < 8; ++k) {
        // isHidden tests the meter's own flag, so a meter set visible counts even while its parent
        // is hidden.
        InputCheckBoxes[k]->setChecked(inputMeters[k] && !inputMeters[k]->isHidden());
        OutputCheckBoxes[k]->setChecked(outputMeters[k] && !outputMeters[k]->isHidden());
    }
}

void TConfigLevelMetersForm::OKButtonClick()
{
    for (size_t k = 0; k < 8; ++k) {
        if (inputMeters[k]) inputMeters[k]->setVisible(InputCheckBoxes[k]->isChecked());
        if (outputMeters[k]) outputMeters[k]->setVisible(OutputCheckBoxes[k]->isChecked());
    }
    accept();
}
