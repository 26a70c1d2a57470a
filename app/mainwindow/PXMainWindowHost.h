#pragma once

#include <functional>

#include "PXContraptionWindowHost.h"

// What the main window gives the contraption windows: its properties pane, its engine and its
// control refresh. The parameter menu's dialogs and the automation pane are connected here as
// they come: each is a handler that, while unset, makes CanDo answer false. UI thread.
class PXMainWindowHost final : public PXContraptionWindowHost {
public:
    PXMainWindowHost(TPatternedScrollBox* propertiesPane, TRealTimeEngine* engine,
                     std::function<void()> updateMainControls);

    // The dialogs of the parameter menu and the automation pane's new row; set them when their
    // windows exist.
    std::function<bool(PXContraption&, int propertyIndex)> SetValueDialog;
    std::function<void(PXContraption&, int propertyIndex)> ModulationDialog;
    std::function<void(PXContraption&, int propertyIndex)> QuickMapMidiDialog;
    std::function<void(PXPropertyController&)> AutomationChannelAdder;
    // Removes the pane's row and clears the automation; unset, the base clears it alone.
    std::function<void(PXPropertyController&)> AutomationChannelRemover;

    TPatternedScrollBox* PropertiesPane() override { return pane; }
    bool CanDo(Action action) const override;
    bool SetValue(PXContraption& contraption, int propertyIndex) override;
    void SetupModulation(PXContraption& contraption, int propertyIndex) override;
    void QuickMapMidi(PXContraption& contraption, int propertyIndex) override;
    void AddAutomationChannel(PXPropertyController& controller) override;
    void RemoveAutomationChannel(PXPropertyController& controller) override;
    TRealTimeEngine* Engine() override { return engine; }
    void UpdateMainControls() override;

private:
    TPatternedScrollBox* pane;
    TRealTimeEngine* engine;
    std::function<void()> updateMainControls;
};
