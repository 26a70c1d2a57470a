#pragma once

class PXContraption;
class PXPropertyController;
class TPatternedScrollBox;
class TRealTimeEngine;

// What a contraption window needs of the program around it: the pane it lives in, the dialogs its
// parameter menu opens, the automation pane, the audio engine and the main window's refresh. The
// main window implements it and installs it once with SetContraptionWindowHost; a window asks for
// it when it needs it, so a host may come and go while no window is open.
//
// Without a host (tests, tools), windows live in a stand-in pane of their own (a top-level
// TPatternedScrollBox), the parameter menu's items that need the host are disabled, and a window
// treats audio as running. UI thread throughout.
class PXContraptionWindowHost {
public:
    // What the parameter menu's items open.
    enum class Action { SetValue, SetupModulation, QuickMapMidi, Automate };

    virtual ~PXContraptionWindowHost() = default;

    // The properties pane: the windows are children of its Contents().
    virtual TPatternedScrollBox* PropertiesPane() = 0;
    // Whether the host can carry out `action` now (its dialog or pane exists); the menu item is
    // disabled otherwise.
    virtual bool CanDo(Action action) const = 0;
    // The Set Value dialog for one property; true when the user confirmed and the value was
    // written (the window then refreshes its controls and reports the edit).
    virtual bool SetValue(PXContraption& contraption, int propertyIndex) = 0;
    // The modulation dialog, preselecting the property (-1: the contraption as a whole).
    virtual void SetupModulation(PXContraption& contraption, int propertyIndex) = 0;
    // The quick-map dialog: binds the next MIDI controller moved to the property.
    virtual void QuickMapMidi(PXContraption& contraption, int propertyIndex) = 0;
    // Adds an automation channel row for the controller to the automation pane.
    virtual void AddAutomationChannel(PXPropertyController& controller) = 0;
    // Removes the controller's row from the automation pane, which clears its automation (mode 0,
    // no points) under the graph lock. Without a pane to remove a row from, this clears the
    // automation under the graph lock itself.
    virtual void RemoveAutomationChannel(PXPropertyController& controller);
    // The audio engine, or null when there is none (sound-file previews are then unavailable).
    virtual TRealTimeEngine* Engine() = 0;
    // The main window brings its transport, engine and menu state up to date (after a window
    // changed which device channels the patch uses).
    virtual void UpdateMainControls() = 0;
};

// Installs the host (null: none). The host must outlive every window opened while installed.
void SetContraptionWindowHost(PXContraptionWindowHost* host);
PXContraptionWindowHost* ContraptionWindowHost();

// The pane windows are shown in: the host's properties pane, else the stand-in pane (made on first
// use, shown as a top-level window, kept for the rest of the run).
TPatternedScrollBox* ContraptionWindowPane();
// The engine of the host, or null.
TRealTimeEngine* ContraptionWindowEngine();
