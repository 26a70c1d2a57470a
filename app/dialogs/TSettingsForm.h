#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "PXArtwork.h"

class KWNumberEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TDirectorySelectionForm;
class TRealTimeEngine;

// "Settings" (Edit > Settings..., F4): the engine's device per output and input slot, the buffer
// sizes and counts, Overdrive, the MIDI controllers and sync inputs with the sync offset, and the
// sound-file search directories. Shown modally; every show copies the engine's values, and only
// Apply or OK write them back, with the engine stopped while devices and buffers change. UI thread.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSettingsForm(TRealTimeEngine& engine, QWidget* parent = nullptr);
    // Stops following the focus first: the dialog's own teardown moves the focus, and that must
    // not reach a form that is half destroyed.
    ~TSettingsForm() override;

    // The directory dialog that Add... shows; null disables Add.
    TDirectorySelectionForm* DirectorySelection = nullptr;
    // After Apply changed the engine's state (audio stopped and restarted, or left off after a
    // device failed): the main window re-reads it.
    std::function<void()> OnEngineStateChanged;

    // ---- handlers, as the form binds them
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void OkButtonClick();
    void CancelButtonClick();
    void ApplyButtonClick();
    void HelpButtonClick();
    void EnableApplyButton();
    void OutUpdateDurations();
    void InUpdateDurations();
    void OutputGridSelectCell(int column, int row, bool& canSelect);
    void InputGridSelectCell(int column, int row, bool& canSelect);
    void OutputDeviceComboBoxChange();
    void InputDeviceComboBoxChange();
    void MidiControllersDeviceComboBoxChange();
    void MidiSyncDeviceComboBoxChange();
    void MidiSyncOffsetEditChange();
    void AddButtonClick();
    void RemoveButtonClick();
    // Selects the first item whose text reads as `value`, or no item when none does.
    static void SelectComboValue(QComboBox* combo, int value);

    // The dialog's copies, as the user changed them.
    const std::array<int, 8>& OutputDevices() const { return outDevice; }
    const std::array<int, 8>& InputDevices() const { return inDevice; }

    QTabWidget* PageControl;
    QTableWidget *OutputGrid, *InputGrid;
    QComboBox *OutputDeviceComboBox, *InputDeviceComboBox;
    QComboBox *OutBufferSizeComboBox, *OutBufferCountComboBox, *InBufferSizeComboBox, *InBufferCountComboBox;
    QLabel *OutBufferDurationLabel, *OutLatencyLabel, *InBufferDurationLabel, *InLatencyLabel;
    QCheckBox* OverdriveCheckBox;
    QComboBox *MidiControllersDeviceComboBox, *MidiSyncDeviceComboBox;
    KWNumberEdit* MidiSyncOffsetEdit;
    QListWidget* DirectoriesListBox;
    QPushButton *AddButton, *RemoveButton;
    QPushButton *HelpButton, *OkButton, *CancelButton, *ApplyButton;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildOutputPage();
    QWidget* BuildDevicePage(const char* caption, PXArtwork::Glyph picture, bool output);
    QWidget* BuildMidiPage();
    QWidget* BuildDirectoriesPage();
    void BufferRows(QWidget* group, QComboBox*& size, QLabel*& duration, QComboBox*& count, QLabel*& latency,
                    const char* direction);
    QTableWidget* MakeGrid(QWidget* parent, const char* name, const char* const (&slotNames)[8]);
    void FillGrid(QTableWidget* grid, const std::array<int, 8>& devices, bool output);
    void PlaceEditor(QTableWidget* grid, QComboBox* editor, const std::array<int, 8>& devices);
    void ParkEditors(int offset);
    void FocusChanged(QWidget* now);
    void UpdateDurations(QComboBox* size, QComboBox* count, QLabel* duration, QLabel* latency);
    void ApplyEngineSettings();

    TRealTimeEngine& engine;
    std::array<int, 8> inDevice{};   // device index per input slot, 0 = none
    std::array<int, 8> outDevice{};  // device index per output slot, 0 = none
    bool focusHandlerActive = false;
    int midiControllersDevice = -1;  // MIDI input device index, -1 = none
    int midiSyncDevice = -1;
};
