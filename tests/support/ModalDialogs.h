#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the first visible top-level widget of type T once it is open (a modal dialog
// started right after this call), polling from the event loop that the dialog runs.
template <class T>
void WhenOpen(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(found);
                return;
            }
        }
        if (++*tries > 4000) {  // never hang a test run: give up after about twenty seconds
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
