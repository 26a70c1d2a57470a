/*
 * A horizontal scroll bar laid out as left arrow, track with thumb, right arrow, zoom-in button,
 * narrow spacer and zoom-out button. The thumb's length shows the visible range, and its end
 * handles can be dragged to change it. Free functions do the arithmetic: the layout from the size,
 * the thumb from the values, the inverse mappings a drag uses, and the hit test. The widget keeps
 * the values, a layout cached per size and the thumb, which every setter recomputes. A press picks
 * a part: arrows, track and zoom buttons then repeat on a timer while the pointer stays on it.
 * Changes go out through OnScroll, and the zoom buttons and spacer drag only call OnZoomIn and
 * OnZoomOut.
 */
#include "KWZoomingScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "KWBevel.h"

namespace {

constexpr int MinButton = 15;       // zoom buttons are at least this wide
constexpr int SpacerWidth = 6;      // the zoom gesture's button between them
constexpr int ZoomStepPixels = 6;   // spacer drag per zoom step
constexpr int FirstRepeatMs = 350;  // a held button acts again after this
constexpr int RepeatMs = 75;        // and then this often

bool IsSizingPart(KWZoomPart h) { return h == zpLeftHandle || h == zpRightHandle || h == zpSpacer; }

}  // namespace

// ---- Arithmetic ----

KWZoomLayout KWZoomingScrollBarLayout(int W, int H)
{
    // Example: 200 by 16 gives B = 16. Left arrow is 0 .. 16, track 16 .. 146 (130 long), right
    // arrow 146 .. 162, zoom in 162 .. 178, spacer 178 .. 184 and zoom out 184 .. 200.
    const int B = std::max(H, MinButton);
    KWZoomLayout l;
    l.width = W;
    l.height = H;
    l.buttonHeight = H;
    l.trackStart = H;
    l.trackEnd = W - 2 * B - SpacerWidth - H;
    l.zoomInStart = W - 2 * B - SpacerWidth;
    l.spacerStart = W - B - SpacerWidth;
    l.zoomOutStart = W - B;
    l.trackLength = l.trackEnd - l.trackStart;
    return l;
}

KWZoomThumb KWZoomThumbFor(const KWZoomValues& v, const KWZoomLayout& l)
{
    KWZoomThumb t;
    const double range = v.Max - v.Min;
    const int track = std::max(0, l.trackLength);
    // An empty or inverted range, a visible range larger than the whole (or NaN), or no track
    // gives a thumb of length 0 at the track start. Its handles and middle are then empty for the
    // hit test.
    if (!(range > 0.0) || !(v.VisibleRange <= range) || track == 0) {
        t.start = t.end = t.leftHandleEnd = t.rightHandleStart = l.trackStart;
        return t;
    }
    if (v.VisibleRange == range) {
        t.length = track;
        t.start = l.trackStart;
        t.end = l.trackStart + track;
    } else {
        // The zoom span's denominator is zero or negative when the smallest visible range is not
        // below the whole range: the thumb is then as small as it gets.
        double f = (v.VisibleRange - v.MinVisibleRange) / (range - v.MinVisibleRange);
        // f is where the visible range lies between MinVisibleRange and the whole range. The
        // length runs linearly from KWZoomMinThumb at f = 0 to the full track at f = 1, floored
        // and never longer than the track.
        if (!(range - v.MinVisibleRange > 0.0) || !std::isfinite(f)) f = 0.0;
        f = std::min(f, 1.0);
        const double raw = std::floor((track - KWZoomMinThumb) * f + KWZoomMinThumb);
        t.length = static_cast<int>(std::clamp(raw, static_cast<double>(std::min(KWZoomMinThumb, track)),
                                               static_cast<double>(track)));
        // p is the position as a fraction of its travel Min .. Max - VisibleRange. On a 130-pixel
        // track, a 30-pixel thumb at p = 0.5 starts 50 pixels in. A non-finite p goes to the end
        // on the position's side of Min.
        double p = (v.Position - v.Min) / (range - v.VisibleRange);
        p = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : (v.Position > v.Min ? 1.0 : 0.0);
        t.start = l.trackStart + static_cast<int>(std::floor((track - t.length) * p));
        t.end = t.start + t.length;
    }
    t.leftHandleEnd = t.start + KWZoomHandle;
    // On a thumb narrower than two handles the handles overlap and the middle part is empty.
    t.rightHandleStart = t.end - KWZoomHandle;
    return t;
}

