#pragma once

#include <QString>

#include <cstdint>

class QPushButton;
class TContraptionForm;

// Pieces the step-sequencer windows share: the pattern's reframe rotation, the beat marks above a
// step grid and the arrow buttons beside "Reframe:". UI thread.

// The word of a `steps`-step pattern (bit s = step s) moved one step earlier: step 0 wraps to the
// last step. Bits above the pattern are dropped.
uint32_t ReframeStepsLeft(uint32_t word, int steps);
// The same moved one step later: the last step wraps to step 0.
uint32_t ReframeStepsRight(uint32_t word, int steps);

// Labels "| 1" .. "| 4" above every `every`-th column of a grid, repeated across `columns`
// columns of `pitch` pixels (cell and grid line) from `left` (the first cell's left edge in the
// form's client coordinates), standing on the line `top`.
void AddBeatMarks(TContraptionForm* form, int left, int top, int columns, int pitch, int every);

// A push button showing the left ("3") or right ("4") arrow glyph of the window-glyph font.
QPushButton* AddArrowButton(TContraptionForm* form, const char* name, int left, int top, int width, int height,
                            char glyph);
