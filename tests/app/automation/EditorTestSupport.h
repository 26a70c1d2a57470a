#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "KWBreakpointCommon.h"

// Mouse events as a user gives them, sent straight to an editor's client area, with the buttons
// held and the modifier keys.
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers keys)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, keys);
    QApplication::sendEvent(target, &event);
}
inline void Press(QWidget* target, QPoint at, Qt::KeyboardModifiers keys = {})
{
    SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
}
inline void Drag(QWidget* target, QPoint at, Qt::KeyboardModifiers keys = {})
{
    SendMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, keys);
}
inline void Hover(QWidget* target, QPoint at)
{
    SendMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, {});
}
inline void Release(QWidget* target, QPoint at, Qt::KeyboardModifiers keys = {})
{
    SendMouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, keys);
}

// Records an editor's events and change callbacks in order ("begin", "end", "grab", "move",
// "release", "over", "off") and checks that every change is bracketed: the callbacks alternate.
struct EditorLog {
    std::vector<std::string> entries;
    bool changing = false;
    int unbalanced = 0;

    static void Begin(void* context)
    {
        auto* log = static_cast<EditorLog*>(context);
        if (log->changing) ++log->unbalanced;
        log->changing = true;
        log->entries.push_back("begin");
    }
    static void End(void* context)
    {
        auto* log = static_cast<EditorLog*>(context);
        if (!log->changing) ++log->unbalanced;
        log->changing = false;
        log->entries.push_back("end");
    }

    template <class Editor>
    void Attach(Editor& editor)
    {
        editor.OnBeginChange = {&EditorLog::Begin, this};
        editor.OnEndChange = {&EditorLog::End, this};
        editor.OnBeginHandleMove = [this](QObject*) { entries.push_back("grab"); };
        editor.OnHandleMove = [this](QObject*) { entries.push_back("move"); };
        editor.OnEndHandleMove = [this](QObject*) { entries.push_back("release"); };
        editor.OnRollOverHandle = [this](QObject*) { entries.push_back("over"); };
        editor.OnRollOffHandle = [this](QObject*) { entries.push_back("off"); };
    }
    // The entries since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(entries);
        return taken;
    }
};
