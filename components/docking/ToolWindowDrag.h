#pragma once

#include "DockTypes.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class TCustomToolWindow;
#include "TDock.h"

// Hit codes of a floating bar's sizing frame.
enum TSizingHit {
    HTNOWHERE = 0,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17
};

// a * b / c rounded to the nearest integer in 64 bits; 0 when c is 0.
int MulDiv(int a, int b, int c);

// The outline of a target of `size` at pointer P (screen), keeping the grab point (the press
// position relative to the bar's top-left corner) at its relative place in the outline.
QRect DragOutlineRect(QSize size, QPoint P, QPoint grab, QSize startSize);

// Whether a bar dragged with pointer P and outline O may dock in a dock whose window rectangle
// (screen) is R. An empty dock's rectangle is widened by a pixel so that it can be hit.
bool CanDockAt(QRect R, TDockPosition position, QPoint P, const QRect& O, QPoint grab, QSize startSize);

// The point moved into `area` (inclusive); unchanged for an empty area.
QPoint ConfinePoint(QPoint p, const QRect& area);
// Whether the window system has a pointer the program may move (not so on the offscreen platform).
bool WindowSystemHasPointer();

// Keeps a floating outline reachable: at least partly inside the work area deflated by the frame
// thickness + 4, and with at least 4 pixels of caption below the work area's top.
QRect ConfineFloatingOutline(QRect outline, const QRect& workArea, int frame, int caption);

// The work area of the monitor nearest to a point or a rectangle.
QRect MonitorWorkArea(const QPoint& p);
QRect MonitorWorkArea(const QRect& r);

// Sizing hit code at point p of a floating window of `size` with frame thickness F and caption
// height; corners only with cornerSizing.
int FloatingSizingHitTest(QSize size, QPoint p, int frame, int captionHeight, bool cornerSizing);

// The rectangle after moving the edges that `hit` names by `delta`, never below `minimum`.
QRect SizedRect(const QRect& start, int hit, QPoint delta, QSize minimum);

// A thin frameless window that shows a halftone outline while a bar is dragged or sized.
class TDragOutline : public QWidget {
    Q_OBJECT

public:
    TDragOutline();
    void ShowOutline(const QRect& r, int thickness);
    int Thickness() const { return FThickness; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FThickness = 1;
};

// One drag or sizing of a tool window in progress. The bar holds the mouse and keyboard grab
// and forwards its events here; nothing runs a nested event loop.
class TToolWindowDrag {
public:
    explicit TToolWindowDrag(TCustomToolWindow* bar);
    ~TToolWindowDrag();

    void StartDrag(QPoint grab, QPoint pointer, bool ctrl);
    void StartSizing(int hit, QPoint pointer);
    void MouseMoved(QPoint pointer);
    void SetCtrl(bool ctrl);
    // Ends the loop; when accepted, the bar docks, moves or takes its new size.
    void Finish(bool accepted);

    bool Sizing() const { return FSizing; }
    // The rectangle (screen) the pointer is kept in while sizing; empty when it is free.
    const QRect& PointerConfinement() const { return FConfine; }
    const QRect& Outline() const { return FLastRect; }
    TDock* Target() const { return FTarget; }
    const std::vector<QPointer<TDock>>& Candidates() const { return FCandidates; }

private:
    struct TargetSize {
        QPointer<TDock> Dock;
        QSize Size;
    };
    void BuildCandidates();
    void DragMoved();
    void Release();
    void ApplyDrag();
    QPoint ConfinedPointer(QPoint pointer) const;

    TCustomToolWindow* FBar;
    bool FSizing = false;
    QPoint FGrab;
    QSize FStartSize;
    bool FCtrl = false;
    QPoint FPointer;
    std::vector<QPointer<TDock>> FCandidates;
    std::vector<TargetSize> FSizes;
    QPointer<TDock> FTarget;
    QRect FLastRect;
    TDragOutline* FOutline = nullptr;
    bool FFinished = false;
    // Sizing.
    int FHit = 0;
    QSize FMinimum;
    QRect FStartRect;
    QPoint FStartPointer;
    QPoint FLastPointer;
    QRect FConfine;
};
