#include "TPaintBox.h"

#include <QMouseEvent>
#include <QPainter>

void TPaintBox::MakeBitmap(const QColor& colour)
{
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
