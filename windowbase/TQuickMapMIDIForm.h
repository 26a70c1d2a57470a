#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

#include "PXMidiLearnReceiver.h"
#include "PXMidiSourceGroup.h"

class DQPropertyInfo;
class PXContraption;
class PXPropertyController;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// The "Quick-Map MIDI Controller" dialog: as soon as it opens it learns the next MIDI message for
// the parameter's source; for a range it learns a second one for the width 300 ms later, and it
// closes by itself when done. Any change by hand ends that sequence; the controls then edit the
// sources as on the modulation dialog's "Sources" page. Every change applies at once and marks the
// document modified; OK and Cancel both just close.
//
// Closing the dialog in any way, or the contraption going away while it is open, disarms the learn:
// a later MIDI message binds nothing. UI thread; keys arrive as PXMidiLearnEvent posted from the MIDI
// input thread.
class TQuickMapMIDIForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 387;
    static constexpr int kRangeHeight = 263;   // two sources
    static constexpr int kSingleHeight = 145;  // one source: the second group is cut off
    static constexpr int kSecondSourceDelay = 300;  // ms between the two learns of a range

    explicit TQuickMapMIDIForm(QWidget* parent = nullptr, PXMidiControlServer& server = TheMidiControlServer);
    ~TQuickMapMIDIForm() override;

    // Prepares the dialog for property `propertyIndex` (described by `info`) of `contraption` and
    // shows it modally; nothing when the property has no controller.
    void Execute(PXContraption& contraption, int propertyIndex, const DQPropertyInfo& info);
    // Execute's preparation without showing; false when the property has no controller.
    bool Prepare(PXContraption& contraption, int propertyIndex, const DQPropertyInfo& info);

    QLabel *Label2, *ParameterNameLabel;
    QGroupBox *GroupBox1, *GroupBox2;
    std::unique_ptr<PXMidiSourceGroup> Primary, Secondary;
    QPushButton *Button1, *Button2;
    QTimer* QuickMapDelay;

    bool AutoLearn() const { return autoLearn; }
    PXPropertyController* Controller() const { return controller; }

    void FormShow();
    void FormHide();
    void QuickMapDelayTimer();
    void Learnt(uint32_t key);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void LearnClick(PXMidiSourceGroup& group, bool down);
    bool Live() const;

    PXMidiLearnReceiver learnReceiver;
    bool autoLearn = false;                       // running the automatic learn sequence
    PXPropertyController* controller = nullptr;   // the parameter's controller
    PXContraption* contraption = nullptr;         // its owner
};

// The quick-map dialog of the parameter menu for property `propertyIndex` of `contraption`. Uses
// `form` (the program's one dialog), or a dialog of its own when null.
void ShowQuickMapMidi(PXContraption& contraption, int propertyIndex, TQuickMapMIDIForm* form = nullptr);
