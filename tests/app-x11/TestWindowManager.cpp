/*
 * Starts an openbox process for a test and waits until it announces itself through the root
 * window's _NET_SUPPORTING_WM_CHECK property. Stop ends the process and deletes that property, so
 * WindowManagerRuns reads false again afterwards. Each check opens and closes its own display
 * connection.
 */
#include "TestWindowManager.h"

#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

std::string WindowManagerName(WindowManager manager)
{
    return manager == WindowManager::Absent ? "NoWindowManager" : "Openbox";
}

bool WindowManagerRuns()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    // With only_if_exists True, None means no client ever interned the atom, so no manager can
    // have set it.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Asks for one window-typed item; the check passes only when exactly one comes back.
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success)
            found = items == 1;
        if (data) XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

bool TestWindowManager::Start(std::string& problem)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()) {
        problem = "openbox is not installed (scripts/setup.sh installs it)";
        return false;
    }
    process.start("openbox", {"--sm-disable", "--config-file", "/dev/null"});
    if (!process.waitForStarted(10000)) {
        problem = "openbox did not start";
        return false;
    }
    // Polls the root-window check until openbox has set it, for up to 10 s.
    if (!QTest::qWaitFor(WindowManagerRuns, 10000)) {
        problem = "openbox did not come up";
        return false;
    }
    return true;
}

void TestWindowManager::Stop()
{
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    // Killed when terminate is not honoured in 5 s; the second wait collects the killed process.
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
    // A window manager that ended leaves its announcement on the root window behind.
    if (::Display* display = XOpenDisplay(nullptr)) {
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        // Without this, the next WindowManagerRuns would still see a manager.
        if (check != None) XDeleteProperty(display, DefaultRootWindow(display), check);
        XCloseDisplay(display);
    }
}
