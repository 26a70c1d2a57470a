#pragma once

#include <QDialog>

#include <array>

class KWMeter;
class QCheckBox;
class QPushButton;

// "Level Meters": which of the eight input and eight output meters the main window shows. Shown
// modally; each show checks the boxes of the visible meters, OK makes the meters follow the
// boxes, Cancel changes nothing. UI thread.
class TConfigLevelMetersForm : public QDialog {
    Q_OBJECT
public:
    explicit TConfigLevelMetersForm(QWidget* parent = nullptr);

    // The meters this dialog shows and hides: SoundIn, AuxIn1..7 and SoundOut, AuxOut1..7.
    void SetMeters(const std::array<KWMeter*, 8>& inputs, const std::array<KWMeter*, 8>& outputs);

    void FormShow();
    void OKButtonClick();

    std::array<QCheckBox*, 8> InputCheckBoxes{};   // SoundInCheckBox, AuxIn1CheckBox ...
    std::array<QCheckBox*, 8> OutputCheckBoxes{};  // SoundOutCheckBox, AuxOut1CheckBox ...
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<KWMeter*, 8> inputMeters{};
    std::array<KWMeter*, 8> outputMeters{};
};