double KWZoomVisibleRangeFor(const KWZoomValues& v, const KWZoomLayout& l, int length)
{
    // Inverse of KWZoomThumbFor's length mapping, without its flooring. KWZoomMinThumb gives
    // MinVisibleRange and the full track gives the whole range. With no room above the smallest
    // thumb, the visible range stays as it is.
    const int room = l.trackLength - KWZoomMinThumb;
    if (room <= 0) return v.VisibleRange;
    const double range = v.Max - v.Min;
    return (range - v.MinVisibleRange) * (length - KWZoomMinThumb) / room + v.MinVisibleRange;
}

double KWZoomPositionFor(const KWZoomValues& v, const KWZoomLayout& l, int start, int length)
{
    // Inverse of the start mapping. On a 130-pixel track, a 30-pixel thumb 50 pixels in gives Min
    // + (Max - Min - VisibleRange) * 0.5.
    if (length >= l.trackLength) return v.Min;
    const double q = std::clamp(static_cast<double>(start - l.trackStart) / (l.trackLength - length), 0.0, 1.0);
    return v.Min + (v.Max - v.Min - v.VisibleRange) * q;
}

KWZoomPart KWZoomHitTest(const KWZoomLayout& l, const KWZoomThumb& t, int x, int y)
{
    // x equal to the width still counts as inside. Each part owns the pixels from its start to the
    // next part's start, so empty parts never match.
    if (x < 0 || x > l.width || y < 0 || y > l.height) return zpOutside;
    if (x < l.trackStart) return zpLeftArrow;
    if (x < t.start) return zpTrackLeft;
    if (x < t.leftHandleEnd) return zpLeftHandle;
    if (x < t.rightHandleStart) return zpThumb;
    if (x < t.end) return zpRightHandle;
    if (x < l.trackEnd) return zpTrackRight;
    if (x < l.zoomInStart) return zpRightArrow;
    if (x < l.spacerStart) return zpZoomIn;
    if (x >= l.zoomOutStart) return zpZoomOut;
    return zpSpacer;
}

int KWZoomSteps(int grab, int x)
{
    // Positive steps lie left of the grab. With the grab at 100, x = 97 gives 1, x = 98 .. 103
    // give 0 and x = 104 gives -1. Each further step takes ZoomStepPixels more.
    return static_cast<int>(std::floor((grab - x + 3) / static_cast<double>(ZoomStepPixels)));
}

// ---- The bar ----

KWZoomingScrollBar::KWZoomingScrollBar(QWidget* owner) : QWidget(owner), repeatTimer(new QTimer(this))
{
    setMouseTracking(true);  // hovering over a handle or the spacer shows the sizing cursor
    connect(repeatTimer, &QTimer::timeout, this, [this] { RunRepeatAction(); });
}

KWZoomingScrollBar::~KWZoomingScrollBar() = default;

KWZoomValues KWZoomingScrollBar::Values() const
{
    // MinVisibleRange is a separate member, so every calculation takes this copy to see it.
    KWZoomValues v = values;
    v.MinVisibleRange = MinVisibleRange;
    return v;
}

void KWZoomingScrollBar::SetMin(double v)
{
    if (v == values.Min) return;
    values.Min = v;
    UpdateThumb(true);
}

void KWZoomingScrollBar::SetMax(double v)
{
    if (v == values.Max) return;
    values.Max = v;
    UpdateThumb(true);
}

void KWZoomingScrollBar::SetVisibleRange(double v)
{
    if (v == values.VisibleRange) return;
    values.VisibleRange = v;
    UpdateThumb(true);
}

void KWZoomingScrollBar::SetPosition(double v)
{
    if (v == values.Position) return;
    values.Position = v;
    UpdateThumb(true);
}

