/*
 * Paints a rotary knob and turns vertical drags into a pointer position of 0 to 1, from which the
 * value is mapped through the linear or logarithmic scale. Free functions give the geometry: the
 * square box, the angle for a position, points on an ellipse, the inner ring box and the pointer
 * bar's corners. Rings and ticks are drawn into a cached pixmap whose key lists what they depend
 * on; each paint blits it and draws the pointer on top. Range setters keep the value, so the
 * position moves instead.
 */
#include "KWQLKnob.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

QRect KWKnobSquareBox(int width, int height)
{
    // The square takes the shorter side and is centred along the longer: 50 by 35 gives x 7, y 0,
    // side 35.
    if (width > height) return {(width - height) / 2, 0, height, height};
    return {0, (height - width) / 2, width, width};
}

double KWKnobAngle(double p) { return std::numbers::pi * (0.25 + 1.5 * p); }

QPoint KWKnobEllipsePoint(const QRect& box, double a)
{
    // Angle 0 is the bottom of the ellipse; a = pi/2 gives the left middle, (left, top + height /
    // 2).
    return {static_cast<int>(box.left() + box.width() * (1.0 - std::sin(a)) / 2.0),
            static_cast<int>(box.top() + box.height() * (1.0 + std::cos(a)) / 2.0)};
}

QRect KWKnobInnerBox(const QRect& squareBox, bool ticks)
{
    QRect box = squareBox;
    if (ticks) {
        // The tick space, kTickLength + 3, matches the inset PaintRingsAndTicks uses, and the
        // further 2 matches its inner ring: a 35-pixel box with ticks gives 35 - 14 - 4 = 17.
        const int inset = 4 + 3;
        box = box.adjusted(inset, inset, -inset, -inset);
    }
    return box.adjusted(2, 2, -2, -2);
}

std::array<QPoint, 4> KWKnobPointer(const QRect& pointerBox, double a)
{
    const double left = pointerBox.left();
    const double top = pointerBox.top();
    const int w = pointerBox.width();
    const int h = pointerBox.height();
    // d and e keep the pointer a sixth of the box inside the rim on each axis.
    const int d = w / 6;
    const int e = h / 6;
    auto q = [&](double t, double dx, double dy) {
        const double x = left + d + (w - 2 * d) * (1.0 - std::sin(t)) / 2.0 + dx;
        const double y = top + e + (h - 2 * e) * (1.0 + std::cos(t)) / 2.0 + dy;
        return QPoint(static_cast<int>(x + 0.5), static_cast<int>(y + 0.5));
    };
    // sx and sy point from the rim towards the centre, so C and D are B and A moved inwards by a
    // third of the box less the margin; the 0.08-radian spread either side of a gives the bar its
    // width.
    const double sx = (w / 3.0 - d) * std::sin(a);
    const double sy = -(h / 3.0 - e) * std::cos(a);
    return {q(a + 0.08, 0, 0), q(a - 0.08, 0, 0), q(a - 0.08, sx, sy), q(a + 0.08, sx, sy)};
}

std::array<bool, 4> KWKnobPointerEdgeLit(double a)
{
    constexpr double pi = std::numbers::pi;
    // Opposite edges take opposite colours: B-C and D-A are exact complements, A-B and C-D too
    // except at pi/2 and 5pi/4, where both are Mid.
    return {a < pi / 2 || a > 5 * pi / 4,            // A-B
            a < 3 * pi / 4 || a > 7 * pi / 4,        // B-C
            pi / 2 < a && a < 5 * pi / 4,            // C-D
            3 * pi / 4 <= a && a <= 7 * pi / 4};     // D-A
}

KWQLKnob::KWQLKnob(QWidget* parent) : QWidget(parent)
{
    // The knob draws on whatever it stands on (a window, a group box's tinted frame).
    resize(35, 35);
}

KWValueScale KWQLKnob::MappingScale() const
{
    return m_scale == ksLogarithmic ? KWValueScale::Logarithmic : KWValueScale::Linear;
}

