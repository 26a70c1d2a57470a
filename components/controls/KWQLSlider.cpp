/*
 * Paints a linear slider, vertical or horizontal, and turns drags into a position of 0 to 1 from
 * which the value is mapped through a linear, logarithmic or octave scale. Free functions convert
 * the position into pixels along the track; a horizontal slider is drawn with x and y swapped, so
 * one vertical layout serves both. The thumb is repainted only when its pixel offset or pressed
 * look changes, tracked in m_shownOffset, which -1 forces stale.
 */
#include "KWQLSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// The 9-pixel thumb plus a pixel at each end: a 105-pixel track gives 94.
int KWSliderTravel(int trackLength) { return trackLength - 11; }

int KWSliderStripOffset(KWQLSliderOrientation o, int trackLength, double position)
{
    // Horizontal offsets run against the position, so the maximum puts the thumb at the top of a
    // vertical slider and the right of a horizontal one.
    const double along = o == soVertical ? position : 1.0 - position;
    return static_cast<int>(KWSliderTravel(trackLength) * along + 1.0);
}

int KWSliderThumbTop(KWQLSliderOrientation o, int trackLength, double position)
{
    // On a 105-pixel vertical track, position 1 gives offset 95 and top 1, position 0 gives offset
    // 1 and top 95, so the thumb spans 95..103.
    return trackLength - 9 - KWSliderStripOffset(o, trackLength, position);
}

int KWSliderTickPlace(KWQLSliderOrientation o, int trackLength, int k)
{
    // k counts pixels of travel upwards from the bottom when vertical and rightwards when
    // horizontal; k 0 on a 105-pixel track gives 98 or 5.
    return o == soVertical ? static_cast<int>(trackLength - 6.5 - k) : static_cast<int>(k + 5.5);
}

KWQLSlider::KWQLSlider(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(20, 105);
}

QSize KWQLSlider::sizeHint() const { return m_orientation == soVertical ? QSize(20, 105) : QSize(105, 20); }

KWValueScale KWQLSlider::MappingScale() const
{
    switch (m_scale) {
    case scLogarithmic: return KWValueScale::Logarithmic;
    case scOctave: return KWValueScale::Octave;
    case scLinear: break;
    }
    return KWValueScale::Linear;
}

int KWQLSlider::TrackLength() const { return m_orientation == soVertical ? height() : width(); }

double KWQLSlider::GetValue() const { return KWPositionToValue(m_position, m_min, m_max, MappingScale()); }

void KWQLSlider::SetValue(double v)
{
    m_position = KWValueToPosition(v, m_min, m_max, MappingScale());
    // No OnChange fires here; while loading the thumb is not re-placed, though the next paint
    // shows the new position.
    if (!m_loading) PlaceThumb(false);
}

void KWQLSlider::PlaceThumb(bool pressed)
{
    const int offset = KWSliderStripOffset(m_orientation, TrackLength(), m_position);
    // Sub-pixel moves with the same look skip the repaint.
    if (offset == m_shownOffset && pressed == m_pressed) return;
    m_shownOffset = offset;
    m_pressed = pressed;
    update();
}

void KWQLSlider::SetMin(double v)
{
    if (v == m_min) return;
    // The value is read under the old range so it keeps its place in the new one.
    const double value = GetValue();
    m_min = v;
    SetValue(value);
    if (m_tickStyle != tsNone) update();
}

void KWQLSlider::SetMax(double v)
{
    if (v == m_max) return;
    const double value = GetValue();
    m_max = v;
    SetValue(value);
    if (m_tickStyle != tsNone) update();
}

void KWQLSlider::SetFrequency(double v)
{
    if (v == m_frequency) return;
    m_frequency = v;
    if (m_tickStyle == tsAuto) update();
}

void KWQLSlider::SetTickStyle(TTickStyle s)
{
    if (s == m_tickStyle) return;
    m_tickStyle = s;
    update();
}

