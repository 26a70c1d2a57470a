#pragma once

#include <QMetaObject>

#include <functional>
#include <vector>

class QLineEdit;
class QObject;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

// The Edit commands for the text control that has the keyboard focus (a QLineEdit,
// QPlainTextEdit or QTextEdit): undo, cut, copy, paste, delete and select all as the control
// itself does them. Any other focused widget gets nothing. UI thread.
class PXFocusedTextEdit {
public:
    // The application's focus widget.
    PXFocusedTextEdit();
    explicit PXFocusedTextEdit(QWidget* focused);

    bool IsText() const { return line || plain || rich; }
    // A text control the user may change (Cut, Paste and Clear act on it).
    bool IsEditable() const { return IsText() && !ReadOnly(); }
    bool CanUndo() const;
    bool HasSelection() const;
    // Calls `changed` (through `context`) whenever the control's selection, text or undo state
    // changes, until the returned connections are disconnected; none for a widget that is no text
    // control.
    std::vector<QMetaObject::Connection> Watch(QObject* context, const std::function<void()>& changed) const;
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    // Removes the selection (an undoable edit of the control).
    void Clear();
    void SelectAll();

private:
    bool ReadOnly() const;

    QLineEdit* line = nullptr;
    QPlainTextEdit* plain = nullptr;
    QTextEdit* rich = nullptr;
};
