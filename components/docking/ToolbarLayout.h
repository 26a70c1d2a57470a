#pragma once

#include "DockTypes.h"

#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

// The arithmetic of a toolbar's layout, apart from any widget.

// One visible child control of a toolbar, in layout order.
struct TToolbarItem {
    bool Separator = false;
    int Width = 0, Height = 0;         // a control's size
    int SizeHorz = 6, SizeVert = 6;    // a separator's length along horizontal and vertical rows
    bool Blank = false;                // a separator that draws nothing
    QRect Bounds;                      // out: client coordinates
    bool Placed = false;               // out: Bounds was set
    bool ZeroWidth = false;            // out: a separator turned into a line break
};

// A separator turned into a horizontal line between two lines of a floating toolbar.
struct TLineSep {
    int Y = 0;
    bool Blank = false;
};

struct TToolbarLayoutResult {
    QSize ClientSize;
    std::vector<TLineSep> LineSeps;
};

struct TToolbarMargins {
    int Left, Right, Top, Bottom;
};
constexpr TToolbarMargins kFloatingToolbarMargins{4, 4, 2, 1};
constexpr TToolbarMargins kDockedToolbarMargins{0, 0, 0, 0};

// Content thickness of a row for `axis`: 8, raised to the tallest (or, vertical, widest) control.
int ToolbarBarThickness(const std::vector<TToolbarItem>& items, TDockAxis axis);

// Lays items out. Docked (axis daHorizontal or daVertical): one line along the row, CurRowSize
// thick, every control centred across the row. Floating (daNone): lines that wrap at
// FloatRightX (0 = one line), whole groups first; a separator at a break becomes a line
// separator. Bounds are filled in only with moveControls.
TToolbarLayoutResult LayoutToolbar(std::vector<TToolbarItem>& items, TDockAxis axis, int floatRightX, int curRowSize,
                                   bool moveControls);

// Candidate whole-window sizes of a floating toolbar being resized: `measure` gives the client
// size for a FloatRightX (0 = one line); `nonClient` is added to every candidate. Sorted largest
// first by width, or by height when `vertical`.
std::vector<QSize> ToolbarSizeCandidates(const std::function<QSize(int floatRightX)>& measure, int minimumRightX,
                                         QSize nonClient, bool vertical);

// State of a resize in progress and the choice of candidate for a pointer position.
struct TToolbarSizing {
    int HitTest = 0;
    std::vector<QSize> Sizes;  // largest first
    int NewFloatRightX = 0;    // the chosen wrap width
    bool SizeChanged = false;
    bool LastWasShrinking = false;
    int Threshold = 12;
    int FrameWidth = 0;        // floating frame thickness (left and right)

    // Builds the candidates' dead zone around the current window size.
    void Begin(int hitTest, std::vector<QSize> sizes, QSize current, int floatRightX, int frameWidth);
    // Rect: whole-window rectangle on screen, StartRect: the rectangle at the start; pointer
    // relative to the window's top-left corner.
    void Track(QRect& Rect, const QRect& StartRect, QPoint pointer);
};
