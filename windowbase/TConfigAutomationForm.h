#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

#include "PXMidiLearnReceiver.h"
#include "PXMidiSourceGroup.h"

class DQPropertyInfo;
class KWNumberEdit;
class PXContinuousPropertyController;
class PXContraption;
class PXMidiControlServer;
class PXPropertyController;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMappingCurvePaintBox;

// The tree's state images: eight 16 x 16 pictures, a base (0 for a contraption, 4 for the preset
// entry and parameters) plus a state (bit 0: a MIDI source is bound, bit 1: an automation channel).
namespace PXModulationStates {
inline constexpr int kContraptionBase = 0;
inline constexpr int kParameterBase = 4;
inline constexpr int kBound = 1;
inline constexpr int kAutomated = 2;
// The state of one controller (null: 0).
int Of(PXPropertyController* controller);
// The eight pictures, in image-index order.
const std::vector<QPixmap>& Images();
}  // namespace PXModulationStates

// The "Parameter Modulation" dialog: every modulatable parameter of the patch in a tree with its
// state, and for the selected one its MIDI sources (with learn), its automation channel, its limits,
// smoothing and mapping curve.
//
// What it edits is the parameter's controller: bindings through PXMidiControlClient::SetBinding,
// limits, smoothing and curve under the MIDI control server's lock (the audio thread reads them under
// it), the automation channel through the window host (the automation pane's locked path). Every
// edit marks the document modified at once, so a window-manager close loses nothing. The dialog has
// no undo. A learnt key arrives as a PXMidiLearnEvent posted from the MIDI input thread. UI thread.
class TConfigAutomationForm : public QDialog {
    Q_OBJECT

public:
    explicit TConfigAutomationForm(QWidget* parent = nullptr, PXMidiControlServer& server = TheMidiControlServer);
    ~TConfigAutomationForm() override;

    // Opens the dialog modally with `contraption` (or null) and `propertyIndex` (-1: none; the
    // preset entry is not preselected) preselected; the modal result.
    int Execute(PXContraption* contraption, int propertyIndex);
    // Sets the preselection the next showing uses (Execute's first step).
    void Preselect(PXContraption* contraption, int propertyIndex);
    // The image index a tree node shows.
    static int ImageIndex(const QTreeWidgetItem* item);

    // The controls, by their names in the form.
    QLabel* Label1;
    QTreeWidget* TreeView1;
    QLabel *Label2, *ParameterNameLabel, *Label3, *TotalRangeLabel;
    QTabWidget* PageControl1;
    QWidget *SourcesTabSheet, *RangeTabSheet;
    QCheckBox* AutomateCheckBox;
    QGroupBox *GroupBox1, *GroupBox2;
    std::unique_ptr<PXMidiSourceGroup> Primary, Secondary;
    QLabel *RangeLabel1, *UpperLimitUnitsLabel, *RangeLabel2, *LowerLimitUnitsLabel, *RangeLabel3, *RangeLabel7;
    KWNumberEdit *UpperLimitEdit, *LowerLimitEdit, *SmoothingEdit;
    QLabel* RangeLabel4;
    QFrame* Panel1;
    TMappingCurvePaintBox* MappingCurvePaintBox;
    QLabel *RangeLabel5, *MapInputLabel, *RangeLabel6, *MapOutputLabel;
    QPushButton *HelpButton, *OKButton;

    // The shown parameter (null when none).
    PXPropertyController* ShownController() const { return controller; }
    PXContinuousPropertyController* ShownContinuousController() const { return continuousController; }
    // The tree item of a contraption's property (-1: the preset entry), or null.
    QTreeWidgetItem* ItemOf(const PXContraption* contraption, int propertyIndex) const;

    // The handlers, by their names in the form.
    void FormShow();
    void FormHide();
    void TreeView1Change();
    void AutomateCheckBoxClick();
    void UpperLimitEditChange();
    void LowerLimitEditChange();
    void SmoothingEditChange();
    void HelpButtonClick();
    void OKButtonClick();
    // A learnt key (the 0x0400 message).
    void Learnt(uint32_t key);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void BuildMappingPage();
    void FillMappingPage();
    void FillSources();
    void RefreshStateImages();
    void LearnClick(bool down);
    void Edited();
    bool ControllerLive() const;
    QString ParameterValueText(double fraction) const;
    // The property value of a limit shown in display units (PXStoredValue: "-oo" is a gain of 0).
    double StoredLimit(double shown) const;

    PXMidiControlServer& server;
    PXMidiLearnReceiver learnReceiver;

    PXContraption* initialContraption = nullptr;   // preselected contraption, or null
    int initialPropertyIndex = -1;                 // preselected property, -1 none
    const DQPropertyInfo* propertyInfo = nullptr;  // shown property (not for the preset entry)
    PXPropertyController* controller = nullptr;
    PXContinuousPropertyController* continuousController = nullptr;
    PXContraption* shownContraption = nullptr;     // owner of `controller`
    bool building = false;                         // the tree is being built: selection changes wait
};

// The modulation dialog with `contraption` (or null) and `propertyIndex` preselected: the parameter
// menu's "Setup Modulation..." and the Control menu's "Parameter Modulation..." (F3). Uses `form`
// (the program's one dialog), or a dialog of its own when null; the modal result.
int ShowSetupModulation(PXContraption* contraption, int propertyIndex, TConfigAutomationForm* form = nullptr);
