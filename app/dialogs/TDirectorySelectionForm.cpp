/*
 * Builds a fixed-size directory picker. The constructor fills the root combo with FillDrives and
 * opens the current working directory, or "/" when that is refused. SetDirectory is the single way
 * to change directory: the combo, list activation and callers all go through it. It rebuilds the
 * list with FillDirectories, shortens the path into the panel label, and selects the matching
 * root. The path of each list row is stored under kPathRole, and activating a row opens that path.
 */
#include "TDirectorySelectionForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyledItemDelegate>

#include <algorithm>

#include "KWWindowPlace.h"

namespace {

constexpr int kPathRole = Qt::UserRole;
// Custom dialog results, distinct from QDialog::Accepted and Rejected; callers compare against 1
// and 2.
constexpr int kOkResult = 1;
constexpr int kCancelResult = 2;
constexpr int kIndent = 2;  // blanks per directory level in the list
constexpr int kRowHeight = 16;

// Rows of one fixed height in the directory list.
class FixedRowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kRowHeight);
        return size;
    }
};

// The root of the mounted volume that holds `path` (the longest matching mount point).
QString RootOf(const QString& path, const QStringList& roots)
{
    QString best = QStringLiteral("/");
    for (const QString& r : roots) {
        // Appending "/" keeps "/media/a" from claiming "/media/ab". For "/media/a/x" with roots
        // "/" and "/media/a", the longer "/media/a" wins.
        const bool holds = path == r || path.startsWith(r.endsWith('/') ? r : r + '/');
        if (holds && r.size() > best.size()) best = r;
    }
    return best;
}

}  // namespace

QString PXDirectoryLabelText(const QString& directory, const QFontMetrics& metrics, int width)
{
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    if (fits(directory)) return directory;
    const QStringList folders = directory.split(u'/', Qt::SkipEmptyParts);
    // Starting at 2 drops at least one middle folder: "/a/b/c/d" tries "/a/…/c/d", then "/a/…/d".
    // With fewer than three folders the loop does not run.
    for (qsizetype from = 2; from < folders.size(); ++from) {
        const QString text = QStringLiteral("/") + folders.first() + QStringLiteral("/\u2026/") + folders.mid(from).join(u'/');
        if (fits(text)) return text;
    }
    // When even the shortest form is too wide, Qt elides from the left, keeping the end of the
    // path.
    return metrics.elidedText(directory, Qt::ElideLeft, width);
}

TDirectorySelectionForm::TDirectorySelectionForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select A Directory..."));
    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);
    setFixedSize(253, 269);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(5, 8, 243, 19);

    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(5, 32, 243, 177);
    DirectoryListBox1->setItemDelegate(new FixedRowHeight(DirectoryListBox1));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(5, 213, 243, 20);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(2, 0, 2, 0);
    panelLayout->addWidget(Label1);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(82, 241, 81, 23);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(167, 241, 81, 23);

    connect(OkButton, &QPushButton::clicked, this, [this] { done(kOkResult); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(kCancelResult); });
    connect(DirectoryListBox1, &QListWidget::itemActivated, this, &TDirectorySelectionForm::OpenItem);
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { SetDirectory(DriveComboBox1->itemData(index).toString()); });

    FillDrives();
    // A current directory that is missing or unreadable falls back to the root.
    if (!SetDirectory(QDir::currentPath())) SetDirectory(QDir::rootPath());
}

// Routes Escape and the window's close button to result 2 instead of QDialog's 0.
void TDirectorySelectionForm::reject() { done(kCancelResult); }

void TDirectorySelectionForm::FillDrives()
{
    // "/" is always present; the home folder is added as an entry of its own. Sorting puts "/"
    // first.
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
    const QString home = QDir::homePath();
    if (!roots.contains(home)) roots << home;
    std::sort(roots.begin(), roots.end());
    DriveComboBox1->clear();
    for (const QString& r : roots) DriveComboBox1->addItem(r, r);
}

bool TDirectorySelectionForm::SetDirectory(const QString& path)
{
    const QFileInfo info(path);
    // Refusing before any change keeps the previous directory, list and label when it returns
    // false.
    if (path.isEmpty() || !info.isDir() || !info.isReadable()) return false;
    directory = QDir::cleanPath(info.absoluteFilePath());
    FillDirectories();
    // The panel is as wide as the design's: a long path is shortened to fit, whole in the tip.
    const int room = Panel1->contentsRect().marginsRemoved(Panel1->layout()->contentsMargins()).width();
    Label1->setText(PXDirectoryLabelText(directory, Label1->fontMetrics(), room));
    Label1->setToolTip(directory);

    QStringList roots;
    for (int i = 0; i < DriveComboBox1->count(); ++i) roots << DriveComboBox1->itemData(i).toString();
    // RootOf falls back to "/", which FillDrives always lists; the index check still guards a
    // combo filled otherwise.
    const int drive = DriveComboBox1->findData(RootOf(directory, roots));
    if (drive >= 0) DriveComboBox1->setCurrentIndex(drive);
    return true;
}

QString TDirectorySelectionForm::GetDirectoryWithSeparator() const
{
    return directory.endsWith('/') ? directory : directory + '/';
}

// The ancestors from the root down to the current directory, each one level further in, then the
// current directory's subdirectories in name order.
void TDirectorySelectionForm::FillDirectories()
{
    DirectoryListBox1->clear();
    QStringList chain;
    // Walks up with cdUp, prepending each path, so "/home/u/x" gives "/", "/home", "/home/u",
    // "/home/u/x"; the loop stops at the root or when cdUp fails.
    for (QDir d(directory);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp()) break;
    }
    int level = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& p : chain) {
        // The root shows as "/"; other rows show their last path element.
        const QString name = p == QStringLiteral("/") ? p : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(QString(level * kIndent, ' ') + name, DirectoryListBox1);
        item->setData(kPathRole, p);
        current = item;
        ++level;
    }
    const QStringList children =
        QDir(directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) {
        auto* item = new QListWidgetItem(QString(level * kIndent, ' ') + child, DirectoryListBox1);
        item->setData(kPathRole, QDir(directory).filePath(child));
    }
    // The last ancestor row is the current directory itself, so it becomes the selection.
    DirectoryListBox1->setCurrentItem(current);
}

void TDirectorySelectionForm::OpenItem(QListWidgetItem* item)
{
    // Activating an ancestor moves up, and a child moves down; a refused path leaves everything as
    // it was.
    if (item) SetDirectory(item->data(kPathRole).toString());
}
