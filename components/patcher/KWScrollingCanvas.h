#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>

#include <cstdint>

#include "KWScrollCode.h"

class QMenu;
class QPainter;
class QScrollBar;
class KWScrollingCanvas;

// ---- Scroll arithmetic (pixels; the content moves, the view stays) ----

// The rectangle the content covers, in client pixels; right and bottom exclusive.
struct KWCanvasExtent {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const KWCanvasExtent&) const = default;
};

// The view's client area and what its scroll bars take from it.
struct KWScrollView {
    int width = 0, height = 0;  // current client size
    bool hShown = false;        // the horizontal bar is shown now
    bool vShown = false;        // the vertical bar is shown now
    int hBarHeight = 0;         // what a shown horizontal bar takes from the client height
    int vBarWidth = 0;          // what a shown vertical bar takes from the client width
    int border = 0;             // 1 where a window border overlaps a bar, else 0

    // Client width (height) along the horizontal (vertical) bar: the current one when `actual`,
    // else the one the view would have with the other bar shown (or hidden).
    int HorzLength(bool actual, bool vBarShown) const;
    int VertLength(bool actual, bool hBarShown) const;
};

// The extent a reported content rectangle gives, grown to cover the view, and which bars it needs.
struct KWExtentLayout {
    KWCanvasExtent extent;
    bool showH = false, showV = false;
};
KWExtentLayout KWLayOutExtent(const KWCanvasExtent& content, const KWScrollView& view);

// One bar's settings for an extent of `size` pixels scrolled by `offset` in a view `clientLength`
// long, in the classic form: the range 0 .. maximum with a page one longer than the view, so the
// position runs from 0 to size - clientLength.
struct KWCanvasBarSettings {
    int maximum = 0, page = 0, position = 0;
    bool enabled = false;  // there is something to scroll
    int LastPosition() const { return maximum - page + 1 > 0 ? maximum - page + 1 : 0; }
};
KWCanvasBarSettings KWCanvasBarFor(int size, int offset, int clientLength);

// The edge (left or top, 0 or below) a scroll step asks for, before clamping. `thumb` is the thumb
// position in pixels; scEndScroll gives `edgeBefore`, the edge before the extent was recomputed.
int KWScrollTarget(TScrollCode code, int edge, int edgeBefore, int thumb, int increment, int clientLength,
                   int extentSize, bool tracking);
// The edge kept between the far end (the view at the end of the extent) and 0.
int KWClampScrollEdge(int edge, int extentSize, int clientLength);
// How far the content must move along one axis after a resize to keep the view inside it.
int KWOriginShift(int clientLength, int low, int high);

// ---- The settings of one of the canvas's two scroll bars ----
class KWScrollingCanvasScrollBar {
public:
    KWScrollingCanvasScrollBar(KWScrollingCanvas* owner, uint8_t kind);

    int Increment = 8;      // pixels per line step
    int Margin = 0;         // kept for the owner; scrolling does not read it
    bool Tracking = false;  // the content follows a dragged thumb (else only on release)

    uint8_t Kind() const { return kind; }  // 0 horizontal, 1 vertical
    // Copies the line step of another bar's settings.
    void Assign(const KWScrollingCanvasScrollBar& source) { Increment = source.Increment; }
    // Client length along this bar (see KWScrollView).
    int ClientLength(bool actual, bool otherBarShown) const;

private:
    KWScrollingCanvas* owner;  // not owned
    uint8_t kind;
};

// A view onto content larger than itself, scrolled with its own two scroll bars. The content lives
// in client coordinates of the view: scrolling asks the subclass to move its content and report the
// new extent. Subclasses paint in PaintContents, move in ScrollContents and report in UpdateExtent.
class KWScrollingCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum TBorderStyle : uint8_t { bsNone, bsSingle };

    explicit KWScrollingCanvas(QWidget* owner = nullptr);
    ~KWScrollingCanvas() override;

    KWScrollingCanvasScrollBar HorzScrollBar{this, 0};
    KWScrollingCanvasScrollBar VertScrollBar{this, 1};
    QPointer<QMenu> PopupMenu;  // shown at the pointer on a context-menu request; not owned

    TBorderStyle GetBorderStyle() const { return borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    QColor GetColor() const { return color; }
    void SetColor(const QColor& c);

    // The content reports the rectangle it covers (client pixels).
    void SetExtent(int left, int top, int right, int bottom);
    void SetExtent(const KWCanvasExtent& e) { SetExtent(e.left, e.top, e.right, e.bottom); }
    void SetExtentLeft(int v);
    void SetExtentTop(int v);
    void SetExtentRight(int v);
    void SetExtentBottom(int v);
    const KWCanvasExtent& GetExtent() const { return extent; }

    int ClientWidth() const;
    int ClientHeight() const;
    // The view as the bar arithmetic sees it now.
    KWScrollView View() const;

    // Keeps the view inside the extent after a size change.
    virtual void UpdateScrollOrigin();
    // Scroll messages: a step of the horizontal and the vertical bar.
    virtual void WMHScroll(TScrollCode code, int thumbPosition);
    virtual void WMVScroll(TScrollCode code, int thumbPosition);

protected:
    // Paints the visible content; nothing here.
    virtual void PaintContents(QPainter& canvas);
    // Moves all content by (dx, dy) and reports the new extent; nothing here.
    virtual void ScrollContents(int dx, int dy);
    // Recomputes the extent and reports it through SetExtent; nothing here.
    virtual void UpdateExtent();

    // The drawing surface exists (the bars are set only then).
    bool HandleAllocated() const { return isVisible(); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateBar(const KWScrollingCanvasScrollBar& settings, bool actual, bool otherBarShown);
    void ShowBars(bool h, bool v);
    void BarAction(Qt::Orientation orientation, int action);
    void BarMoved(Qt::Orientation orientation, int position);
    void BarReleased(Qt::Orientation orientation);
    void Scroll(bool horizontal, TScrollCode code, int thumbPosition);
    void ScrollAlong(bool horizontal, TScrollCode code, int thumbPosition);

    TBorderStyle borderStyle = bsNone;
    QColor color = Qt::white;
    KWCanvasExtent extent;  // client pixels
    bool hShown = false;    // bars shown now
    bool vShown = false;
    bool settingBars = false;  // bar signals caused by our own settings are not scroll requests
};
