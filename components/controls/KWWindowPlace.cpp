/*
 * Reads and places windows by QWidget::geometry, the client rectangle, and derives screen areas,
 * frame margins and centred rectangles from it. KWPlaceKeeper filters one window's own show and
 * hide events. A hide stores the client's top-left corner, and every later show puts the window
 * back there at its current size. Before any hide, a show uses firstPlace or else OverParent.
 */
#include "KWWindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect KWWindowPlace(const QWidget& window) { return window.geometry(); }

void KWSetWindowPlace(QWidget& window, const QRect& place) { window.setGeometry(place); }

QRect KWScreenArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    // While hidden, a window with a parent takes the screen of the parent's top-level window.
    if (const QWidget* parent = window.parentWidget(); parent && !window.isVisible()) screen = parent->window()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {

QMargins FrameOf(const QWidget& window)
{
    // Before the window is on screen, frame and client coincide and every margin is 0.
    // KWFrameMargins then uses those of `like`.
    const QRect client = window.geometry(), frame = window.frameGeometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

}  // namespace

QMargins KWFrameMargins(const QWidget& window, const QWidget& like)
{
    const QMargins own = FrameOf(window);
    return own.isNull() ? FrameOf(like) : own;
}

QRect KWCentredPlace(const QWidget& window, const QRect& area)
{
    QRect place(QPoint(), window.size());
    place.moveCenter(area.center());
    return place;
}

KWPlaceKeeper::KWPlaceKeeper(QWidget* window_, FirstPlace firstPlace_)
    : QObject(window_), window(window_), firstPlace(std::move(firstPlace_))
{
    // Qt would centre a dialog over its parent by the dialog's frame position at each show.
    window->setAttribute(Qt::WA_Moved);
    // The filter is a child of the window, so it is deleted with it.
    window->installEventFilter(this);
}

QRect KWPlaceKeeper::ScreenCentre(const QWidget& window) { return KWCentredPlace(window, KWScreenArea(window)); }

QRect KWPlaceKeeper::OverParent(const QWidget& window)
{
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!parent || !parent->isVisible()) return ScreenCentre(window);
    return KWCentredPlace(window, KWWindowPlace(*parent));
}

QRect KWPlaceKeeper::NextPlace() const
{
    if (kept) return QRect(*kept, window->size());
    return firstPlace ? firstPlace(*window) : OverParent(*window);
}

bool KWPlaceKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous shows and hides (minimising) leave the window where it is.
    if (watched == window && !event->spontaneous()) {
        // The show event comes before the window is mapped: it maps at its place.
        if (event->type() == QEvent::Show)
            KWSetWindowPlace(*window, NextPlace());
        else if (event->type() == QEvent::Hide)
            kept = KWWindowPlace(*window).topLeft();
    }
    // Events are only watched, never filtered out.
    return QObject::eventFilter(watched, event);
}
