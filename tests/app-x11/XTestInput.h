#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

struct _XDisplay;

// Input as a user gives it, through the X server's XTEST extension on a connection of its own, and
// plain X windows of "another application". Points are in screen pixels.
class XTestInput {
public:
    XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;
    ~XTestInput();

    bool IsOpen() const { return display != nullptr; }

    void Move(QPoint at);
    void Press(QPoint at, int button = 1);
    void Release(QPoint at, int button = 1);
    void Click(QPoint at, int button = 1);
    void KeyClick(unsigned long keysym);
    // A key held down or let go (a modifier held through a drag).
    void Key(unsigned long keysym, bool down);

    // A mapped top-level window of this connection (another client than the program under test),
    // listening for button presses.
    unsigned long MakeWindow(const QRect& where);
    // Presses the window received since it was made.
    int PressesReceived(unsigned long window);
    // What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
    void SendDeleteWindow(unsigned long window);
    // The window's place on the screen as the server has it.
    QRect Geometry(unsigned long window);
    // The child windows of a window (of any client), as the server has them now.
    std::vector<unsigned long> Children(unsigned long window);

private:
    void Sync();

    _XDisplay* display = nullptr;
};
