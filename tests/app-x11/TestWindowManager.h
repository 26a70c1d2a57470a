#pragma once

#include <QProcess>

#include <string>

// Tests that run with and without a window manager on their X display: openbox started for the
// test and ended after it.
enum class WindowManager { Absent, Openbox };

// "NoWindowManager" or "Openbox": a name for parameterised tests.
std::string WindowManagerName(WindowManager manager);

// Whether a window manager has announced itself on the display's root window.
bool WindowManagerRuns();

class TestWindowManager {
public:
    ~TestWindowManager() { Stop(); }

    // Starts openbox and waits until it manages the display. False, with `problem` set, when
    // openbox is not installed or does not come up.
    bool Start(std::string& problem);
    // Start for a test run with `wanted` on its display: nothing to do (true) when it is Absent.
    bool Start(WindowManager wanted, std::string& problem)
    {
        return wanted == WindowManager::Absent || Start(problem);
    }
    // Ends it and removes the announcement it leaves on the root window.
    void Stop();

private:
    QProcess process;
};
