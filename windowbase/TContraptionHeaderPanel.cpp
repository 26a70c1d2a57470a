/*
 * Forwards presses, and moves made with a button held, to the window's routines in panel
 * coordinates, and accepts each event.
 */
#include "TContraptionHeaderPanel.h"

#include <QMouseEvent>

void TContraptionHeaderPanel::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown) OnMouseDown(event->position().toPoint());
    event->accept();
}

void TContraptionHeaderPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton && OnMouseMove) OnMouseMove(event->position().toPoint());
    event->accept();
}
