/*
 * Drives BraskDocDialogs through its modal dialogs. Each test registers a handler with WhenOpen
 * before the call that shows a dialog; the handler reads what the dialog shows and then answers
 * it, which lets the blocking call return. For message boxes, Answer and SeenBox carry that record
 * back to the test. The file-dialog tests use Qt's widget dialogs on a temporary folder, so they
 * can check the directory that GetDocumentDirectory and SetDocumentDirectory remember between
 * calls.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QTreeWidget>

#include "BraskDocDialogs.h"
#include "ModalDialogs.h"
#include "PXRememberedDirectories.h"

namespace {

// Holds what one message box showed, filled by Answer while the box is open and compared only
// after the dialog call has returned.
struct SeenBox {
    QString caption, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Records the open message box and answers it with `answer`.
void Answer(QMessageBox::StandardButton answer, SeenBox& seen)
{
    // The handler runs while the box is still open, so it copies every field before the click ends
    // the box; `seen` is captured by reference and must outlive the dialog call.
    WhenOpen<QMessageBox>([answer, &seen](QMessageBox* box) {
        seen = {box->windowTitle(), box->text(), box->standardButtons(), box->icon()};
        box->button(answer)->click();
    });
}

}  // namespace

// Each answer maps to a return value and a cancel flag: Yes saves, No neither saves nor cancels,
// and Cancel only cancels.
TEST(BraskDocDialogs, QuerySaveChangesAnswers)
{
    QWidget window;
    BraskDocDialogs dialogs(&window);
    const std::tuple<QMessageBox::StandardButton, bool, bool> cases[] = {
        {QMessageBox::Yes, true, false},
        {QMessageBox::No, false, false},
        {QMessageBox::Cancel, false, true},
    };
    for (const auto& [button, save, cancel] : cases) {
        SeenBox seen;
        Answer(button, seen);
        // The flag starts at the opposite of the expected value, so the test proves
        // QuerySaveChanges writes it in every case rather than leaving it alone.
        bool cancelled = !cancel;
        EXPECT_EQ(dialogs.QuerySaveChanges(cancelled), save);
        EXPECT_EQ(cancelled, cancel);
        EXPECT_EQ(seen.caption, "Tessivox");
        EXPECT_EQ(seen.text, "The current document has been modified.\n\nDo you want to save the changes?");
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
    }
}

TEST(BraskDocDialogs, ConfirmRevertAndMessages)
{
    QWidget window;
    BraskDocDialogs dialogs(&window);
    // Yes confirms the revert and No refuses it, and the box offers only those two buttons.
    for (const auto& [button, result] : {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        SeenBox seen;
        Answer(button, seen);
        EXPECT_EQ(dialogs.ConfirmRevert(), result);
        EXPECT_EQ(seen.text, BraskDocDialogs::kConfirmRevertText);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
    }

    SeenBox seen;
    Answer(QMessageBox::Ok, seen);
    // The given caption and text are shown unchanged, trailing newline included, with OK as the
    // only button.
    dialogs.ShowMessage("An error occurred while saving the document.\n", "Tessivox");
    EXPECT_EQ(seen.text, "An error occurred while saving the document.\n");
    EXPECT_EQ(seen.caption, "Tessivox");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(BraskDocDialogs, FileDialogsRememberTheDocumentFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The document sits one folder down, so opening it and saving beside that folder leave two
    // different remembered directories.
    QDir(folder.path()).mkdir("songs");
    const QString song = folder.filePath("songs/first song.pxh");
    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QWidget window;
    BraskDocDialogs dialogs(&window);
    // Native dialogs are turned off so that the handler gets a QFileDialog widget it can read and
    // drive.
    dialogs.SetUseNativeFileDialogs(false);

    QString title;
    QStringList filters;
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        d->selectFile(song);
        // accept is invoked through the meta-object, so it runs as the dialog's own slot, just as
        // pressing Open would.
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(dialogs.GetOpenFileName(), song.toStdString());
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(filters, (QStringList{"Tessivox document (*.pxh)", "All files (*)"}));
    // Opening stores the chosen file's folder, songs, as the document directory.
    EXPECT_EQ(GetDocumentDirectory(), folder.filePath("songs"));

    QString startDirectory;
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        startDirectory = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_EQ(dialogs.GetOpenFileName(), std::nullopt);
    // The next dialog starts in the remembered folder. Rejecting it gives nullopt.
    EXPECT_EQ(startDirectory, folder.filePath("songs"));

    // Save starts with the document's file; a name without extension gets ".pxh".
    QStringList startFiles;
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        startFiles = d->selectedFiles();
        d->selectFile(folder.filePath("second"));
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(dialogs.GetSaveFileName(song.toStdString()), folder.filePath("second.pxh").toStdString());
    EXPECT_EQ(title, "Save");
    // The save dialog's second filter differs from the open dialog's. After saving, the remembered
    // directory moves up to the temporary folder where second.pxh goes.
    EXPECT_EQ(filters, (QStringList{"Tessivox document (*.pxh)", "All documents (*)"}));
    EXPECT_EQ(startFiles, QStringList{song});
    EXPECT_EQ(GetDocumentDirectory(), folder.path());
}

TEST(BraskDocDialogs, ReportShowsTheUnknownContraptions)
{
    QWidget window;
    BraskDocDialogs dialogs(&window);
    int rows = 0;
    WhenOpen<TUnknownContraptionsForm>([&](TUnknownContraptionsForm* f) {
        rows = f->ListView1->topLevelItemCount();
        f->Button1->click();
    });
    // Duplicate names collapse into one row, so three names with VSTFoo twice give two rows.
    dialogs.ReportUnknownContraptions({"VSTFoo", "VSTFoo", "VSTBar"});
    EXPECT_EQ(rows, 2);
}

TEST(BraskDocDialogs, FileDialogsShowTheirListWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString song = folder.filePath("a song with a rather long name of its own.pxh");
    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Remembering the file's folder makes the dialog open where the long-named file is listed.
    SetDocumentDirectory(song);

    QWidget window;
    BraskDocDialogs dialogs(&window);
    dialogs.SetUseNativeFileDialogs(false);
    bool listed = false;
    QSize size, room;
    std::vector<std::pair<int, int>> columns;  // each column's width and the width its texts want
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        auto* view = d->findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        // The file model fills asynchronously, so the test waits up to five seconds for a row and
        // then a little longer so the columns can settle.
        listed = QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000);
        QTest::qWait(50);
        size = d->size();
        room = d->screen()->availableGeometry().size();
        // Column 0, the name, is skipped; the other three must each be at least as wide as their
        // contents want.
        for (int c = 1; c < view->header()->count(); ++c)
            columns.emplace_back(view->header()->sectionSize(c), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c));
        d->reject();
    });
    EXPECT_EQ(dialogs.GetOpenFileName(), std::nullopt);
    ASSERT_TRUE(listed);
    // The minimum is 800 by 500, or nine tenths of the available screen where that is smaller. On
    // a 640-wide screen, for example, the width needed is 576.
    EXPECT_GE(size.width(), std::min(800, room.width() * 9 / 10));
    EXPECT_GE(size.height(), std::min(500, room.height() * 9 / 10));
    ASSERT_EQ(columns.size(), 3u) << "size, type, date";
    for (const auto& [width, wanted] : columns) EXPECT_GE(width, wanted);
}
