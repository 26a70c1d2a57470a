#pragma once

#include <QObject>

class QKeyEvent;

// Whether a text control keeps `key` from the menus' shortcuts while it has the keyboard focus:
// plain and shifted keys (typing, Delete, Home, arrows ...), chords of keys that are no character
// (Ctrl+Home, Ctrl+Left, Ctrl+Insert ...), and the common editing chords Cut, Copy, Paste, Undo,
// Redo and Select All. Other chords of a character key are no use of the control's own.
bool PXTextFieldKeepsKey(const QKeyEvent& key);

// Lets the menus' shortcuts act while a text control has the keyboard focus. Qt's text controls
// claim some character chords ahead of every shortcut (on X11 the line edit takes Ctrl+E, end of
// line, and Ctrl+U, delete line, as emacs-style editing keys), so a menu's Ctrl+E did nothing from
// a number field while Ctrl+S and F3 worked. Installed on the application, this drops a text
// control's claim on every key it does not keep (PXTextFieldKeepsKey): a shortcut of that key then
// acts, and a key that no enabled shortcut takes still reaches the control as before. UI thread.
class PXTextFieldShortcuts : public QObject {
public:
    // Installs itself on the application object; the destructor removes it.
    explicit PXTextFieldShortcuts(QObject* parent = nullptr);
    ~PXTextFieldShortcuts() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
