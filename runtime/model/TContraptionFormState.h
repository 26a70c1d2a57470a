#pragma once

#include <iosfwd>

class PXContraption;
class PXContraptionWindow;

// Where a contraption's node stands in the patcher and whether and where its window is open.
// Owned by the contraption; survives the window.
class TContraptionFormState {
public:
    explicit TContraptionFormState(PXContraption* contraption);
    TContraptionFormState(const TContraptionFormState&) = delete;
    TContraptionFormState& operator=(const TContraptionFormState&) = delete;
    ~TContraptionFormState();  // deletes an open window

    // Creates the window on first use (nothing for a type without one), then brings it to the front
    // and scrolls the pane to it.
    void ShowForm();
    // Creates the window on first use at the stored place (or the first free one), without bringing
    // it into view; false for a type without a window.
    bool OpenForm();
    // Closes and deletes the open window, if any. The window is detached under the graph lock
    // first, so that the audio thread's PropertyChanged never reaches a window being destroyed.
    void CloseForm();
    // The window was destroyed: forget it and mark the document modified.
    void FormClosed();

    // "{ x y T|F Z Z top left Z Z Z Z  }"
    void Write(std::ostream& out);
    // Reads the text above (tokens unchecked but for the open flag); reopens a window saved open
    // at its stored place (OpenForm).
    void Read(std::istream& in);

    int x = 0;                                // patcher position, pixels
    int y = 0;
    PXContraption* const contraption;         // owner
    PXContraptionWindow* form = nullptr;      // the open window, or null (changed under the graph lock)
    int top = -1;                             // window top in the pane's content; -1 = never placed
    int left = -1;                            // window left; -1 = never placed
};
