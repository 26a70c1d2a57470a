#pragma once

#include <QDialog>
#include <QString>

class QFontMetrics;

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Select A Directory...": the small dialog in which the user picks a directory for the sound-file
// search paths. A combo box of file-system roots ("drives"), the directory list (the current
// directory's ancestors, then its subdirectories; a double click or Enter opens one) and a label
// with the current directory. OK ends the dialog with 1, Cancel (and Escape) with 2.
class TDirectorySelectionForm : public QDialog {
    Q_OBJECT
public:
    explicit TDirectorySelectionForm(QWidget* parent = nullptr);

    // The directory shown; an unreadable or missing directory is refused (false).
    bool SetDirectory(const QString& directory);
    QString GetDirectory() const { return directory; }
    // The directory followed by "/", as a search path is stored.
    QString GetDirectoryWithSeparator() const;

    void reject() override;

    QComboBox* DriveComboBox1;
    QListWidget* DirectoryListBox1;
    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void FillDrives();
    void FillDirectories();
    void OpenItem(QListWidgetItem* item);

    QString directory;  // absolute, cleaned, without a trailing "/" except for the root
};

// The directory as its label shows it in `width` pixels of `metrics`' font: whole when it fits,
// else its first folder, "…" and as many of its last folders as fit ("/home/…/Samples/drums"),
// else its end after "…".
QString PXDirectoryLabelText(const QString& directory, const QFontMetrics& metrics, int width);