void KWQLSlider::SetEndTicks(bool b)
{
    if (b == m_endTicks) return;
    m_endTicks = b;
    update();
}

void KWQLSlider::SetOrientation(KWQLSliderOrientation o)
{
    if (o == m_orientation) return;
    m_orientation = o;
    // Forces the next placement to repaint, since the offset now runs along the other axis.
    m_shownOffset = -1;
    update();
}

void KWQLSlider::SetScale(KWQLSliderScale s)
{
    if (s == m_scale) return;
    m_scale = s;
    update();  // ticks follow the scale; the thumb stays
}

void KWQLSlider::AddTick(double v) { m_ticks.insert(m_ticks.begin(), v); }

void KWQLSlider::ClearTicks() { m_ticks.clear(); }

void KWQLSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const bool vertical = m_orientation == soVertical;
    const int along = TrackLength();
    const int across = vertical ? width() : height();
    // This transform maps (x, y) to (y, x), so the vertical drawing below comes out horizontal.
    if (!vertical) p.setTransform(QTransform(0, 1, 1, 0, 0, 0));  // x and y swapped
    const int m = KWSliderTickMargin(m_tickStyle);
    std::vector<KWSliderThumbView> thumbs;
    // No thumb when the track is too short to give any travel.
    if (KWSliderTravel(along) > 0) {
        KWSliderThumbView v;
        v.top = KWSliderThumbTop(m_orientation, along, m_position);
        v.length = 9;
        v.pressed = m_pressed;
        v.windowFirst = 1;
        v.windowLast = along - 2;
        thumbs.push_back(v);
    }
    // Records the offset painted so PlaceThumb compares against it.
    m_shownOffset = KWSliderStripOffset(m_orientation, along, m_position);
    KWPaintSliderChannel(p, pal, across, along, m, thumbs);
    for (const auto& tick : KWSliderTicks(m_tickStyle, m_endTicks, KWSliderTravel(along), m_min, m_max,
                                          MappingScale(), m_frequency, m_ticks))
        KWPaintSliderTick(p, pal, across, KWSliderTickPlace(m_orientation, along, tick.k), tick.end);
}

void KWQLSlider::mousePressEvent(QMouseEvent* event)
{
    KWRaiseMouse(OnMouseDown, this, event);
    // Any button raises OnMouseDown, but only the left one drags.
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    m_lastPoint = event->position();
    m_shownOffset = -1;
    PlaceThumb(true);
}

void KWQLSlider::mouseMoveEvent(QMouseEvent* event)
{
    KWRaiseMouse(OnMouseMove, this, event);
    if (!m_dragging) return;
    const int travel = KWSliderTravel(TrackLength());
    if (travel > 0) {
        // One travel's length of pixels covers the whole range, ten times as many with Ctrl: with
        // travel 94, dragging 47 pixels up a vertical slider adds 0.5.
        const double step = ((event->modifiers() & Qt::ControlModifier) ? 0.1 : 1.0) / travel;
        // Up on a vertical slider and right on a horizontal one raise the position.
        const double pixels = m_orientation == soVertical ? m_lastPoint.y() - event->position().y()
                                                          : event->position().x() - m_lastPoint.x();
        m_position = std::clamp(m_position + step * pixels, 0.0, 1.0);
    }
    // Fires on every drag move, even when the position is clamped and unchanged.
    if (OnChange) OnChange(this, GetValue());
    m_lastPoint = event->position();
    PlaceThumb(true);
}

void KWQLSlider::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    const bool click = event->button() == Qt::LeftButton && m_dragging && rect().contains(pt);
    KWRaiseMouse(OnMouseUp, this, event);
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        // Forces a repaint in the unpressed look.
        m_shownOffset = -1;
        PlaceThumb(false);
    }
    if (click && OnClick) OnClick(this);
}

void KWQLSlider::contextMenuEvent(QContextMenuEvent* event)
{
    KWShowPopupMenu(PopupMenu, event);
}
