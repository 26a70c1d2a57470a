/*
 * Wraps whichever text editor has the focus (line edit, plain text edit or rich text edit) behind
 * one set of edit commands. The constructor casts the widget to each of these unrelated types, so
 * at most one pointer is set, and each method forwards to it. With no text editor, ReadOnly is
 * true and the queries are false.
 */
#include "PXFocusedTextEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// The focus is read once, at construction; later focus changes are not followed.
PXFocusedTextEdit::PXFocusedTextEdit() : PXFocusedTextEdit(QApplication::focusWidget()) {}

PXFocusedTextEdit::PXFocusedTextEdit(QWidget* focused)
    : line(qobject_cast<QLineEdit*>(focused)), plain(qobject_cast<QPlainTextEdit*>(focused)),
      rich(qobject_cast<QTextEdit*>(focused))
{
}

bool PXFocusedTextEdit::ReadOnly() const
{
    if (line) return line->isReadOnly();
    if (plain) return plain->isReadOnly();
    if (rich) return rich->isReadOnly();
    // No text editor counts as read-only, which turns off CanUndo and Clear.
    return true;
}

bool PXFocusedTextEdit::CanUndo() const
{
    // A read-only editor may still hold undo history, but it is not offered.
    if (ReadOnly()) return false;
    if (line) return line->isUndoAvailable();
    if (plain) return plain->document()->isUndoAvailable();
    if (rich) return rich->document()->isUndoAvailable();
    return false;
}

std::vector<QMetaObject::Connection> PXFocusedTextEdit::Watch(QObject* context, const std::function<void()>& changed) const
{
    std::vector<QMetaObject::Connection> watching;
    if (line) {
        // Line edits report text changes, while the document-based editors report undo becoming
        // available; either can change what CanUndo and HasSelection return. The connections are
        // returned so the caller can disconnect them.
        watching.push_back(QObject::connect(line, &QLineEdit::selectionChanged, context, changed));
        watching.push_back(QObject::connect(line, &QLineEdit::textChanged, context, changed));
    }
    if (plain) {
        watching.push_back(QObject::connect(plain, &QPlainTextEdit::selectionChanged, context, changed));
        watching.push_back(QObject::connect(plain, &QPlainTextEdit::undoAvailable, context, changed));
    }
    if (rich) {
        watching.push_back(QObject::connect(rich, &QTextEdit::selectionChanged, context, changed));
        watching.push_back(QObject::connect(rich, &QTextEdit::undoAvailable, context, changed));
    }
    return watching;
}

bool PXFocusedTextEdit::HasSelection() const
{
    if (line) return line->hasSelectedText();
    if (plain) return plain->textCursor().hasSelection();
    if (rich) return rich->textCursor().hasSelection();
    return false;
}

void PXFocusedTextEdit::Undo()
{
    if (!CanUndo()) return;
    if (line) line->undo();
    if (plain) plain->undo();
    if (rich) rich->undo();
}

void PXFocusedTextEdit::Cut()
{
    if (line) line->cut();
    if (plain) plain->cut();
    if (rich) rich->cut();
}

void PXFocusedTextEdit::Copy()
{
    if (line) line->copy();
    if (plain) plain->copy();
    if (rich) rich->copy();
}

void PXFocusedTextEdit::Paste()
{
    if (line) line->paste();
    if (plain) plain->paste();
    if (rich) rich->paste();
}

void PXFocusedTextEdit::Clear()
{
    if (ReadOnly() || !HasSelection()) return;
    if (line) line->del();
    // textCursor returns a copy, but its removal still edits the widget's document.
    if (plain) plain->textCursor().removeSelectedText();
    if (rich) rich->textCursor().removeSelectedText();
}

void PXFocusedTextEdit::SelectAll()
{
    if (line) line->selectAll();
    if (plain) plain->selectAll();
    if (rich) rich->selectAll();
}
