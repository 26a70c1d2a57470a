/*
 * Implements a two-thumb range slider: free functions work out the travel, which thumb a press
 * grabs, how Shift and Alt pair the thumbs' motion and the clamped positions after a step, and the
 * widget strings them together. A press records the point and the grabbed thumb. Each move turns
 * the pixel delta since the last point into a fraction of the travel, runs it through
 * KWRangeMotionFor and KWRangeStep and fires OnChange. A release ends the drag. Values are stored
 * as positions 0 .. 1 and mapped through Min, Max and the scale on every read, and painting hands
 * both thumbs and their windows to the shared channel code.
 */
#include "KWRangeSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// A 100-pixel track gives a travel of 84; a track of 16 pixels or less gives no travel, and paint
// then draws no thumbs or ticks.
int KWRangeTravel(int trackLength) { return trackLength - 16; }

// The upper zone runs 7 to 15 pixels past the upper offset and the lower zone 0 to 8 past the
// lower one, ends included, and overlap goes to the upper thumb. Example: travel 84 with positions
// 0.25 and 0.5 gives zones 21 .. 29 and 49 .. 57, so c = 40 grabs Neither.
KWRangeGrab KWRangeGrabAt(double c, int travel, double lowerPosition, double upperPosition)
{
    const double upper = travel * upperPosition;
    const double lower = travel * lowerPosition;
    if (upper + 7 <= c && c <= upper + 15) return KWRangeGrab::Upper;
    if (lower <= c && c <= lower + 8) return KWRangeGrab::Lower;
    return KWRangeGrab::Neither;
}

// Shift with Alt always mirrors, with a grabbed lower thumb following the mouse and otherwise the
// upper. With one modifier on a grabbed thumb, Shift moves both and Alt only the other; with
// nothing grabbed, Shift moves the upper, Alt the lower, and no modifier both.
KWRangeMotion KWRangeMotionFor(KWRangeGrab grab, bool shift, bool alt)
{
    // {lower, upper}; a mirrored pair moves the first-named thumb with the mouse.
    const KWRangeMotion upperOnly{0, 1}, lowerOnly{1, 0}, both{1, 1};
    const KWRangeMotion upperLowerMirrored{-1, 1}, lowerUpperMirrored{1, -1};
    if (shift && alt) return grab == KWRangeGrab::Lower ? lowerUpperMirrored : upperLowerMirrored;
    switch (grab) {
    case KWRangeGrab::Upper: return shift ? both : alt ? lowerOnly : upperOnly;
    case KWRangeGrab::Lower: return shift ? both : alt ? upperOnly : lowerOnly;
    case KWRangeGrab::Neither: break;
    }
    return shift ? upperOnly : alt ? lowerOnly : both;
}

// The order is: clamp at the Min end, clamp at the Max end, resolve a crossing, clamp into 0 .. 1.
// Example: positions 0.3 and 0.6, motion {-1, 1}, d 0.5 give d0 -0.5 and d1 0.5; the Min clamp
// makes d0 -0.3 and, as d1 is positive, d1 0.3, ending at 0 and 0.9.
KWRangePositions KWRangeStep(KWRangePositions p, KWRangeMotion motion, double d)
{
    double d0 = motion.lower * d;
    double d1 = motion.upper * d;
    const double p0 = p.lower;
    const double p1 = p.upper;
    if (p0 + d0 < 0.0) {
        d0 = -p0;
        // A moving upper thumb takes the clipped step's magnitude: the same sign keeps the width,
        // the opposite sign keeps the mirror.
        if (motion.upper != 0) d1 = d1 < 0.0 ? d0 : -d0;
    }
    if (p1 + d1 > 1.0) {
        d1 = 1.0 - p1;
        if (motion.lower != 0) d0 = d0 > 0.0 ? d1 : -d1;
    }
    // A stationary thumb stops the moving one at itself; if both move they meet halfway, so 0.4
    // and 0.5 moving toward each other both end at 0.45.
    if (p1 + d1 < p0 + d0) {
        if (motion.lower == 0) {
            d1 = p0 - p1;
        } else if (motion.upper == 0) {
            d0 = p1 - p0;
        } else {
            d0 = (p1 - p0) / 2.0;
            d1 = -(p1 - p0) / 2.0;
        }
    }
    return {std::max(p0 + d0, 0.0), std::min(p1 + d1, 1.0)};
}

KWRangeSlider::KWRangeSlider(QWidget* parent) : QWidget(parent)
{
    // Opaque painting holds because paintEvent fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Click focus lets a press bring the Shift and Alt key events that update the pressed looks
    // mid-drag.
    setFocusPolicy(Qt::ClickFocus);
    resize(40, 100);
}

QSize KWRangeSlider::sizeHint() const { return m_orientation == rsVertical ? QSize(40, 100) : QSize(100, 40); }

