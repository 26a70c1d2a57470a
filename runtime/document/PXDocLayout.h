#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The main window's layout and notes as the document's "splitter:", "visual1:", "visual2:" and
// "notes:" sections hold them. The window copies its state into this record before a save and
// applies the sections read back (limiting the pane sizes to what it can show).
struct PXDocLayout {
    int patcherWidth = 400;        // patcher pane width, pixels
    bool patcherVisible = true;
    bool propertiesVisible = true;
    int automationHeight = 200;    // automation pane height, pixels
    bool automationVisible = false;
    bool notesVisible = false;     // notes window shown
    int notesLeft = 0;             // notes window bounds, pixels
    int notesTop = 0;
    int notesWidth = 0;
    int notesHeight = 0;
    std::vector<std::string> notes;  // the notes text, line by line

    // The notes text split at its line feeds (a CR before one is dropped); empty text, no lines.
    void SetNotesText(const std::string& text);
    std::string NotesText() const;  // the lines joined with "\n"

    // Writes the four sections (the notes only when shown or not empty), lines ended with CR LF.
    void WriteSections(std::ostream& out) const;
    // Reads the entry lines of one section (the stream holds only them). Values that cannot be
    // read keep what they were. False for a section name that is not one of the four.
    bool ReadSection(const std::string& name, std::istream& in);

    // A pane size read back, brought within the largest the window can show: larger sizes, and
    // negative ones (compared as unsigned), become `maximum`.
    static int LimitedSize(int size, int maximum) noexcept;
};
