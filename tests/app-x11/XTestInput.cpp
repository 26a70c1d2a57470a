/*
 * Sends pointer and key input through the XTEST extension on a display connection of its own, and
 * creates plain windows on that connection, so a test can act both as the user and as a second
 * client. The constructor drops the connection when the server has no XTEST, and IsOpen is then
 * false. Most methods end or begin with XSync, so the server has handled the request before the
 * call returns. Press and Release move to the point first, so each button event lands where it is
 * aimed.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

XTestInput::XTestInput()
{
    display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display && !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (display) XCloseDisplay(display);
}

void XTestInput::Sync() { XSync(display, False); }

void XTestInput::Move(QPoint at)
{
    // CurrentTime as the delay sends the motion at once.
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    Sync();
}

void XTestInput::Press(QPoint at, int button)
{
    Move(at);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    Sync();
}

void XTestInput::Release(QPoint at, int button)
{
    Move(at);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void XTestInput::Click(QPoint at, int button)
{
    Press(at, button);
    Release(at, button);
}

void XTestInput::KeyClick(unsigned long keysym)
{
    // The keysym is mapped to this server's keycode, and the press and release are sent back to
    // back.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    Sync();
}

void XTestInput::Key(unsigned long keysym, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
    Sync();
}

unsigned long XTestInput::MakeWindow(const QRect& where)
{
    const int screen = DefaultScreen(display);
    const Window w = XCreateSimpleWindow(display, RootWindow(display, screen), where.x(), where.y(),
                                         static_cast<unsigned>(where.width()), static_cast<unsigned>(where.height()),
                                         0, BlackPixel(display, screen), WhitePixel(display, screen));
    // Button presses are selected so that PressesReceived can find them in this connection's event
    // queue.
    XSelectInput(display, w, ButtonPressMask | ExposureMask);
    XMapWindow(display, w);
    Sync();
    return w;
}

int XTestInput::PressesReceived(unsigned long window)
{
    Sync();
    int presses = 0;
    XEvent e;
    while (XCheckWindowEvent(display, window, ButtonPressMask, &e)) ++presses;
    return presses;
}

void XTestInput::SendDeleteWindow(unsigned long window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // As a window manager sends it: message type WM_PROTOCOLS, data.l[0] the WM_DELETE_WINDOW atom
    // and l[1] the timestamp.
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    Sync();
}

QRect XTestInput::Geometry(unsigned long window)
{
    XWindowAttributes a{};
    // An empty rect when the attributes cannot be read.
    if (!XGetWindowAttributes(display, window, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's origin to root coordinates gives its place on the screen. The size
    // comes from the attributes.
    XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<unsigned long> XTestInput::Children(unsigned long window)
{
    std::vector<unsigned long> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Sync();
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) found.push_back(children[i]);
        // The array XQueryTree returns is freed after its entries are copied.
        if (children) XFree(children);
    }
    return found;
}
