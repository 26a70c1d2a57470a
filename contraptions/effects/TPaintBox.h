#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QFrame;
class QMouseEvent;

// A box that shows a picture its window draws into `bitmap` (copied at 0, 0) and hands its mouse
// presses, moves and releases to the window.
class TPaintBox : public QWidget {
public:
    using QWidget::QWidget;

    QImage bitmap;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void()> OnMouseLeave;

    // A bitmap of the box's size, filled with `colour`.
    void MakeBitmap(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// `panel` as a lowered box filled with `colour`, 2 pixels deep; its content goes inside that edge.
void MakeLoweredPanel(QFrame* panel, const QColor& colour);
