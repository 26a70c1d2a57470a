#pragma once

#include "DockTypes.h"

#include <QRect>

#include <vector>

// The arithmetic of a dock's arrangement, apart from any widget.

// Largest row index and furthest position a bar keeps; anything beyond is clamped, so that a row
// or position read from the settings store can neither overflow the arithmetic nor make the
// arrangement walk through billions of empty rows.
constexpr int kMaxDockRow = 1023;
constexpr int kMinDockPos = -32768;
constexpr int kMaxDockPos = 32767;

int ClampDockRow(int row);
int ClampDockPos(int pos);

// One docked bar as the arrangement sees it.
struct TDockBarSlot {
    int Index = 0;          // the caller's identification of the bar
    int DockRow = 0;
    int DockPos = -1;       // position along the row, client pixels; -1 = not placed yet
    bool FullSize = false;  // the bar takes a whole row and the dock's full length
    int Length = 0;         // current length along the row (width on horizontal docks)
    int Thickness = 0;      // the bar's own content thickness across the row
    QRect Bounds;           // out: the bar's new bounds in dock client coordinates
};

struct TDockArrangement {
    std::vector<int> RowThicknesses;  // content thickness of each row (at least 8)
    int Thickness = 0;                // the dock's new client thickness across its edge
};

// Arranges docked bars (steps: sort by row and position, renumber rows without gaps, give full-size
// bars a row of their own, push overlapping bars apart, pull rows back inside the client length,
// place rows one after another, each 4 pixels thicker than its content). `bars` comes in the
// dock's list order and leaves in the new order with rows, positions and bounds filled in.
// ClientLength: the dock's client width (horizontal) or height (vertical).
TDockArrangement ArrangeDockBars(std::vector<TDockBarSlot>& bars, TDockAxis axis, int clientLength,
                                 bool limitToOneRow);

// Content thickness of each row 0..highest of already numbered bars: the largest bar thickness
// on the row, never below 8.
std::vector<int> DockRowSizes(const std::vector<TDockBarSlot>& bars);

// The row under a transverse position Pos (dock client pixels). Before is set when the position
// lies within 5 pixels of a row's leading edge (or in the last 5 pixels of the row before), where
// a drop opens a new row; a position past the last row answers a new last row.
int DockRowAtPosition(const std::vector<int>& rowThicknesses, int pos, bool& before);
