#pragma once

// What a plug-in processor needs of its contraption's open window: the window registers itself
// with VSTSignalProcessor::SetWindow while it is shown and clears the link when it closes.
// Which parameters changed reaches the window as for every contraption, through
// PXContraptionWindow::PropertyChanged (called on the UI thread when the plug-in's edits are
// delivered, marking controls for the next refresh).
class VSTProcessorWindow {
public:
    // The plug-in changed parameters itself (its editor, or automation from its audio call): the
    // window reports a user edit (no current preset, document modified, preset button "--").
    // UI thread, coalesced: one call for any number of changes since the last.
    virtual void ParameterEdited() = 0;

protected:
    ~VSTProcessorWindow() = default;
};
