/*
 * Provides the scrolling machinery under a canvas whose content is placed by an extent rectangle
 * in client pixels, where the extent's left and top edges are zero or negative once scrolled. Free
 * functions work out which bars show, how big the extent must be, where a scroll request lands and
 * how far the origin must shift; the widget applies their results. SetExtent lays out the extent
 * and the bars. Qt bar signals pass through BarAction, BarMoved and BarReleased to ScrollAlong,
 * which clamps the new edge and hands the difference to the subclass's ScrollContents. The
 * settingBars flag marks bar changes the canvas makes itself, so its own handlers ignore them.
 */
#include "KWScrollingCanvas.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

// ---- Arithmetic ----

int KWScrollView::HorzLength(bool actual, bool vBarShown) const
{
    // Gives the client width as it would be with the vertical bar shown or hidden. The current
    // width is adjusted by the bar's width only when that differs from the bar's present state;
    // for example, width 100, bar 16, border 0, bar hidden, asked with the bar shown gives 84.
    if (actual) return width;
    if (vBarShown && !vShown) return width - vBarWidth + border;
    if (!vBarShown && vShown) return width + vBarWidth - border;
    return width;
}

int KWScrollView::VertLength(bool actual, bool hBarShown) const
{
    // Works like HorzLength, using the horizontal bar's height.
    if (actual) return height;
    if (hBarShown && !hShown) return height - hBarHeight + border;
    if (!hBarShown && hShown) return height + hBarHeight - border;
    return height;
}

// A bar is needed when content reaches before the origin or past the client length without bars.
// It is also shown when only the other bar is needed but takes enough room. For example, with a
// 100 by 100 client, 16-pixel bars and content right 90, bottom 150: needV holds, 90 > 84 turns on
// the horizontal bar too, and the extent becomes 0..90 by 0..150.
KWExtentLayout KWLayOutExtent(const KWCanvasExtent& c, const KWScrollView& v)
{
    const bool needH = c.left < 0 || c.right > v.HorzLength(false, false);
    const bool needV = c.top < 0 || c.bottom > v.VertLength(false, false);
    KWExtentLayout l;
    l.showH = needH || (needV && c.right > v.HorzLength(false, true));
    l.showV = needV || (needH && c.bottom > v.VertLength(false, true));
    // The extent always includes the origin and fills at least the client area left beside the
    // chosen bars.
    l.extent.left = std::min(c.left, 0);
    l.extent.right = std::max(c.right, v.HorzLength(false, l.showV));
    l.extent.top = std::min(c.top, 0);
    l.extent.bottom = std::max(c.bottom, v.VertLength(false, l.showH));
    return l;
}

KWCanvasBarSettings KWCanvasBarFor(int size, int offset, int clientLength)
{
    // Qt's bars take 32-bit ranges, so the pixel extent is used as it is at any size.
    KWCanvasBarSettings s;
    // The page is one more than the client length. The bar is enabled only when the extent is
    // longer than the client area.
    s.maximum = size;
    s.page = clientLength + 1;
    s.position = offset;
    s.enabled = size - clientLength > 0;
    return s;
}

// The edge is the extent's left or top, so scrolling toward the start raises it toward 0 and a
// thumb at position p means edge -p.
int KWScrollTarget(TScrollCode code, int edge, int edgeBefore, int thumb, int increment, int clientLength,
                   int extentSize, bool tracking)
{
    switch (code) {
    case scLineUp: return edge + increment;
    case scLineDown: return edge - increment;
    case scPageUp: return edge + clientLength;
    case scPageDown: return edge - clientLength;
    case scPosition: return -thumb;
    // With tracking off, a dragged thumb leaves the content where it is until the drag ends.
    case scTrack: return tracking ? -thumb : edge;
    case scTop: return 0;
    // This puts the extent's far end at the client's far edge.
    case scBottom: return clientLength - extentSize;
    // Returns the edge read before ScrollAlong recomputed the extent, so any change the recompute
    // made to the edge becomes a content shift back.
    case scEndScroll: return edgeBefore;
    }
    return edge;
}

// Keeps the edge between -(extent - client) and 0, and at 0 when the extent fits. For example,
// with extent 500 and client 200, edge -350 becomes -300.
int KWClampScrollEdge(int edge, int extentSize, int clientLength)
{
    const int farEnd = std::min(0, -(extentSize - clientLength));
    return std::clamp(edge, farEnd, 0);
}

// When content fits, it is shifted just far enough to lie wholly inside the client. When it is
// larger, only a gap after its far end is closed; for example, client 200, low -100, high 150
// gives 50.
int KWOriginShift(int clientLength, int low, int high)
{
    const int size = high - low;
    if (clientLength >= size) {
        if (low < 0) return -low;
        if (high > clientLength) return -(high - clientLength);
        return 0;
    }
    if (high < clientLength) return clientLength - high;
    return 0;
}

// ---- Bar settings ----

KWScrollingCanvasScrollBar::KWScrollingCanvasScrollBar(KWScrollingCanvas* owner_, uint8_t kind_)
    : owner(owner_), kind(kind_)
{
}

