#pragma once

#include <QString>

// The folder the document dialogs start in: the folder of the last document opened or saved in
// this run, else the user's home folder. UI thread.
QString GetDocumentDirectory();
// Remembers the folder part of a document's path.
void SetDocumentDirectory(const QString& documentPath);

// Nothing is needed after a file dialog closes: the button release of the double-click that
// closed it goes to the dialog, which grabbed the mouse on the press, never to the window beneath.
