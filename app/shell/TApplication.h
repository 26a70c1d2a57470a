#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is shown in a message box
// with its text, and the program goes on. UI thread.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's message (the default exception display).
    static void ShowException(const char* text);
};