KWValueScale KWRangeSlider::MappingScale() const
{
    switch (m_scale) {
    case rscLogarithmic: return KWValueScale::Logarithmic;
    case rscOctave: return KWValueScale::Octave;
    case rscLinear: break;
    }
    return KWValueScale::Linear;
}

int KWRangeSlider::TrackLength() const { return m_orientation == rsVertical ? height() : width(); }

double KWRangeSlider::GetValue0() const { return KWPositionToValue(m_lower, m_min, m_max, MappingScale()); }

double KWRangeSlider::GetValue1() const { return KWPositionToValue(m_upper, m_min, m_max, MappingScale()); }

// Compared as positions, so a value mapping to the current position causes no repaint; while
// loading only the position is stored.
void KWRangeSlider::SetValue0(double v)
{
    const double p = KWValueToPosition(v, m_min, m_max, MappingScale());
    if (p == m_lower) return;
    m_lower = p;
    if (!m_loading) update();
}

void KWRangeSlider::SetValue1(double v)
{
    const double p = KWValueToPosition(v, m_min, m_max, MappingScale());
    if (p == m_upper) return;
    m_upper = p;
    if (!m_loading) update();
}

// The values are read under the old range and written back under the new one, so values stay and
// positions move; the repaint is unconditional, even while loading, because the ticks depend on
// the range.
void KWRangeSlider::SetMin(double v)
{
    if (v == m_min) return;
    const double v0 = GetValue0();
    const double v1 = GetValue1();
    m_min = v;
    SetValue0(v0);
    SetValue1(v1);
    update();
}

void KWRangeSlider::SetMax(double v)
{
    if (v == m_max) return;
    const double v0 = GetValue0();
    const double v1 = GetValue1();
    m_max = v;
    SetValue0(v0);
    SetValue1(v1);
    update();
}

void KWRangeSlider::SetFrequency(double v)
{
    if (v == m_frequency) return;
    m_frequency = v;
    if (m_tickStyle == tsAuto) update();
}

void KWRangeSlider::SetTickStyle(TTickStyle s)
{
    if (s == m_tickStyle) return;
    m_tickStyle = s;
    update();
}

void KWRangeSlider::SetEndTicks(bool b)
{
    if (b == m_endTicks) return;
    m_endTicks = b;
    update();
}

void KWRangeSlider::SetOrientation(KWRangeSliderOrientation o)
{
    if (o == m_orientation) return;
    m_orientation = o;
    update();
}

// Unlike SetMin and SetMax, the positions stay and the values read back follow the new scale.
void KWRangeSlider::SetScale(KWRangeSliderScale s)
{
    if (s == m_scale) return;
    m_scale = s;
    update();
}

void KWRangeSlider::AddTick(double v) { m_ticks.insert(m_ticks.begin(), v); }

void KWRangeSlider::ClearTicks() { m_ticks.clear(); }

void KWRangeSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const bool vertical = m_orientation == rsVertical;
    const int along = TrackLength();
    const int across = vertical ? width() : height();
    // After the swap x runs along the track, so vertical-form row 0 shows at the left, the Min
    // end.
    if (!vertical) p.setTransform(QTransform(0, 1, 1, 0, 0, 0));  // x and y swapped
    const int m = KWSliderTickMargin(m_tickStyle);
    const int t = KWRangeTravel(along);
    std::vector<KWSliderThumbView> thumbs;
    // Thumbs are 7 rows long and offsets are truncated. Example: along 100, travel 84, positions
    // 0.25 and 0.5: vertically the upper thumb fills rows 43 .. 49 seen through rows 1 .. 49, the
    // lower one rows 71 .. 77 seen through rows 50 .. 98.
    if (t > 0) {
        const int t1 = static_cast<int>(t * m_upper);
        const int t0 = static_cast<int>(t * m_lower);
        KWSliderThumbView upper, lower;
        upper.length = lower.length = 7;
        upper.pressed = m_upperPressed;
        lower.pressed = m_lowerPressed;
        if (vertical) {
            // The upper window runs from the top end down to just above the upper thumb's lower
            // neighbour; the lower window holds the rest, so the thumbs never cover each other.
            upper.top = along - 15 - t1;
            upper.windowFirst = 1;
            upper.windowLast = along - 9 - t1;
            lower.top = along - 8 - t0;
            lower.windowFirst = along - 8 - t1;
            lower.windowLast = along - 2;
        } else {
            // Horizontally the lower window ends at row 7 + t1, just before the upper thumb's
            // first row.
            upper.top = 8 + t1;
            upper.windowFirst = 8 + t1;
            upper.windowLast = along - 2;
            lower.top = 1 + t0;
            lower.windowFirst = 1;
            lower.windowLast = 7 + t1;
        }
        thumbs = {upper, lower};
    }
    KWPaintSliderChannel(p, pal, across, along, m, thumbs);
    for (const auto& tick :
         KWSliderTicks(m_tickStyle, m_endTicks, t, m_min, m_max, MappingScale(), m_frequency, m_ticks)) {
        // Offset k = 0 lands on row along - 9 vertically and row 7 horizontally, and k grows
        // toward the Max end in both.
        const int place = vertical ? along - 9 - tick.k : tick.k + 7;
        KWPaintSliderTick(p, pal, across, place, tick.end);
    }
}

