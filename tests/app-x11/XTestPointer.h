#pragma once

#include <QPoint>

#include <vector>

struct _XDisplay;

namespace windowtest {

// Real pointer events through the XTest extension, and what the X server knows of windows, on a
// display connection of its own (the X headers stay out of the tests: their macros clash).
class Pointer {
public:
    Pointer();
    ~Pointer();
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    bool Ok() const { return display != nullptr; }
    void MoveTo(QPoint global);
    void Button(int button, bool down);
    // The child windows of an X11 window, as the server has them now.
    std::vector<unsigned long> Children(unsigned long window) const;

private:
    _XDisplay* display;
};

}  // namespace windowtest
