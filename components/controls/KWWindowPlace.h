#pragma once

#include <QObject>
#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

// Where a top-level window is on the screen, in the one kind of position the program reads, keeps
// and gives back: the rectangle of the window's client area, below any window manager's frame, in
// screen pixels. Qt reads and sets a window's frame position too (QWidget::pos, move); one read in
// one kind and given back in the other moves the window by its frame each time it comes back, and
// a window placed once by its frame position stays frame-placed for the X server when it is shown
// again. So every window whose place is kept (dialogs made once and opened many times, the notes
// window, floating toolbars, the main window's placement) is read and placed through these only.
// UI thread.

// The window's client area on the screen.
QRect KWWindowPlace(const QWidget& window);

// Puts the window's client area at `place`, shown or not: a window manager keeps the client there
// and puts its frame around it (static gravity).
void KWSetWindowPlace(QWidget& window, const QRect& place);

// The available area of the screen the window is on (the primary screen before it has one, or the
// screen under its parent window); an empty rectangle when there is no screen.
QRect KWScreenArea(const QWidget& window);

// The frame a window manager puts around the window's client area: as measured once the window
// was on the screen, else that of `like`, a window on the screen with the same decorations (the
// main window); none without a window manager.
QMargins KWFrameMargins(const QWidget& window, const QWidget& like);

// The window's current size put in the middle of `area`.
QRect KWCentredPlace(const QWidget& window, const QRect& area);

// Shows a window that is made once and hidden and shown again (a dialog opened many times) where it
// was when it last went, whether the user moved it there or not. Its first show puts it where
// `firstPlace` says (its designed place: the middle of the screen, or over the window it belongs
// to when `firstPlace` is empty). Owned by the window; UI thread.
class KWPlaceKeeper : public QObject {
public:
    using FirstPlace = std::function<QRect(const QWidget& window)>;

    explicit KWPlaceKeeper(QWidget* window, FirstPlace firstPlace = {});

    // Where the window shows next: its kept place, or its first place before it was ever shown.
    QRect NextPlace() const;

    // The middle of the screen, for dialogs the screen centres.
    static QRect ScreenCentre(const QWidget& window);
    // The middle of the window the dialog belongs to (its parent's window), else of the screen.
    static QRect OverParent(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    FirstPlace firstPlace;
    std::optional<QPoint> kept;  // top-left of the client area when the window last went
};
