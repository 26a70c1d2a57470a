/*
 * Connects each parameter-menu and automation request from the contraption windows to a handler
 * the main window sets later. CanDo reports whether that handler is set, and each request does
 * nothing, or answers false, while it is unset. Removal alone falls back to the base class's own
 * clearing. The pane, the engine and the refresh callback are fixed at construction.
 */
#include "PXMainWindowHost.h"

#include <utility>

PXMainWindowHost::PXMainWindowHost(TPatternedScrollBox* propertiesPane, TRealTimeEngine* engine_,
                                   std::function<void()> update)
    : pane(propertiesPane), engine(engine_), updateMainControls(std::move(update))
{
}

bool PXMainWindowHost::CanDo(Action action) const
{
    // Removal has no case here; a value outside these enumerators answers false after the switch.
    switch (action) {
    case Action::SetValue:
        return static_cast<bool>(SetValueDialog);
    case Action::SetupModulation:
        return static_cast<bool>(ModulationDialog);
    case Action::QuickMapMidi:
        return static_cast<bool>(QuickMapMidiDialog);
    case Action::Automate:
        return static_cast<bool>(AutomationChannelAdder);
    }
    return false;
}

bool PXMainWindowHost::SetValue(PXContraption& contraption, int propertyIndex)
{
    // Answers false when no dialog is set, else the dialog's own answer.
    return SetValueDialog && SetValueDialog(contraption, propertyIndex);
}

void PXMainWindowHost::SetupModulation(PXContraption& contraption, int propertyIndex)
{
    if (ModulationDialog) ModulationDialog(contraption, propertyIndex);
}

void PXMainWindowHost::QuickMapMidi(PXContraption& contraption, int propertyIndex)
{
    if (QuickMapMidiDialog) QuickMapMidiDialog(contraption, propertyIndex);
}

void PXMainWindowHost::AddAutomationChannel(PXPropertyController& controller)
{
    if (AutomationChannelAdder) AutomationChannelAdder(controller);
}

void PXMainWindowHost::RemoveAutomationChannel(PXPropertyController& controller)
{
    // Unset, the base class clears the automation without touching the pane.
    if (AutomationChannelRemover)
        AutomationChannelRemover(controller);
    else
        PXContraptionWindowHost::RemoveAutomationChannel(controller);
}

void PXMainWindowHost::UpdateMainControls()
{
    if (updateMainControls) updateMainControls();
}
