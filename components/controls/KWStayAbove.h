#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps one top-level window above another: raises it again whenever the other is shown,
// activated, moved, resized or changes its state. Without a window manager the X server stacks a
// newly mapped window on top of all others, and a window manager that maximises or activates a
// window may raise it over windows that belong above it. Owned by the window it keeps above; UI
// thread.
class KWStayAbove : public QObject {
public:
    KWStayAbove(QWidget* above, QWidget* below);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Raise();

    QPointer<QWidget> above;
};
