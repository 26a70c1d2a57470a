/*
 * Sends fake pointer motion and button events through XTest on a display connection opened at
 * construction, flushing after each one so the server handles it at once. It also lists a window's
 * children from the server's window tree. When XOpenDisplay fails, the connection is null, and Ok
 * reports that.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace windowtest {

Pointer::Pointer() : display(XOpenDisplay(nullptr)) {}

Pointer::~Pointer()
{
    if (display) XCloseDisplay(display);
}

void Pointer::MoveTo(QPoint global)
{
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
    XFlush(display);
}

void Pointer::Button(int button, bool down)
{
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), down ? True : False, 0);
    XFlush(display);
}

std::vector<unsigned long> Pointer::Children(unsigned long window) const
{
    std::vector<unsigned long> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XSync first, so that requests already sent, such as fake events, are handled before the tree
    // is read.
    XSync(display, False);
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) found.push_back(children[i]);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace windowtest
