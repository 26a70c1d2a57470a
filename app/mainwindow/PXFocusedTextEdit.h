#pragma once

class QLineEdit;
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
    bool CanUndo() const;
    bool HasSelection() const;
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
