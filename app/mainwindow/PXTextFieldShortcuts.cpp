#include "PXTextFieldShortcuts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "PXFocusedTextEdit.h"

bool PXTextFieldKeepsKey(const QKeyEvent& key)
{
    if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return true;
    // Keys below Escape are the character keys; the rest (arrows, Home, Insert, Backspace, F-keys)
    // keep whatever the control makes of them.
    if (key.key() >= Qt::Key_Escape) return true;
    for (const QKeySequence::StandardKey editing : {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste,
                                                    QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll}) {
        if (key.matches(editing)) return true;
    }
    return false;
}

PXTextFieldShortcuts::PXTextFieldShortcuts(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

PXTextFieldShortcuts::~PXTextFieldShortcuts()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PXTextFieldShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
    if (!PXFocusedTextEdit(static_cast<QWidget*>(watched)).IsText()) return false;
    if (PXTextFieldKeepsKey(*static_cast<QKeyEvent*>(event))) return false;
    // Not claimed: the shortcut map looks for a shortcut of the key, and without one the key
    // press goes to the control as usual.
    event->ignore();
    return true;
}
