#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

#include "PXOfflineExport.h"

class KWNumberEdit;
class PXDocument;
class QLabel;
class QPushButton;
class QRadioButton;
class TProgressForm;

// "Export as Wave File...": renders the patch offline into a 16-bit stereo WAVE file, as a number
// of bars synchronised to the song clock, a number of seconds, or the processed SoundIn file, after
// an optional pre-roll. The main window stops the engine, shows this dialog modally and starts the
// engine again afterwards. The rendering itself is PXOfflineExport's, shown in a TProgressForm.
class TExportAsWaveForm : public QDialog {
    Q_OBJECT

public:
    // `progress` null: the dialog makes its own progress window.
    explicit TExportAsWaveForm(QWidget* parent = nullptr, TProgressForm* progress = nullptr);
    ~TExportAsWaveForm() override;

    // Shows the dialog modally until the user leaves it: exported, cancelled or closed. An export
    // refused for want of disk space brings the dialog back, in a new modal session, for shorter
    // lengths or another drive.
    int exec() override;

    // Prepares the SoundIn kind and the units; called each time the dialog is shown.
    void FormShow();
    // All three kinds: converts the two lengths between bars and seconds.
    void PatternRadioButtonClick();
    // Asks for the file and renders it.
    void ExportButtonClick();
    void CancelButtonClick();
    void HelpButtonClick();

    bool UnitsAreBars() const { return edits.unitsAreBars; }
    PXExportResult LastResult() const { return lastResult; }
    TProgressForm* Progress() const { return progress; }

    QRadioButton* PatternRadioButton;
    QRadioButton* TimedSegmentRadioButton;
    QRadioButton* InputFileRadioButton;
    QLabel* SoundInDurationLabel;
    QLabel* PreRollLabel;
    KWNumberEdit* PreRollNumberEdit;
    QLabel* PreRollUnitsLabel;
    QLabel* RecordLabel;
    KWNumberEdit* RecordNumberEdit;
    QLabel* RecordUnitsLabel;
    QPushButton* ExportButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

    static constexpr int kHelpContext = 2002;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The file to export to, from the save dialog "Save Pattern as..." opened in the output
    // directory; nothing when the user cancels.
    std::optional<QString> AskFileName();
    PXExportKind Kind() const;
    void ReadEdits();
    void ShowEdits();
    void ShowMainWindow();

    PXExportEdits edits;  // the two lengths and their units
    TProgressForm* progress;
    std::unique_ptr<TProgressForm> ownProgress;
    PXExportResult lastResult = PXExportResult::Cancelled;
    bool inExec = false;    // exec() runs
    bool showAgain = false;  // the export was refused for want of space: exec() shows the dialog again
};
