#pragma once

#include <QWidget>

#include <functional>

// A strip of a contraption window's header that drags the window: the header panel itself and the
// panel of header buttons. Presses and moves on it, and on the name label (which passes its mouse
// events on), reach the window through the two routines, in the panel's own coordinates.
class TContraptionHeaderPanel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    std::function<void(QPoint)> OnMouseDown;
    std::function<void(QPoint)> OnMouseMove;  // only while a button is held since a press here

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