void KWZoomingScrollBar::SetParams(double position, double visibleRange, double min, double max)
{
    // All four change before a single thumb update.
    values.Position = position;
    values.VisibleRange = visibleRange;
    values.Min = min;
    values.Max = max;
    UpdateThumb(true);
}

void KWZoomingScrollBar::UpdateLayout() { layout = KWZoomingScrollBarLayout(width(), height()); }

void KWZoomingScrollBar::UpdateThumb(bool repaint)
{
    const KWZoomThumb old = thumb;
    thumb = KWZoomThumbFor(Values(), layout);
    // Repaints only when the thumb's pixels moved.
    if (repaint && (old.length != thumb.length || old.start != thumb.start)) update();
}

void KWZoomingScrollBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Laid out here as well as in paint, so that input before the first paint finds the pieces.
    if (width() != cachedWidth || height() != cachedHeight) {
        cachedWidth = width();
        cachedHeight = height();
        UpdateLayout();
        UpdateThumb(false);
    }
}

// ---- Stepping ----

void KWZoomingScrollBar::Scrolled(TScrollCode code, bool atEnd)
{
    // Reported even when the position was already at its end, with atEnd saying so.
    if (OnScroll) OnScroll(this, code, atEnd);
}

void KWZoomingScrollBar::LineLeft()
{
    const bool atEnd = values.Position == values.Min;
    if (!atEnd) {
        values.Position = std::max(values.Position - SmallChange, values.Min);
        UpdateThumb(true);
    }
    Scrolled(scLineUp, atEnd);
    // The press calls this before StartRepeat sets FirstRepeatMs. Later timer calls set RepeatMs
    // here, so repeats after the first come faster.
    repeatTimer->setInterval(RepeatMs);
}

void KWZoomingScrollBar::LineRight()
{
    // The largest position, where the thumb's right end meets Max.
    const double last = values.Max - values.VisibleRange;
    const bool atEnd = values.Position == last;
    if (!atEnd) {
        values.Position = std::min(values.Position + SmallChange, last);
        UpdateThumb(true);
    }
    Scrolled(scLineDown, atEnd);
    repeatTimer->setInterval(RepeatMs);
}

void KWZoomingScrollBar::PageLeft()
{
    // Timer calls carry no event, so the pointer from the last mouse event is used. Once the thumb
    // has moved under it, paging pauses but keeps its action for ResumeRepeat.
    if (HitTest(pointer.x(), pointer.y()) != pressedPart) {
        PauseRepeat();
        return;
    }
    const bool atEnd = values.Position == values.Min;
    if (!atEnd) {
        values.Position = std::max(values.Position - LargeChange, values.Min);
        UpdateThumb(true);
    }
    Scrolled(scPageUp, atEnd);
    repeatTimer->setInterval(RepeatMs);
}

void KWZoomingScrollBar::PageRight()
{
    if (HitTest(pointer.x(), pointer.y()) != pressedPart) {
        PauseRepeat();
        return;
    }
    const double last = values.Max - values.VisibleRange;
    const bool atEnd = values.Position == last;
    if (!atEnd) {
        values.Position = std::min(values.Position + LargeChange, last);
        UpdateThumb(true);
    }
    Scrolled(scPageDown, atEnd);
    repeatTimer->setInterval(RepeatMs);
}

// No value changes here; the owner answers OnZoomIn and may then set new values.
void KWZoomingScrollBar::ZoomInStep()
{
    if (OnZoomIn) OnZoomIn(this);
    repeatTimer->setInterval(RepeatMs);
}

void KWZoomingScrollBar::ZoomOutStep()
{
    if (OnZoomOut) OnZoomOut(this);
    repeatTimer->setInterval(RepeatMs);
}

void KWZoomingScrollBar::StartRepeat(Action action)
{
    // Stopping first restarts the wait even while a repeat was running.
    repeatTimer->stop();
    repeatTimer->setInterval(FirstRepeatMs);
    repeatAction = action;
    repeatTimer->start();
}

void KWZoomingScrollBar::PauseRepeat() { repeatTimer->stop(); }

void KWZoomingScrollBar::ResumeRepeat()
{
    if (repeatAction != nullptr) repeatTimer->start();
}

