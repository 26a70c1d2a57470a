#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the keyboard with the program when one of its windows that had it goes away. A window
// manager gives the focus back to the window below a closed dialog; without one, the X server
// leaves it on the root window, where no window of the program receives keys until the next click,
// so every shortcut would silently do nothing. When a window that had the focus hides, or one that
// was just handed it and hides before it arrived (a dialog that closes right after a message it
// opened), the modal dialog that is up takes the focus, or else the window the hidden one belonged
// to; and again once the events of the moment are handled, if no window of the program is active
// by then. Installed on the application object. UI thread.
class PXFocusKeeper : public QObject {
public:
    explicit PXFocusKeeper(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GiveFocusBack();
    // The window to take the focus: the visible modal dialog other than `hidden`, or else the owner.
    QWidget* NextFocus(const QWidget* hidden) const;
    // Asks `next` (if any) to take the focus.
    void HandTo(QWidget* next);

    QPointer<QWidget> owner;     // the window the last hidden active window belonged to
    QPointer<QWidget> handedTo;  // asked to take the focus; no window became active since
    bool pending = false;        // a look at the focus is queued
};