double KWQLKnob::GetValue() const { return KWPositionToValue(m_position, m_min, m_max, MappingScale()); }

void KWQLKnob::SetValue(double v)
{
    const double old = m_position;
    m_position = KWValueToPosition(v, m_min, m_max, MappingScale());
    // A value that maps to the current position neither repaints nor fires.
    if (m_position != old) update();
    if (OnChange && m_position != old && !m_loading) OnChange(this, v);
}

void KWQLKnob::SetMin(double v)
{
    if (v == m_min) return;
    // The value is read under the old range so SetValue can place it in the new one; update
    // redraws the ticks even when the position stays.
    const double value = GetValue();
    m_min = v;
    update();
    SetValue(value);
}

void KWQLKnob::SetMax(double v)
{
    if (v == m_max) return;
    const double value = GetValue();
    m_max = v;
    update();
    SetValue(value);
}

void KWQLKnob::SetFrequency(double v)
{
    if (v == m_frequency) return;
    m_frequency = v;
    // Only automatic ticks depend on the frequency.
    if (m_tickStyle == tsAuto) update();
}

void KWQLKnob::SetTickStyle(TTickStyle s)
{
    if (s == m_tickStyle) return;
    m_tickStyle = s;
    update();
}

void KWQLKnob::SetScale(KWQLKnobScale s)
{
    if (s == m_scale) return;
    m_scale = s;
    update();
}

// No repaint, but manual ticks are part of the background key, so the next paint redraws them.
void KWQLKnob::AddTick(double v) { m_ticks.insert(m_ticks.begin(), v); }

void KWQLKnob::ClearTicks() { m_ticks.clear(); }

const QPixmap& KWQLKnob::Background()
{
    const qreal dpr = devicePixelRatioF();
    // The key holds every input of the background: size, pixel ratio, tick style, range and
    // frequency at 17 significant digits so distinct doubles differ, and the palette; the scale is
    // absent because ticks are placed linearly.
    QString key = QStringLiteral("%1x%2@%3/%4/%5/%6/%7/%8")
                      .arg(width())
                      .arg(height())
                      .arg(dpr)
                      .arg(int(m_tickStyle))
                      .arg(m_min, 0, 'g', 17)
                      .arg(m_max, 0, 'g', 17)
                      .arg(m_frequency, 0, 'g', 17)
                      .arg(palette().cacheKey());
    if (m_tickStyle == tsManual)
        for (double t : m_ticks) key += QLatin1Char(',') + QString::number(t, 'g', 17);
    if (key != m_backgroundKey || m_background.isNull()) {
        // Allocated in device pixels, at least 1 by 1, and transparent so whatever the knob stands
        // on shows around the rings.
        m_background = QPixmap(QSize(std::max(1, width()), std::max(1, height())) * dpr);
        m_background.setDevicePixelRatio(dpr);
        m_background.fill(Qt::transparent);
        QPainter p(&m_background);
        PaintRingsAndTicks(p, KWKnobSquareBox(width(), height()));
        m_backgroundKey = key;
    }
    return m_background;
}

