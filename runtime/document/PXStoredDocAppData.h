#pragma once

#include "PXDocAppData.h"
#include "PXDocLayout.h"

// Application data kept in a plain record: what it reads it writes back unchanged. Stands in for
// the main window where there is none (tests, tools).
class PXStoredDocAppData final : public PXDocAppData {
public:
    // Hides the notes and empties them, as clearing the document does to the notes window.
    void Reset() override
    {
        layout.notesVisible = false;
        layout.notes.clear();
        ++resets;
    }
    bool ReadSection(const std::string& name, std::istream& in) override { return layout.ReadSection(name, in); }
    void WriteSections(std::ostream& out) override { layout.WriteSections(out); }

    PXDocLayout layout;
    int resets = 0;
};
