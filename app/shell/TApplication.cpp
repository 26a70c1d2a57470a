/*
 * Runs every event dispatch inside a try block, so an exception thrown by a handler is shown
 * through ShowException and the event loop keeps going.
 */
#include "TApplication.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("An unexpected error occurred.");
    }
    // Reached only after an exception, so the event is reported as not handled.
    return false;
}

void TApplication::ShowException(const char* text)
{
    QMessageBox::critical(activeWindow(), "Tessivox", QString::fromLocal8Bit(text));
}