void KWZoomingScrollBar::StopRepeat()
{
    repeatTimer->stop();
    // With the action cleared, ResumeRepeat and RunRepeatAction do nothing until the next
    // StartRepeat.
    repeatAction = nullptr;
}

void KWZoomingScrollBar::RunRepeatAction()
{
    if (repeatAction != nullptr) (this->*repeatAction)();
}

// ---- Mouse ----

void KWZoomingScrollBar::SetHoverCursor(KWZoomPart h)
{
    if (IsSizingPart(h))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void KWZoomingScrollBar::mousePressEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    pointer = {x, y};
    // The part under the press governs the whole gesture until release. inside tracks whether the
    // pointer is still on it.
    pressedPart = HitTest(x, y);
    active = inside = true;
    switch (pressedPart) {
    case zpLeftArrow:
        LineLeft();
        StartRepeat(&KWZoomingScrollBar::LineLeft);
        break;
    case zpTrackLeft:
    case zpTrackRight: {
        // One page step at once. If the thumb now covers the pointer, no timer starts, but the
        // action is kept so that returning onto this part of the track pages again.
        const Action page = pressedPart == zpTrackLeft ? &KWZoomingScrollBar::PageLeft : &KWZoomingScrollBar::PageRight;
        (this->*page)();
        if (HitTest(x, y) == pressedPart) {  // the thumb may have moved under the pointer
            StartRepeat(page);
        } else {
            repeatTimer->stop();
            repeatAction = page;
        }
        break;
    }
    case zpLeftHandle:
        // grabOffset holds the pointer's distance from the thumb end being dragged, so that end
        // keeps its offset instead of jumping to the pointer.
        grabOffset = x - thumb.start;
        setCursor(Qt::SizeHorCursor);
        break;
    case zpThumb: grabOffset = x - thumb.start; break;
    case zpRightHandle:
        grabOffset = thumb.end - x;
        setCursor(Qt::SizeHorCursor);
        break;
    case zpRightArrow:
        LineRight();
        StartRepeat(&KWZoomingScrollBar::LineRight);
        break;
    case zpZoomIn:
        ZoomInStep();
        StartRepeat(&KWZoomingScrollBar::ZoomInStep);
        break;
    case zpSpacer:
        setCursor(Qt::SizeHorCursor);
        zoomStepCount = 0;
        // grabOffset holds the press x, the origin for KWZoomSteps; zoomStepCount counts the steps
        // already sent.
        grabOffset = x;
        break;
    case zpZoomOut:
        ZoomOutStep();
        StartRepeat(&KWZoomingScrollBar::ZoomOutStep);
        break;
    // After a press outside, moves only set the hover cursor and the release does nothing.
    case zpOutside: active = false; break;
    }
    update();
}

