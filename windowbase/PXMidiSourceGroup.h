#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class KWNumberEdit;
class PXMidiControlClient;
class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;
class TToolbarButton;

// The item of the controller list that shows a binding status; 0 ("(None)") for a status the
// list does not hold.
int PXMidiBindingItem(uint8_t status);
// The controller number kept when a binding switches to `status`: 0 for kinds without a number;
// for a 14-bit pair an LSB controller 32..63 becomes its MSB number 0..31 and anything else above
// 31 becomes 0; a 7-bit controller keeps its number.
uint32_t PXMidiNumberForKind(uint8_t status, uint32_t number);
// The largest control number of a kind: 97 for 7-bit, 31 for 14-bit controllers, 0 otherwise.
uint32_t PXMidiMaxNumber(uint8_t status);

// The controls of one MIDI control source inside its group box ("MIDI Control Source"): the
// controller list, the channel list, the control-number edit and the learn button, bound to one
// MIDI client. The modulation and quick-map dialogs each hold two (primary and secondary).
//
// Every edit by the user sets the client's binding at once (PXMidiControlClient::SetBinding takes
// the server's lock) and then calls OnEdited; values set by the program call nothing. UI thread.
class PXMidiSourceGroup {
public:
    // Builds the controls inside `group` at their places in the form; `prefix` ("Primary" or
    // "Secondary") starts their object names.
    PXMidiSourceGroup(QGroupBox* group, const char* prefix);

    // Shows `client`'s binding and enables the group; the learn button is enabled when
    // `learnEnabled` and released either way.
    void Fill(PXMidiControlClient* client, bool learnEnabled);
    // No client: every control disabled (the group too) and empty, the learn button released.
    void Disable();
    // The enable rule for a source of this status: channel controls follow "bound", the number
    // edit and label are enabled for 7-bit and 14-bit controllers, whose maximum they take.
    void ApplyEnableRule(uint8_t status);
    // A learnt key: the controls show it, the client takes it, the button is released.
    void TakeKey(uint32_t key);

    PXMidiControlClient* Client() const { return client; }
    bool LearnDown() const;
    void SetLearnDown(bool down);

    // After every binding change made by the user (not after Fill or TakeKey).
    std::function<void()> OnEdited;
    // Before a binding change made by the user (the quick-map dialog ends its sequence here).
    std::function<void()> OnBeforeEdit;
    // The learn button was clicked; its new state is passed.
    std::function<void(bool down)> OnLearnClick;

    QGroupBox* GroupBox;
    QLabel* ControllerLabel;
    QComboBox* ControllerComboBox;
    QLabel* ChannelLabel;
    QComboBox* ChannelComboBox;
    QLabel* ControlNumberLabel;
    KWNumberEdit* ControlNumberEdit;
    TToolbarButton* QuickMapButton;

    // The event handlers, by their names in the form.
    void ControllerComboBoxChange();
    void ChannelComboBoxChange();
    void ControlNumberEditChange();
    void QuickMapButtonClick();

private:
    // Shows a binding in the controls; the number edit's maximum is set before its value.
    void Show(uint8_t status, uint32_t channel, uint32_t number);

    PXMidiControlClient* client = nullptr;
};
