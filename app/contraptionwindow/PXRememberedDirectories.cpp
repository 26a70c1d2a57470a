#include "PXRememberedDirectories.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString documentDirectory;  // empty until a document was opened or saved
}  // namespace

QString GetDocumentDirectory() { return documentDirectory.isEmpty() ? QDir::homePath() : documentDirectory; }

void SetDocumentDirectory(const QString& documentPath)
{
    documentDirectory = QFileInfo(documentPath).absolutePath();
}
