/*
 * Implements the flat button as a small state machine over ButtonState. Mouse moves and leaving
 * switch between Normal and Hot. A left press gives Pressed, dragging out and back switches
 * between Pressed and PressedOutside, and a release inside is a click. m_down overrides the drawn
 * state with the sunken look. m_mousePos keeps the last point so SetDown can re-check hovering.
 */
#include "KWFlatButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "KWGlyphs.h"
#include "KWBevel.h"

KWFlatButton::KWFlatButton(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // to see the mouse arrive and leave while no button is held
    resize(15, 13);
}

bool KWFlatButton::Inside(QPoint pt) const
{
    return pt.x() > 0 && pt.x() <= width() && pt.y() > 0 && pt.y() <= height();
}

QRect KWFlatButton::CaptionRect() const
{
    QRect r = rect().adjusted(2, 2, -2, -2);
    // A caption beginning with 'r' sits one pixel lower.
    if (m_caption.startsWith(QLatin1Char('r'))) r.setTop(r.top() + 1);
    // When sunken, the caption shifts one pixel right and down.
    if (m_state == Pressed || m_down) r.translate(1, 1);
    return r;
}

void KWFlatButton::SetCaption(const QString& caption)
{
    if (caption == m_caption) return;
    m_caption = caption;
    update();
}

void KWFlatButton::SetDown(bool b)
{
    if (b == m_down) return;
    m_down = b;
    // Resets to Normal, then re-tracks the last point, so the button comes back Hot if the mouse
    // is still over it.
    m_state = Normal;
    TrackMouse(m_mousePos);
    update();
}

void KWFlatButton::TrackMouse(QPoint pt)
{
    const bool inside = Inside(pt);
    ButtonState next = m_state;
    // Moves only switch Normal and Hot, or Pressed and PressedOutside. Leaving a pressed state is
    // left to the release.
    switch (m_state) {
    case Normal: if (inside) next = Hot; break;
    case Hot: if (!inside) next = Normal; break;
    case Pressed: if (!inside) next = PressedOutside; break;
    case PressedOutside: if (inside) next = Pressed; break;
    }
    if (next == m_state) return;
    m_state = next;
    // While held down, the sunken look does not depend on the state, so no repaint is needed.
    if (!m_down) update();
}

void KWFlatButton::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    m_mousePos = pt;
    if (event->button() == Qt::LeftButton) {
        // Only a left press enters Pressed; other buttons only reach OnMouseDown.
        m_state = Pressed;
        update();
    }
    KWRaiseMouse(OnMouseDown, this, event);
}

void KWFlatButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click counts as a new press, so the release that follows can still give a click.
    mousePressEvent(event);
    if (OnDblClick) OnDblClick(this);
}

void KWFlatButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    m_mousePos = pt;
    TrackMouse(pt);
    KWRaiseMouse(OnMouseMove, this, event);
}

void KWFlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    m_mousePos = pt;
    bool click = false;
    // Only a left release after a left press can click, and only when it comes inside the button.
    if (event->button() == Qt::LeftButton && (m_state == Pressed || m_state == PressedOutside)) {
        click = Inside(pt);
        m_state = click ? Hot : Normal;
        update();
    }
    KWRaiseMouse(OnMouseUp, this, event);
    // OnClick comes after OnMouseUp.
    if (click && OnClick) OnClick(this);
}

void KWFlatButton::leaveEvent(QEvent* event)
{
    m_mousePos = QPoint(-1, -1);
    // (-1, -1) is outside, so a Hot button turns Normal.
    if (m_state == Hot) TrackMouse(m_mousePos);
    QWidget::leaveEvent(event);
}

void KWFlatButton::changeEvent(QEvent* event)
{
    // The caption's font and the colours come from these, so the button repaints.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void KWFlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    // Pressed or held down: Mid then Light, the sunken edge. Hot or PressedOutside: the colours
    // reversed. Normal has no edge.
    if (m_state == Pressed || m_down)
        KWDrawBevel(p, rect(), pal.color(QPalette::Mid), pal.color(QPalette::Light));
    else if (m_state != Normal)
        KWDrawBevel(p, rect(), pal.color(QPalette::Light), pal.color(QPalette::Mid));
    KWPaintCaption(p, CaptionRect(), m_caption, font(), pal.color(QPalette::ButtonText));
}
