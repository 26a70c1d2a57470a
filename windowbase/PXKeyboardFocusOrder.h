#pragma once

#include <vector>

class QWidget;

// Tab and Shift+Tab in a window that holds the properties pane (the main window, or any window
// hosting a TPatternedScrollBox): the window's own controls in their focus order, with the pane's
// place in that order taken by the windows in it, in reading order (top to bottom, then left to
// right), each window's controls in its tab order (TabStopsOf). The focus goes to the next (or
// previous) control, wrapping around; a control inside the pane has its window raised and
// scrolled into view, so the focus never lands where it cannot be seen. Returns false when the
// window has no control that Tab reaches. UI thread.
bool MoveKeyboardFocus(QWidget* window, bool next);

// The controls inside `container` that Tab reaches (they take the focus by Tab, are shown and
// enabled), in the container's tab order.
std::vector<QWidget*> TabStopsOf(QWidget* container);
