/*
 * Gives the paint box a picture buffer that each paint copies as is, and passes mouse events to
 * whichever callbacks are set. A separate helper styles a frame as a sunken panel filled with one
 * colour.
 */
#include "TPaintBox.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

void TPaintBox::MakeBitmap(const QColor& colour)
{
    // The picture takes the box's size at the time of the call. A later resize keeps the old size
    // until this is called again.
    bitmap = QImage(size(), QImage::Format_RGB32);
    bitmap.fill(colour);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, bitmap);
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown) OnMouseDown(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) OnMouseMove(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp) OnMouseUp(event);
}

void TPaintBox::leaveEvent(QEvent*)
{
    if (OnMouseLeave) OnMouseLeave();
}

void MakeLoweredPanel(QFrame* panel, const QColor& colour)
{
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
}
