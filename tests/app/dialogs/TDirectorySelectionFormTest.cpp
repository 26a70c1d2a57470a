/*
 * Checks the small directory chooser: its fixed layout, browsing through list rows, the shortened
 * path label and the results of exec. The browsing tests build a temporary tree, call SetDirectory
 * and read the rows through Rows. The label tests measure their widths in the application's font,
 * so each case holds in any font. SetDirectory refuses files and missing paths and leaves the
 * current folder where it was.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TDirectorySelectionForm.h"

namespace {

// Returns the list's row texts in order, indentation included.
QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

TEST(TDirectorySelectionFormTest, LooksLikeTheSmallDialogItIs)
{
    TDirectorySelectionForm form;
    EXPECT_EQ(form.windowTitle(), "Select A Directory...");
    EXPECT_EQ(form.size(), QSize(253, 269));
    EXPECT_EQ(form.DriveComboBox1->geometry(), QRect(5, 8, 243, 19));
    EXPECT_EQ(form.DirectoryListBox1->geometry(), QRect(5, 32, 243, 177));
    EXPECT_EQ(form.Panel1->geometry(), QRect(5, 213, 243, 20));
    EXPECT_EQ(form.OkButton->geometry(), QRect(82, 241, 81, 23));
    EXPECT_EQ(form.CancelButton->geometry(), QRect(167, 241, 81, 23));
    // The height check needs a row, so the starting directory must list at least one.
    ASSERT_GT(form.DirectoryListBox1->count(), 0);
    form.show();
    EXPECT_EQ(form.DirectoryListBox1->visualItemRect(form.DirectoryListBox1->item(0)).height(), 16);
    EXPECT_EQ(form.OkButton->text(), "OK");
    EXPECT_EQ(form.CancelButton->text(), "Cancel");
    // The drive combo must offer the root as item data.
    EXPECT_GE(form.DriveComboBox1->findData(QStringLiteral("/")), 0);
}

TEST(TDirectorySelectionFormTest, BrowsesDirectoriesAndReturnsTheChoice)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QDir(temp.path()).mkpath("Samples/drums");
    QDir(temp.path()).mkpath("alpha");
    QFile(temp.path() + "/file.wav").open(QIODevice::WriteOnly);

    TDirectorySelectionForm form;
    // SetDirectory returns true for an existing folder, and the label shows the cleaned path.
    ASSERT_TRUE(form.SetDirectory(temp.path()));
    EXPECT_EQ(form.Label1->text(), QDir::cleanPath(temp.path()));
    // Ancestors first, then the subdirectories by name (not the file), one level further in.
    const QStringList rows = Rows(form.DirectoryListBox1);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.first(), "/");
    // Subfolders follow the current folder sorted without regard to case: alpha comes before
    // Samples, although a plain sort would put the capital S first.
    EXPECT_EQ(rows.at(rows.size() - 2).trimmed(), "alpha");
    EXPECT_EQ(rows.last().trimmed(), "Samples");
    // The current folder's own row is third from the end, and the subfolders are indented more
    // than it.
    EXPECT_GT(rows.last().size() - rows.last().trimmed().size(),
              rows.at(rows.size() - 3).size() - rows.at(rows.size() - 3).trimmed().size());

    // A double click opens a subdirectory; Enter on an ancestor goes back up.
    form.show();
    QListWidget* list = form.DirectoryListBox1;
    QListWidgetItem* samples = list->item(list->count() - 1);
    const QRect rect = list->visualItemRect(samples);
    // The single click selects the row first; the double click then opens it, and the list ends
    // with its subfolder drums.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form.GetDirectory(), QDir::cleanPath(temp.path() + "/Samples"));
    EXPECT_EQ(Rows(list).last().trimmed(), "drums");
    EXPECT_EQ(form.GetDirectoryWithSeparator(), QDir::cleanPath(temp.path() + "/Samples") + "/");

    // Enter on row 0, the root, goes up to '/', whose separator form stays '/' and is not doubled.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(form.GetDirectory(), "/");
    EXPECT_EQ(form.GetDirectoryWithSeparator(), "/");
    // A file and a missing path are both refused, and the current folder stays '/'.
    EXPECT_FALSE(form.SetDirectory(temp.path() + "/file.wav"));
    EXPECT_FALSE(form.SetDirectory(temp.path() + "/missing"));
    EXPECT_EQ(form.GetDirectory(), "/");
}

// Widths are those of texts in the test's own font, so that each case is exact in any font.
TEST(TDirectorySelectionFormTest, ALongDirectoryIsShortenedToItsLabelsWidth)
{
    const QFontMetrics metrics(QApplication::font());
    const QString path = "/home/user/Samples/drums";
    struct Case {
        QString path;
        QString room;      // a text exactly as wide as the label
        QString expected;  // empty: the path's end after "\u2026", as much of it as fits
    };
    // The full path fits in its own width and in a wider one. In the width of
    // '/home/…/Samples/drum', the folders user and Samples are both replaced, giving
    // '/home/…/drums'. One character narrower than that, only an ellipsis and the end of the path
    // remain.
    const Case cases[] = {
        {path, path, path},
        {path, path + "/", path},
        {path, "/home/\u2026/Samples/drums", "/home/\u2026/Samples/drums"},
        {path, "/home/\u2026/Samples/drum", "/home/\u2026/drums"},
        {path, "/home/\u2026/drums", "/home/\u2026/drums"},
        {path, "/home/\u2026/drum", ""},
        {"/home/user", "/home/use", ""},
        {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path + " in the room of " + c.room));
        // Each room is the pixel width of its room text in the application's font.
        const int width = metrics.horizontalAdvance(c.room);
        const QString text = PXDirectoryLabelText(c.path, metrics, width);
        // In every case the result never exceeds the room.
        EXPECT_LE(metrics.horizontalAdvance(text), width);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(text, c.expected);
        } else {
            // For the tail cases the exact cut depends on the font, so only the form is checked:
            // an ellipsis followed by a non-empty end of the path.
            ASSERT_TRUE(text.startsWith(u'\u2026')) << qPrintable(text);
            EXPECT_TRUE(c.path.endsWith(text.mid(1))) << qPrintable(text);
            EXPECT_GT(text.size(), 1);
        }
    }
}

// A directory deeper than the panel is wide shows its last folders within the label, and whole in
// the label's tip.
TEST(TDirectorySelectionFormTest, TheLabelShowsADeepDirectoryWithinItsPanel)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString deep = QDir::cleanPath(temp.path() + "/a-folder-with-a-rather-long-name/and-another-one-below-it/drums");
    ASSERT_TRUE(QDir().mkpath(deep));
    TDirectorySelectionForm form;
    ASSERT_TRUE(form.SetDirectory(deep));
    form.show();
    // Processing events lets the layout settle, so the label has its final width before its text
    // is read.
    QApplication::processEvents();
    const QString shown = form.Label1->text();
    EXPECT_LE(form.Label1->fontMetrics().horizontalAdvance(shown), form.Label1->contentsRect().width()) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith("/drums")) << qPrintable(shown);
    EXPECT_EQ(form.Label1->toolTip(), deep);
    EXPECT_EQ(form.GetDirectory(), deep);
}

TEST(TDirectorySelectionFormTest, OkGivesOneAndCancelTwo)
{
    struct Case {
        const char* what;
        int result;
    };
    for (const Case c : {Case{"ok", 1}, Case{"cancel", 2}, Case{"escape", 2}}) {
        SCOPED_TRACE(c.what);
        TDirectorySelectionForm form;
        // The clicks are queued with a zero timer so they run inside exec's event loop; sent
        // directly, they would arrive before the dialog is open.
        QTimer::singleShot(0, &form, [&] {
            if (c.result == 1) QTest::mouseClick(form.OkButton, Qt::LeftButton);
            else if (std::string(c.what) == "cancel") QTest::mouseClick(form.CancelButton, Qt::LeftButton);
            else QTest::keyClick(&form, Qt::Key_Escape);
        });
        // Escape gives the same result as Cancel, 2.
        EXPECT_EQ(form.exec(), c.result);
    }
}

}  // namespace