// Kind 0 is the horizontal bar; any other kind is vertical.
int KWScrollingCanvasScrollBar::ClientLength(bool actual, bool otherBarShown) const
{
    const KWScrollView v = owner->View();
    return kind == 0 ? v.HorzLength(actual, otherBarShown) : v.VertLength(actual, otherBarShown);
}

// ---- The canvas ----

namespace {

// A scroll bar that also says when a gesture on it is over (mouse released, wheel turned).
class KWCanvasBar : public QScrollBar {
public:
    KWCanvasBar(Qt::Orientation o, std::function<void()> ended) : QScrollBar(o), onEnded(std::move(ended)) {}

protected:
    // The base class handles the event first, so the gesture-over callback sees the bar's final
    // state.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QScrollBar::mouseReleaseEvent(e);
        onEnded();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        QScrollBar::wheelEvent(e);
        onEnded();
    }

private:
    std::function<void()> onEnded;
};

}  // namespace

KWScrollingCanvas::KWScrollingCanvas(QWidget* owner) : QAbstractScrollArea(owner)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBar(new KWCanvasBar(Qt::Horizontal, [this] { BarReleased(Qt::Horizontal); }));
    setVerticalScrollBar(new KWCanvasBar(Qt::Vertical, [this] { BarReleased(Qt::Vertical); }));
    // Bars start hidden; ShowBars switches them on only when the extent layout asks for them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const Qt::Orientation o = bar->orientation();
        bar->setTracking(false);  // the canvas decides what a dragged thumb does
        connect(bar, &QScrollBar::actionTriggered, this, [this, o](int action) { BarAction(o, action); });
        connect(bar, &QScrollBar::sliderMoved, this, [this, o](int position) { BarMoved(o, position); });
    }
    SetColor(Qt::white);
    // Uses the current client size, since no bar is shown yet.
    UpdateBar(HorzScrollBar, true, false);
    UpdateBar(VertScrollBar, true, false);
}

KWScrollingCanvas::~KWScrollingCanvas() = default;

void KWScrollingCanvas::SetBorderStyle(TBorderStyle style)
{
    // An unchanged style leaves the frame alone.
    if (style == borderStyle) return;
    borderStyle = style;
    setFrameStyle(style == bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void KWScrollingCanvas::SetColor(const QColor& c)
{
    color = c;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, c);
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Window);
    // Auto-fill makes Qt paint the viewport background in the chosen colour before PaintContents
    // draws.
    viewport()->setAutoFillBackground(true);
    viewport()->update();
}

int KWScrollingCanvas::ClientWidth() const { return viewport()->width(); }
int KWScrollingCanvas::ClientHeight() const { return viewport()->height(); }

KWScrollView KWScrollingCanvas::View() const
{
    KWScrollView v;
    v.width = ClientWidth();
    v.height = ClientHeight();
    v.hShown = hShown;
    v.vShown = vShown;
    v.hBarHeight = horizontalScrollBar()->sizeHint().height();
    v.vBarWidth = verticalScrollBar()->sizeHint().width();
    v.border = 0;  // Qt keeps the frame outside the client area and beside the bars
    return v;
}

void KWScrollingCanvas::SetExtent(int left, int top, int right, int bottom)
{
    const KWExtentLayout l = KWLayOutExtent({left, top, right, bottom}, View());
    extent = l.extent;
    // The extent is stored even before the handle exists, and the bars are set up from it later.
    if (!HandleAllocated()) return;
    // Each bar's client length counts the other bar as the layout decided, since the bars are not
    // shown yet.
    UpdateBar(HorzScrollBar, false, l.showV);
    UpdateBar(VertScrollBar, false, l.showH);
    ShowBars(l.showH, l.showV);
}

void KWScrollingCanvas::SetExtentLeft(int v) { SetExtent(v, extent.top, extent.right, extent.bottom); }
void KWScrollingCanvas::SetExtentTop(int v) { SetExtent(extent.left, v, extent.right, extent.bottom); }
void KWScrollingCanvas::SetExtentRight(int v) { SetExtent(extent.left, extent.top, v, extent.bottom); }
void KWScrollingCanvas::SetExtentBottom(int v) { SetExtent(extent.left, extent.top, extent.right, v); }

void KWScrollingCanvas::UpdateBar(const KWScrollingCanvasScrollBar& settings, bool actual, bool otherBarShown)
{
    if (!HandleAllocated()) return;
    const bool horizontal = settings.Kind() == 0;
    const int size = horizontal ? extent.Width() : extent.Height();
    const int offset = horizontal ? -extent.left : -extent.top;
    const KWCanvasBarSettings s = KWCanvasBarFor(size, offset, settings.ClientLength(actual, otherBarShown));
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // The flag's previous value is restored rather than cleared, so a call nested inside another
    // guarded change leaves that change still guarded.
    const bool was = settingBars;
    settingBars = true;
    bar->setRange(0, s.LastPosition());
    bar->setPageStep(s.page);
    bar->setSingleStep(settings.Increment);
    bar->setValue(s.position);
    bar->setEnabled(s.enabled);
    settingBars = was;
}

