#pragma once

#include <QWidget>

#include "KWControlEvents.h"

// A small caption button drawn flat until the mouse is over it: then it shows a thin raised edge, and a
// thin sunken edge while pressed. SetDown holds it sunken from code (while a menu it opened is showing).
class KWFlatButton : public QWidget {
    Q_OBJECT

public:
    enum ButtonState { Normal = 0, Hot = 1, Pressed = 2, PressedOutside = 3 };

    explicit KWFlatButton(QWidget* parent = nullptr);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool GetDown() const { return m_down; }
    void SetDown(bool b);
    ButtonState State() const { return m_state; }
    // The button's own test: the left and top pixel rows are outside, one pixel beyond the right and
    // bottom edges inside.
    bool Inside(QPoint pt) const;
    // The rectangle the caption is centred in.
    QRect CaptionRect() const;

    KWControlNotify OnClick;
    KWControlNotify OnDblClick;
    KWControlMouse OnMouseDown;
    KWControlMouse OnMouseMove;
    KWControlMouse OnMouseUp;

    QSize sizeHint() const override { return {15, 13}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void TrackMouse(QPoint pt);

    ButtonState m_state = Normal;
    bool m_down = false;
    QString m_caption;
    QPoint m_mousePos{-1, -1};  // last point the mouse was seen at; outside when it left
};
