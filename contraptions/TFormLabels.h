#pragma once

class QLabel;
class QWidget;

// The sizes of the form resources' labels were measured in one font; the fonts of the desktop
// differ. These widen what would be cut off, measured with the label's own font. UI thread.

// Widens a label whose text is wider than the label, about its alignment: a left-aligned label
// grows to the right, a right-aligned one to the left, a centred one to both sides.
void FitLabelToText(QLabel* label);
// The same for every label directly inside `form`; a label that reaches over a control is also
// brought above it, and lets the mouse through to it.
void FitLabelsToText(QWidget* form);
