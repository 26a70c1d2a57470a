#pragma once

#include "PXDocAppData.h"

class TMainForm;

// The main window's own sections of the document: the pane sizes ("splitter:"), the patcher and
// properties panes' visibility ("visual1:"), the automation pane ("visual2:") and the notes window
// with its text ("notes:"). Works on the main window's panes and the notes window. UI thread.
class BraskDocAppData final : public PXDocAppData {
public:
    explicit BraskDocAppData(TMainForm& mainWindow) : window(mainWindow) {}
    ~BraskDocAppData() = default;

    // The automation pane's rows let go of the controllers before the contraptions go.
    void Clearing() override;
    void Reset() override;
    bool ReadSection(const std::string& name, std::istream& in) override;
    void WriteSections(std::ostream& out) override;

private:
    TMainForm& window;
};