void KWZoomingScrollBar::mouseMoveEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    pointer = {x, y};
    const KWZoomPart h = HitTest(x, y);
    if (!active) {
        SetHoverCursor(h);
        return;
    }
    // Returning to the pressed part runs its action at once and resumes the timer; for track parts
    // this happens only if the step left the pointer on that part. Leaving the part pauses the
    // timer.
    if (inside != (h == pressedPart)) {
        inside = h == pressedPart;
        if (inside) {
            RunRepeatAction();
            const bool track = pressedPart == zpTrackLeft || pressedPart == zpTrackRight;
            if (!track || HitTest(x, y) == pressedPart)
                ResumeRepeat();
        } else {
            PauseRepeat();
        }
        update();
    }
    // The values from before this move.
    const KWZoomValues v = Values();
    switch (pressedPart) {
    case zpLeftHandle: {
        // The left edge stays between the track start and KWZoomMinThumb before the right end,
        // which does not move.
        const int start = std::max(layout.trackStart, std::min(x - grabOffset, thumb.end - KWZoomMinThumb));
        if (start == thumb.start) break;
        thumb.start = start;
        thumb.length = thumb.end - start;
        thumb.leftHandleEnd = start + KWZoomHandle;
        values.VisibleRange = KWZoomVisibleRangeFor(v, layout, thumb.length);
        // Takes Values() again, not v, because the position depends on the visible range just set.
        values.Position = KWZoomPositionFor(Values(), layout, thumb.start, thumb.length);
        update();
        // scTrack for each step of a drag; the release sends scPosition.
        Scrolled(scTrack, false);
        break;
    }
    case zpThumb: {
        // Keeps the whole thumb on the track at its length; only the position changes.
        const int start = std::max(layout.trackStart, std::min(x - grabOffset, layout.trackEnd - thumb.length));
        if (start == thumb.start) break;
        thumb.start = start;
        thumb.end = start + thumb.length;
        thumb.leftHandleEnd = start + KWZoomHandle;
        thumb.rightHandleStart = thumb.end - KWZoomHandle;
        values.Position = KWZoomPositionFor(v, layout, thumb.start, thumb.length);
        update();
        Scrolled(scTrack, false);
        break;
    }
    case zpRightHandle: {
        // Mirror of the left handle: the end stays between KWZoomMinThumb past the start and the
        // track end.
        const int end = std::min(layout.trackEnd, std::max(x + grabOffset, thumb.start + KWZoomMinThumb));
        if (end == thumb.end) break;
        thumb.end = end;
        thumb.length = end - thumb.start;
        thumb.rightHandleStart = end - KWZoomHandle;
        values.VisibleRange = KWZoomVisibleRangeFor(v, layout, thumb.length);
        values.Position = KWZoomPositionFor(Values(), layout, thumb.start, thumb.length);
        update();
        Scrolled(scTrack, false);
        break;
    }
    case zpSpacer: {
        const int steps = KWZoomSteps(grabOffset, x);
        // One callback per step between the steps sent and the steps for x. A fast drag sends
        // several in a row, and dragging back sends the opposite ones.
        while (zoomStepCount < steps) {
            if (OnZoomIn) OnZoomIn(this);
            ++zoomStepCount;
        }
        while (zoomStepCount > steps) {
            if (OnZoomOut) OnZoomOut(this);
            --zoomStepCount;
        }
        break;
    }
    default: break;
    }
}

void KWZoomingScrollBar::mouseReleaseEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    pointer = {x, y};
    if (!active) return;
    const KWZoomPart h = HitTest(x, y);
    StopRepeat();
    if (pressedPart == zpLeftHandle || pressedPart == zpThumb || pressedPart == zpRightHandle)
        Scrolled(scPosition, false);
    // Cursor for the part under the release, since the press may have set the sizing cursor.
    SetHoverCursor(h);
    active = false;
    update();
}

// ---- Painting ----

void KWZoomingScrollBar::DrawButton(QPainter& p, int from, int to, bool sunken) const
{
    KWDrawEdge(p, QRect(from, 0, to - from, layout.buttonHeight), sunken ? KWEdge::Sunken : KWEdge::Raised,
               palette(), true);
}

void KWZoomingScrollBar::DrawArrow(QPainter& p, int from, int to, bool left, bool pushed) const
{
    const QRect r(from, 0, to - from, layout.buttonHeight);
    if (r.width() <= 0 || r.height() <= 0) return;
    if (pushed) {  // a pushed scroll arrow is flat, its glyph one pixel down and right
        p.fillRect(r, palette().color(QPalette::Button));
        KWDrawBevel(p, r, palette().color(QPalette::Dark), palette().color(QPalette::Dark));
    } else {
        KWDrawEdge(p, r, KWEdge::Raised, palette(), true);
    }
    const int d = pushed ? 1 : 0;
    const int cx = r.left() + r.width() / 2 + d, cy = r.top() + r.height() / 2 + d;
    // Half-height of the triangle: a quarter of the smaller side, at least 2. A 16 by 16 arrow
    // gets 4.
    const int s = std::max(2, std::min(r.width(), r.height()) / 4);
    QPolygon glyph;
    if (left)
        glyph << QPoint(cx - s / 2 - 1, cy) << QPoint(cx + s / 2, cy - s) << QPoint(cx + s / 2, cy + s);
    else
        glyph << QPoint(cx + s / 2 + 1, cy) << QPoint(cx - s / 2, cy - s) << QPoint(cx - s / 2, cy + s);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::ButtonText));
    p.drawPolygon(glyph);
}

