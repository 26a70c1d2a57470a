#include "PXRememberedDirectories.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTreeView>

namespace {

QString documentDirectory;    // empty until a document was opened or saved
QString soundfileDirectory;   // empty until a sound file was chosen
QString outputDirectory;      // empty until a recording target or an export was chosen

// Swallows the first left-button release it sees, and every other press, key and request to close
// a window while it is installed.
class MouseUpEater : public QObject {
public:
    bool eaten = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (!eaten && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) eaten = true;
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        case QEvent::Close:
            event->ignore();  // a close request refused: the window stays
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

QString DirectoryOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString GetProgramDirectory()
{
    static const QString directory = [] {
        const QString own = QCoreApplication::applicationFilePath();
        return own.isEmpty() ? QDir::currentPath() : DirectoryOf(own);
    }();
    return directory;
}

QString GetDocumentDirectory() { return documentDirectory.isEmpty() ? QDir::homePath() : documentDirectory; }
void SetDocumentDirectory(const QString& documentPath) { documentDirectory = DirectoryOf(documentPath); }

QString GetSoundfileDirectory() { return soundfileDirectory.isEmpty() ? GetDocumentDirectory() : soundfileDirectory; }
void SetSoundfileDirectory(const QString& soundfilePath) { soundfileDirectory = DirectoryOf(soundfilePath); }

QString GetOutputDirectory() { return outputDirectory.isEmpty() ? GetDocumentDirectory() : outputDirectory; }
void SetOutputDirectory(const QString& outputPath) { outputDirectory = DirectoryOf(outputPath); }

void ForgetRememberedDirectories()
{
    documentDirectory.clear();
    soundfileDirectory.clear();
    outputDirectory.clear();
}

bool WaitForMouseUp()
{
    if (!QCoreApplication::instance()) return false;
    MouseUpEater eater;
    QCoreApplication::instance()->installEventFilter(&eater);
    QElapsedTimer clock;
    clock.start();
    while (!eater.eaten && clock.elapsed() < 500) {
        QThread::msleep(50);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::instance()->removeEventFilter(&eater);
    return eater.eaten;
}

// Positions count from 1, as in the description of the shortening: head(F) is the path's first F
// characters, tail(B) the path from position B on.
QString AbbreviatePath(const QString& path, const QFontMetrics& metrics, int width)
{
    return AbbreviatePath(path, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, width);
}

QString AbbreviatePath(const QString& path, const std::function<int(const QString&)>& textWidth, int width)
{
    const auto fits = [&](const QString& text) { return textWidth(text) <= width; };
    if (path.isEmpty() || fits(path)) return path;

    const qsizetype n = path.size();
    const auto head = [&](qsizetype f) { return path.left(f); };
    const auto tail = [&](qsizetype b) { return path.mid(b - 1); };
    const QString dots = QStringLiteral(".../");

    // B: the name starts after the last "/" (the last character itself does not count as one).
    qsizetype b = 1;
    for (qsizetype i = n - 1; i >= 1; --i) {
        if (path[i - 1] == '/') {
            b = i + 1;
            break;
        }
    }
    const QString name = tail(b);
    if (!fits(name)) {
        const int room = width - textWidth(QStringLiteral("... "));
        while (b < n && textWidth(tail(b)) > room) ++b;
        return QStringLiteral("...") + tail(b);
    }
    if (!fits(dots + name)) return name;

    // F: the first "/" (the head, such as the root "/").
    const qsizetype firstSlash = path.indexOf('/');
    qsizetype f = firstSlash < 0 ? 0 : firstSlash + 1;
    if (!fits(head(f) + dots + name)) return dots + name;

    // Show more of the head and of the tail, alternately, while it fits.
    for (;;) {
        const qsizetype nextSlash = path.indexOf('/', f);  // after position f (0-based index f)
        if (nextSlash < 0) break;
        const qsizetype f2 = nextSlash + 1;
        if (f2 >= b - 1) break;  // the whole middle is shown
        // B': the start of the folder before the name part.
        const qsizetype before = path.lastIndexOf('/', b - 3);  // the "/" before the one at b - 1
        const qsizetype b2 = before < 0 ? 1 : before + 2;
        if (b2 == f2 || b2 >= b) break;
        if (fits(head(f2) + dots + tail(b2))) {
            f = f2;
            b = b2;
        } else if (fits(head(f) + dots + tail(b2))) {
            b = b2;
        } else if (fits(head(f2) + dots + tail(b))) {
            f = f2;
        } else {
            break;
        }
    }
    return head(f) + dots + tail(b);
}

namespace {

// Sizes a file dialog when it first shows: its widgets are made, and its remembered header
// restored, only then.
class FileDialogFitter : public QObject {
public:
    explicit FileDialogFitter(QFileDialog& dialog) : QObject(&dialog), dialog(dialog) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog && event->type() == QEvent::Show) Fit();
        return false;
    }

private:
    void Fit()
    {
        QSize size = dialog.size().expandedTo(QSize(800, 500));
        if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        dialog.resize(size);
        // The dialog's detail view: name, size, type, date modified.
        if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* header = view->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }

    QFileDialog& dialog;
};

}  // namespace

void FitFileDialog(QFileDialog& dialog)
{
    // A dialog of the desktop's own never shows the widget, and the fitter never acts.
    new FileDialogFitter(dialog);
}