// Repaints only when a pressed look actually changes.
void KWRangeSlider::SetPressed(bool lower, bool upper)
{
    if (lower == m_lowerPressed && upper == m_upperPressed) return;
    m_lowerPressed = lower;
    m_upperPressed = upper;
    update();
}

// The pressed looks follow the thumbs the grab and modifiers would move.
void KWRangeSlider::ShowMovingThumbs(Qt::KeyboardModifiers modifiers)
{
    const KWRangeMotion motion =
        KWRangeMotionFor(m_grabbed, modifiers & Qt::ShiftModifier, modifiers & Qt::AltModifier);
    SetPressed(motion.lower != 0, motion.upper != 0);
}

void KWRangeSlider::mousePressEvent(QMouseEvent* event)
{
    // OnMouseDown fires for every button; only the left one starts a drag.
    KWRaiseMouse(OnMouseDown, this, event);
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    m_lastPoint = event->position();
    // c is measured from the Min end, the bottom of a vertical control.
    const double c = m_orientation == rsVertical ? height() - event->position().y() : event->position().x();
    m_grabbed = KWRangeGrabAt(c, KWRangeTravel(TrackLength()), m_lower, m_upper);
    ShowMovingThumbs(event->modifiers());
    setFocus(Qt::MouseFocusReason);
}

void KWRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    KWRaiseMouse(OnMouseMove, this, event);
    if (!m_dragging) return;
    const int t = KWRangeTravel(TrackLength());
    double d = 0.0;
    if (t > 0) {
        // Pixels count positive toward the Max end, upward or rightward. Example: travel 84, 42
        // pixels give d 0.5, or 0.05 with Ctrl.
        const double pixels = m_orientation == rsVertical ? m_lastPoint.y() - event->position().y()
                                                          : event->position().x() - m_lastPoint.x();
        d = ((event->modifiers() & Qt::ControlModifier) ? 0.1 : 1.0) / t * pixels;
    }
    // Recomputed on each move, so changing Shift or Alt mid-drag changes which thumbs follow from
    // that step on.
    const KWRangeMotion motion = KWRangeMotionFor(m_grabbed, event->modifiers() & Qt::ShiftModifier,
                                                  event->modifiers() & Qt::AltModifier);
    const KWRangePositions next = KWRangeStep({m_lower, m_upper}, motion, d);
    if (next.lower != m_lower || next.upper != m_upper) update();
    m_lower = next.lower;
    m_upper = next.upper;
    // Fires on every move of a drag, even when the positions did not change, as with no travel.
    if (OnChange) OnChange(this, GetValue0(), GetValue1());
    // Each step uses only the motion since the previous event, which keeps the drag relative.
    m_lastPoint = event->position();
    SetPressed(motion.lower != 0, motion.upper != 0);
}

void KWRangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // The click is judged before the drag state is cleared and needs the release inside the
    // widget.
    const bool click = event->button() == Qt::LeftButton && m_dragging && rect().contains(pt);
    KWRaiseMouse(OnMouseUp, this, event);
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        SetPressed(false, false);
    }
    if (click && OnClick) OnClick(this);
}

namespace {

// The modifier state once a key event has taken effect (some platforms report the state before it).
Qt::KeyboardModifiers ModifiersAfter(const QKeyEvent* event, bool pressed)
{
    Qt::KeyboardModifiers m = event->modifiers();
    if (event->key() == Qt::Key_Shift) m.setFlag(Qt::ShiftModifier, pressed);
    if (event->key() == Qt::Key_Alt) m.setFlag(Qt::AltModifier, pressed);
    return m;
}

}  // namespace

void KWRangeSlider::keyPressEvent(QKeyEvent* event)
{
    // Shift and Alt changes mid-drag update the pressed looks at once, without waiting for a move.
    if (m_dragging) ShowMovingThumbs(ModifiersAfter(event, true));
    QWidget::keyPressEvent(event);
}

void KWRangeSlider::keyReleaseEvent(QKeyEvent* event)
{
    if (m_dragging) ShowMovingThumbs(ModifiersAfter(event, false));
    QWidget::keyReleaseEvent(event);
}

void KWRangeSlider::contextMenuEvent(QContextMenuEvent* event)
{
    KWShowPopupMenu(PopupMenu, event);
}
