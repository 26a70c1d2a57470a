// Every shortcut of the main window's menus pressed while a text field has the keyboard focus, with
// real keys on the program's own forms: the toolbar's tempo field, a number field of a contraption
// window (LoopPlayer's Bars) and the notes window's text. Each menu command acts as it does from
// the patcher (Ctrl+E opens the export dialog from the tempo field as Ctrl+S and F3 always did),
// and the keys a text field uses for itself (cut, copy, paste, undo, select all, Delete) edit the
// field's text and leave the patch alone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "KWNumberEdit.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "ProgramDocuments.h"
#include "TContraptionFormState.h"
#include "TLoopPlayerForm.h"
#include "TMainForm.h"
#include "TNotesForm.h"
#include "TempDir.h"
#include "XTestInput.h"

// Last: the X headers define macros that clash with names above.
#include <X11/keysym.h>

namespace {

// The patch the shortcuts act on: a TestGen into SoundOut (so that Export is offered) and a
// LoopPlayer with its window open, the notes window shown with one line of text.
std::string ShortcutsDocument()
{
    return DocumentHead() + "notes:\r\n\t1 600 400 300 120\r\n\tnotes\r\ncontraptions:\r\n" +
           ContraptionLine("TestGen", "TestGen_1", "{ 0.25, 440, 1 }", {40, 40}) +
           ContraptionLine("SoundOut", "SoundOut", "{ \"\", 0, 0, 0, 300 }", {40, 150}) +
           ContraptionLine("LoopPlayer", "LoopPlayer_1", "{ \"\", 2, 1, 0, 0 }", {160, 40}, true, {10, 10}) +
           "connections:\r\n\tTestGen_1\t0\tSoundOut\t0\r\n\tTestGen_1\t0\tSoundOut\t1\r\ncontrollers:\r\nend\r\n";
}

// The file's identity on the disk: a save writes a new file over it.
std::pair<ino_t, int64_t> Stamp(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {0, 0};
    return {info.st_ino, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

struct Chord {
    unsigned long key;
    bool ctrl = false;
};

// One shortcut and what it must do from the field: open a modal window of a class (closed again
// by the test), save the document, or edit the field's text (`text` of the text before the keys
// and of the field's first text).
struct Row {
    const char* name;
    std::vector<Chord> keys;
    const char* opens = nullptr;  // class name of the modal window the keys open
    bool saves = false;
    std::function<QString(const QString& before, const QString& first)> text = {};
    QString clipboard = {};  // put on the clipboard before the keys (Paste)
};

class ShortcutsFromTextFieldsOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.IsOpen()) << "no X display";
        ASSERT_TRUE(folder.isValid());
        path = folder.path() + "/shortcuts.pxh";
        {
            std::ofstream out(path, std::ios::binary);
            out << ShortcutsDocument();
        }
        ShowFreshMainWindow(PXRegisterContraptionTypes, 700);
        if (HasFatalFailure()) return;
        MainForm->ReopenItemClick(path);
        ASSERT_EQ(PXDocument::Instance()->GetContraptionCount(), 3);
        QTest::qWait(300);
    }

    void TearDown() override { CloseMainWindowWithoutSaving(); }