void KWZoomingScrollBar::DrawThumb(QPainter& p) const
{
    const int H = layout.buttonHeight;
    if (thumb.length > 0) {
        // A raised outer edge round the thumb, then raised inner edges for the left handle, middle
        // and right handle. Sections with no width are skipped.
        KWDrawEdge(p, QRect(thumb.start, 0, thumb.length, H), KWEdge::RaisedOuter, palette(), false);
        const int sections[][2] = {{thumb.start + 1, thumb.start + KWZoomHandle},
                                   {thumb.start + KWZoomHandle, thumb.end - KWZoomHandle},
                                   {thumb.end - KWZoomHandle, thumb.end - 1}};
        for (const auto& s : sections)
            if (s[1] > s[0]) KWDrawEdge(p, QRect(s[0], 1, s[1] - s[0], H - 2), KWEdge::RaisedInner, palette(), true);
    }
    const QColor track = palette().color(QPalette::Midlight);
    // With a zero-length thumb at the track start, the whole track is filled from there.
    if (thumb.start > layout.trackStart) p.fillRect(QRect(layout.trackStart, 0, thumb.start - layout.trackStart, H), track);
    if (layout.trackEnd > thumb.end) p.fillRect(QRect(thumb.end, 0, layout.trackEnd - thumb.end, H), track);
}

void KWZoomingScrollBar::DrawZoomIn(QPainter& p, bool pressed) const
{
    const int d = pressed ? 1 : 0;
    // The glass is drawn one pixel down and right when pressed. The zoom-in glass is larger than
    // the zoom-out one.
    const int cx = layout.zoomInStart + (layout.spacerStart - layout.zoomInStart) / 2 + d;
    const int cy = layout.buttonHeight / 2 + d;
    p.setPen(palette().color(QPalette::ButtonText));
    p.setBrush(palette().color(QPalette::Button));
    p.drawEllipse(QRect(cx - 4, cy - 4, 7, 7));
    const QPoint handle[] = {{cx + 3, cy + 2}, {cx + 4, cy + 4}, {cx + 1, cy + 3}};
    p.drawPolyline(handle, 3);
}

void KWZoomingScrollBar::DrawZoomOut(QPainter& p, bool pressed) const
{
    const int d = pressed ? 1 : 0;
    const int cx = layout.zoomOutStart + (layout.width - layout.zoomOutStart) / 2 + d;
    const int cy = layout.buttonHeight / 2 + d;
    p.setPen(palette().color(QPalette::ButtonText));
    p.setBrush(palette().color(QPalette::Button));
    p.drawEllipse(QRect(cx - 3, cy - 3, 5, 5));
    const QPoint handle[] = {{cx + 2, cy + 1}, {cx + 3, cy + 3}, {cx, cy + 2}};
    p.drawPolyline(handle, 3);
}

void KWZoomingScrollBar::paintEvent(QPaintEvent*)
{
    // Lays out here too when paint comes before resizeEvent has seen the size.
    if (width() != cachedWidth || height() != cachedHeight) {
        cachedWidth = width();
        cachedHeight = height();
        UpdateLayout();
        UpdateThumb(false);
    }
    QPainter p(this);
    // Buttons look pressed only while the pointer is on the part pressed. The spacer stays sunken
    // for its whole drag.
    const bool held = active && inside;
    DrawArrow(p, 0, layout.trackStart, true, held && pressedPart == zpLeftArrow);
    DrawThumb(p);
    DrawArrow(p, layout.trackEnd, layout.zoomInStart, false, held && pressedPart == zpRightArrow);
    const bool zoomInDown = held && pressedPart == zpZoomIn;
    DrawButton(p, layout.zoomInStart, layout.spacerStart, zoomInDown);
    DrawZoomIn(p, zoomInDown);
    DrawButton(p, layout.spacerStart, layout.zoomOutStart, active && pressedPart == zpSpacer);
    const bool zoomOutDown = held && pressedPart == zpZoomOut;
    DrawButton(p, layout.zoomOutStart, layout.width, zoomOutDown);
    DrawZoomOut(p, zoomOutDown);
}
