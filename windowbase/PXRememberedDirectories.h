#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QFontMetrics;

// The folders the file dialogs start in, remembered per kind of file for the whole run, and the
// helpers of every file chooser. UI thread.
//
// Each getter falls back along a chain: a sound file's or an output file's folder falls back to
// the document's folder, and that to the user's home folder (the program's own folder is a system
// folder on Linux, where a user's files do not belong).

// The folder part of `path` (everything before its last "/"; "/" for a file in the root); empty
// for an empty path or one without a "/".
QString DirectoryOf(const QString& path);
// The folder the running executable lies in, found once.
QString GetProgramDirectory();

// The folder of the last document opened or saved in this run, else the home folder.
QString GetDocumentDirectory();
// Remembers the folder part of a document's path.
void SetDocumentDirectory(const QString& documentPath);
// The folder of the last sound file chosen in a contraption window, else GetDocumentDirectory().
QString GetSoundfileDirectory();
void SetSoundfileDirectory(const QString& soundfilePath);
// The folder of the last recording target or export, else GetDocumentDirectory().
QString GetOutputDirectory();
void SetOutputDirectory(const QString& outputPath);
// Forgets every remembered folder (tests, and a fresh start).
void ForgetRememberedDirectories();

// Called right after a file dialog closed: for up to half a second, in 50 ms steps, lets the
// application handle its events and swallows the first release of the left button that arrives
// (the end of the double-click that closed the dialog), so that it never reaches the window
// beneath. Returns whether one was swallowed. No other input reaches a window meanwhile either
// (presses, keys, requests to close a window are dropped): the command that asked for the file goes
// on after the wait with its document, which a click or a close in between must not change or
// delete.
bool WaitForMouseUp();

// Gives a file dialog drawn by the program (Qt's own, as on a desktop without a file-dialog
// service) room to show its file list whole: at least 800 x 500 pixels where the screen allows, the
// size, type and date columns as wide as their texts, the name column taking the rest. Call before
// it is shown.
void FitFileDialog(QFileDialog& dialog);

// `path` shortened with "..." in place of leading folders (the file name kept as long as it can
// be) so that it is at most `width` pixels wide in `metrics`. A path that fits, or an empty one,
// comes back unchanged.
QString AbbreviatePath(const QString& path, const QFontMetrics& metrics, int width);
// The same with any measure of text widths.
QString AbbreviatePath(const QString& path, const std::function<int(const QString&)>& textWidth, int width);