    // Clicks into the field, as a user does before typing there.
    void Focus(QWidget* field)
    {
        QWidget* surface = qobject_cast<QPlainTextEdit*>(field) ? static_cast<QPlainTextEdit*>(field)->viewport() : field;
        const QPoint at = surface->mapToGlobal(QPoint(std::min(surface->width() - 4, 40), surface->height() / 2));
        x.Move(at);
        QTest::qWait(60);
        x.Click(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 3000)) << "the field took the focus";
        QTest::qWait(100);
    }

    void Press(const Chord& chord)
    {
        if (chord.ctrl) x.Key(XK_Control_L, true);
        QTest::qWait(30);
        x.KeyClick(chord.key);
        QTest::qWait(30);
        if (chord.ctrl) x.Key(XK_Control_L, false);
        QTest::qWait(120);
    }

    // Presses `row`'s keys with `field` focused; the class names of the modal windows that opened
    // meanwhile (each closed as a user would: a message box's Cancel, a dialog's close).
    std::vector<std::string> Run(const Row& row, QWidget* field)
    {
        std::vector<std::string> opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            opened.push_back(modal->metaObject()->className());
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Cancel))
                box->button(QMessageBox::Cancel)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        closer.start(50);
        Focus(field);
        for (const Chord& chord : row.keys) Press(chord);
        QTest::qWait(400);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        return opened;
    }

    void RunTable(QWidget* field, const std::function<QString()>& text)
    {
        const std::vector<Row> rows = {
            {"Ctrl+N", {{XK_n, true}}, "QMessageBox"},  // the question whether to save the changes
            {"Ctrl+O", {{XK_o, true}}, "QMessageBox"},
            {"Ctrl+S", {{XK_s, true}}, nullptr, true},
            {"Ctrl+E", {{XK_e, true}}, "TExportAsWaveForm"},
            {"F3", {{XK_F3}}, "TConfigAutomationForm"},
            {"F4", {{XK_F4}}, "TSettingsForm"},
            {"Ctrl+A Ctrl+C Ctrl+X", {{XK_a, true}, {XK_c, true}, {XK_x, true}}, nullptr, false,
             [](const QString&, const QString&) { return QString(); }},
            {"Ctrl+Z", {{XK_z, true}}, nullptr, false, [](const QString&, const QString& first) { return first; }},
            {"Home Delete", {{XK_Home}, {XK_Delete}}, nullptr, false,
             [](const QString& before, const QString&) { return before.mid(1); }},
            {"Ctrl+A Ctrl+V", {{XK_a, true}, {XK_v, true}}, nullptr, false,
             [](const QString&, const QString&) { return QStringLiteral("3"); }, QStringLiteral("3")},
            {"Ctrl+Y", {{XK_y, true}}, nullptr, false, [](const QString& before, const QString&) { return before; }},
        };
        const QString first = text();
        PXDocument* doc = PXDocument::Instance();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // A changed patch, so that New and Open ask first and Save writes.
            doc->SetModified();
            MainForm->UpdateCaption();
            if (!row.clipboard.isEmpty()) QApplication::clipboard()->setText(row.clipboard);
            const QString before = text();
            const auto stamp = Stamp(path);
            const std::vector<std::string> opened = Run(row, field);

            if (row.opens) {
                EXPECT_EQ(opened, std::vector<std::string>{row.opens}) << "the shortcut's command ran";
            } else {
                EXPECT_TRUE(opened.empty()) << opened.front();
            }
            if (row.saves) {
                EXPECT_NE(Stamp(path), stamp) << "Ctrl+S wrote the document";
                EXPECT_FALSE(doc->IsModified());
            }
            if (row.text) {
                EXPECT_EQ(text().toStdString(), row.text(before, first).toStdString()) << "the field's own keys";
                if (row.keys.back().key == XK_x) {
                    EXPECT_EQ(QApplication::clipboard()->text(), before);
                }
            }
            // The patch is as it was: no command went to the patcher.
            EXPECT_EQ(doc->GetContraptionCount(), 3);
        }
    }

    XTestInput x;
    TempDir folder;
    std::string path;
};

TEST_F(ShortcutsFromTextFieldsOnXvfb, FromTheTempoField)
{
    QLineEdit* field = MainForm->TempoNumberEdit->Editor();
    RunTable(field, [field] { return field->text(); });
}

TEST_F(ShortcutsFromTextFieldsOnXvfb, FromANumberFieldOfAContraptionWindow)
{
    PXContraption* loop = PXDocument::Instance()->GetContraption(2);
    auto* window = dynamic_cast<TLoopPlayerForm*>(loop->GetFormState().form);
    ASSERT_NE(window, nullptr);
    QLineEdit* field = window->BarsNumberEdit->Editor();
    ASSERT_EQ(field->text(), "2");
    RunTable(field, [field] { return field->text(); });
}

TEST_F(ShortcutsFromTextFieldsOnXvfb, FromTheNotesWindowsText)
{
    ASSERT_NE(NotesForm, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return NotesForm->isVisible(); }, 3000));
    QPlainTextEdit* memo = NotesForm->Memo;
    memo->setPlainText(QStringLiteral("2"));
    RunTable(memo, [memo] { return memo->toPlainText(); });
}

}  // namespace
