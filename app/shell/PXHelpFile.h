#pragma once

class QWidget;

// The program's help: the pages in the "help" folder beside the executable, opened by context
// number or as contents in the desktop's browser. A missing page says "Help is not installed.".
// UI thread.

// Sets the help folder beside the executable and lets the runtime open topics through it (a
// contraption's Help).
void SetHelpFile();

// Help contexts used by the shell.
inline constexpr int kHelpIntroduction = 2000;  // the welcome dialog's introduction
inline constexpr int kHelpModulation = 2001;    // parameter modulation
inline constexpr int kHelpSettings = 2003;      // the settings dialog

// `parent` owns the message box when help cannot be shown (may be null).
void ShowHelpContents(QWidget* parent);
void ShowHelpContext(int context, QWidget* parent);