void KWScrollingCanvas::ShowBars(bool h, bool v)
{
    // The policies are left untouched when neither bar changes.
    if (h == hShown && v == vShown) return;
    hShown = h;
    vShown = v;
    const bool was = settingBars;
    settingBars = true;  // the client size changes as predicted; that is no resize of the canvas
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    settingBars = was;
}

void KWScrollingCanvas::BarAction(Qt::Orientation o, int action)
{
    if (settingBars) return;
    const bool h = o == Qt::Horizontal;
    QScrollBar* bar = h ? horizontalScrollBar() : verticalScrollBar();
    switch (action) {
    // Qt's decrement actions map to the "up" codes, which move the edge toward 0.
    case QAbstractSlider::SliderSingleStepSub: Scroll(h, scLineUp, 0); break;
    case QAbstractSlider::SliderSingleStepAdd: Scroll(h, scLineDown, 0); break;
    case QAbstractSlider::SliderPageStepSub: Scroll(h, scPageUp, 0); break;
    case QAbstractSlider::SliderPageStepAdd: Scroll(h, scPageDown, 0); break;
    case QAbstractSlider::SliderToMinimum: Scroll(h, scTop, 0); break;
    case QAbstractSlider::SliderToMaximum: Scroll(h, scBottom, 0); break;
    case QAbstractSlider::SliderMove:
        // A released thumb or a wheel turn: the bar's own position is the thumb position.
        if (!bar->isSliderDown()) Scroll(h, scPosition, bar->sliderPosition());
        break;
    default: break;
    }
}

void KWScrollingCanvas::BarMoved(Qt::Orientation o, int position)
{
    // Only a thumb held down counts here; other moves arrive as actions in BarAction.
    if (settingBars) return;
    QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    if (bar->isSliderDown()) Scroll(o == Qt::Horizontal, scTrack, position);
}

void KWScrollingCanvas::BarReleased(Qt::Orientation o)
{
    // Sent after a bar mouse release or wheel turn, so ScrollAlong recomputes the extent once the
    // gesture is over.
    if (!settingBars) Scroll(o == Qt::Horizontal, scEndScroll, 0);
}

void KWScrollingCanvas::Scroll(bool horizontal, TScrollCode code, int thumbPosition)
{
    if (horizontal)
        WMHScroll(code, thumbPosition);
    else
        WMVScroll(code, thumbPosition);
}

void KWScrollingCanvas::WMHScroll(TScrollCode code, int thumbPosition) { ScrollAlong(true, code, thumbPosition); }
void KWScrollingCanvas::WMVScroll(TScrollCode code, int thumbPosition) { ScrollAlong(false, code, thumbPosition); }

void KWScrollingCanvas::ScrollAlong(bool horizontal, TScrollCode code, int thumbPosition)
{
    // The edge is read through a lambda so that it is taken again after UpdateExtent may have
    // changed the extent.
    auto edge = [&] { return horizontal ? extent.left : extent.top; };
    const int before = edge();
    if (code == scEndScroll) UpdateExtent();
    const KWScrollingCanvasScrollBar& bar = horizontal ? HorzScrollBar : VertScrollBar;
    const int client = horizontal ? ClientWidth() : ClientHeight();
    const int size = horizontal ? extent.Width() : extent.Height();
    // The extent size is read after any recompute, and the actual client size is used because the
    // bars are already laid out.
    const int target = KWClampScrollEdge(
        KWScrollTarget(code, edge(), before, thumbPosition, bar.Increment, client, size, bar.Tracking), size, client);
    const int shift = target - edge();
    if (shift != 0) ScrollContents(horizontal ? shift : 0, horizontal ? 0 : shift);
}

void KWScrollingCanvas::UpdateScrollOrigin()
{
    // Runs after resizes and shows to close gaps the new client size opened, then lets the
    // subclass recompute its extent.
    const int dx = KWOriginShift(ClientWidth(), extent.left, extent.right);
    const int dy = KWOriginShift(ClientHeight(), extent.top, extent.bottom);
    if (dx != 0 || dy != 0) ScrollContents(dx, dy);
    UpdateExtent();
}

// These three hooks do nothing here; subclasses draw, move content and report their extent.
void KWScrollingCanvas::PaintContents(QPainter&) {}
void KWScrollingCanvas::ScrollContents(int, int) {}
void KWScrollingCanvas::UpdateExtent() {}

void KWScrollingCanvas::paintEvent(QPaintEvent*)
{
    QPainter canvas(viewport());
    PaintContents(canvas);
}

void KWScrollingCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Resizes reach us for the frame and for the client area; the client area's is the one that
    // counts, and bars shown by SetExtent change it as already foreseen.
    if (settingBars || event->size() != viewport()->size()) return;
    // The handle check keeps a resize during construction from scrolling before the canvas exists.
    if (HandleAllocated()) UpdateScrollOrigin();
}

void KWScrollingCanvas::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateScrollOrigin();
}

void KWScrollingCanvas::scrollContentsBy(int, int)
{
    // The bars' values follow the extent; they never move the content by themselves.
}

void KWScrollingCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a PopupMenu the context menu request does nothing.
    if (PopupMenu) PopupMenu->popup(event->globalPos());
}