void KWQLKnob::PaintRingsAndTicks(QPainter& p, const QRect& squareBox) const
{
    const QPalette& pal = palette();
    QRect box = squareBox;
    if (m_tickStyle != tsNone) {
        p.setPen(QPen(pal.color(QPalette::ButtonText), 0));
        auto tick = [&](double v, int inset) {
            const double a = KWKnobAngle(KWLinearFraction(v, m_min, m_max));
            const QRect in = box.adjusted(inset, inset, -inset, -inset);
            p.drawLine(KWKnobEllipsePoint(box, a), KWKnobEllipsePoint(in, a));
        };
        // The end ticks are one pixel longer than the others.
        tick(m_min, kTickLength + 1);
        tick(m_max, kTickLength + 1);
        if (m_tickStyle == tsAuto)
            for (double v : KWAutoTickValues(m_min, m_max, m_frequency)) tick(v, kTickLength);
        else
            for (double v : m_ticks) tick(v, kTickLength);
        // The rings sit inside the tick space; this inset must equal the one in KWKnobInnerBox.
        box = box.adjusted(kTickLength + 3, kTickLength + 3, -(kTickLength + 3), -(kTickLength + 3));
    }
    // Arcs of the ellipse inscribed in a box, angles in degrees counterclockwise from three o'clock.
    auto arc = [&](const QRect& r, int start, int sweep, QPalette::ColorRole role) {
        if (r.width() < 2 || r.height() < 2) return;
        p.setPen(QPen(pal.color(role), 0));
        // Qt arc angles are in sixteenths of a degree; the box is shrunk by 1 so the arc stays
        // within r's pixels.
        p.drawArc(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1), start * 16, sweep * 16);
    };
    const QRect inner = box.adjusted(2, 2, -2, -2);
    // The outer ring is Mid on its upper-left half and Light on its lower-right, the inner ring
    // the reverse in Light, Mid and Shadow; 181-degree sweeps overlap the halves by a degree.
    arc(box, 45, 180, QPalette::Mid);
    arc(box, 225, 181, QPalette::Light);
    arc(inner.adjusted(1, 1, -1, -1), 45, 180, QPalette::Light);
    arc(inner.adjusted(0, 1, 0, -1), 225, 181, QPalette::Mid);
    arc(inner.adjusted(1, 0, -1, 0), 225, 181, QPalette::Mid);
    arc(inner, 225, 181, QPalette::Shadow);
}

void KWQLKnob::PaintPointer(QPainter& p) const
{
    // Nothing is drawn before the first paint sets the box, or when it has no area.
    if (m_pointerBox.width() <= 0 || m_pointerBox.height() <= 0) return;
    const double a = KWKnobAngle(m_position);
    const auto c = KWKnobPointer(m_pointerBox, a);
    const auto lit = KWKnobPointerEdgeLit(a);
    const QPalette& pal = palette();
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(QPalette::Shadow));
    p.drawPolygon(QPolygon({c[0], c[1], c[2], c[3]}));
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(pal.color(lit[i] ? QPalette::Light : QPalette::Mid), 0));
        p.drawLine(c[i], c[(i + 1) % 4]);
    }
}

void KWQLKnob::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, Background());
    // Recomputed on every paint from the current size.
    m_pointerBox = KWKnobInnerBox(KWKnobSquareBox(width(), height()), m_tickStyle != tsNone);
    PaintPointer(p);
}

void KWQLKnob::mousePressEvent(QMouseEvent* event)
{
    KWRaiseMouse(OnMouseDown, this, event);
    // The drag is relative: each move turns by the distance from the last recorded y.
    m_lastY = event->position().y();
    if (event->button() == Qt::LeftButton) m_dragging = true;
}

void KWQLKnob::mouseMoveEvent(QMouseEvent* event)
{
    KWRaiseMouse(OnMouseMove, this, event);
    if (!m_dragging) return;
    // Moving up lowers y, and the negative step raises the position by 0.01 per pixel: 25 pixels
    // up from 0.5 gives 0.75; with Ctrl 0.001.
    const double step = (event->modifiers() & Qt::ControlModifier) ? -0.001 : -0.01;
    m_position = std::clamp(m_position + step * (event->position().y() - m_lastY), 0.0, 1.0);
    // The position is set directly, bypassing SetValue, so OnChange fires on every drag move, even
    // when clamped at an end or while loading.
    if (OnChange) OnChange(this, GetValue());
    m_lastY = event->position().y();
    update();
}

void KWQLKnob::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // A click needs a left release inside the control that ends a drag started on it.
    const bool click = event->button() == Qt::LeftButton && m_dragging && rect().contains(pt);
    if (event->button() == Qt::LeftButton) m_dragging = false;
    KWRaiseMouse(OnMouseUp, this, event);
    if (click && OnClick) OnClick(this);
}

void KWQLKnob::contextMenuEvent(QContextMenuEvent* event)
{
    KWShowPopupMenu(PopupMenu, event);
}
