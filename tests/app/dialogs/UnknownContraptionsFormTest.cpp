#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <optional>

#include "ModalDialogs.h"
#include "TUnknownContraptionsForm.h"

namespace {
using Rows = std::vector<std::pair<std::string, int>>;

Rows Shown(const QTreeWidget* list)
{
    Rows rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back({list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toInt()});
    return rows;
}
}  // namespace

TEST(UnknownContraptionsForm, NamesAreCountedAndSorted)
{
    const std::pair<std::vector<std::string>, Rows> cases[] = {
        {{"B", "A", "B"}, {{"A", 1}, {"B", 2}}},
        {{"vstfoo", "VSTFoo", "vstfoo"}, {{"VSTFoo", 1}, {"vstfoo", 2}}},
        {{"Zeta", "alpha", "Beta"}, {{"alpha", 1}, {"Beta", 1}, {"Zeta", 1}}},
        {{}, {}},
    };
    for (const auto& [names, rows] : cases) EXPECT_EQ(TUnknownContraptionsForm::CountNames(names), rows);
}

// In a small font the design's memo holds the text and nothing moves; in larger ones the memo grows
// until the whole text shows (nothing to scroll), and the list, the button and the dialog's edge
// keep their distances below it.
TEST(UnknownContraptionsForm, TheWholeTextShowsInAnyFont)
{
    // The application's font at a size while it lives (the dialog takes it when it is made).
    struct ApplicationFont {
        explicit ApplicationFont(int pixels)
        {
            QFont font = saved;
            font.setPixelSize(pixels);
            QApplication::setFont(font);
        }
        ~ApplicationFont() { QApplication::setFont(saved); }
        const QFont saved = QApplication::font();
    };
    struct Case {
        int pixels;
        std::optional<bool> grows;  // whether the memo grows, where every family of fonts agrees
    };
    for (const Case c : {Case{8, false}, Case{12, {}}, Case{16, {}}, Case{24, true}}) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels");
        const ApplicationFont font(c.pixels);
        TUnknownContraptionsForm form;
        ASSERT_EQ(form.Memo1->fontInfo().pixelSize(), c.pixels);
        form.show();
        QApplication::processEvents();
        // The text's end lies within the memo, its start at the top.
        QTextCursor end(form.Memo1->document());
        end.movePosition(QTextCursor::End);
        EXPECT_LE(form.Memo1->cursorRect(end).bottom(), form.Memo1->viewport()->height()) << "the whole text shows";
        EXPECT_EQ(form.Memo1->verticalScrollBar()->value(), 0);
        EXPECT_GE(form.Memo1->height(), 117);
        if (c.grows) {
            EXPECT_EQ(form.Memo1->height() > 117, *c.grows);
        }
        EXPECT_EQ(form.ListView1->y() - form.Memo1->geometry().bottom(), 3);
        EXPECT_EQ(form.Button1->y() - form.ListView1->geometry().bottom(), 14);
        EXPECT_EQ(form.height() - form.Button1->geometry().bottom(), 11);
    }
}

TEST(UnknownContraptionsForm, ExecuteListsTheRowsAndOkCloses)
{
    QWidget owner;  // a window in a corner of the screen asks
    owner.setGeometry(0, 0, 160, 120);
    owner.show();
    TUnknownContraptionsForm form(&owner);
    EXPECT_EQ(form.windowTitle(), "Document Contains Unavailable Contraptions");
    EXPECT_EQ(form.ListView1->headerItem()->text(0), "Contraption ");
    EXPECT_EQ(form.ListView1->headerItem()->text(1), "Times Used");
    EXPECT_EQ(form.Button1->text(), "OK");
    EXPECT_EQ(form.Memo1->toPlainText(),
              "The selected Tessivox document could not be opened successfully as "
              "it makes use of contraptions that are unavailable. The available portions of "
              "the document will be loaded into a new untitled document.\n"
              "\n"
              "Unavailable contraptions used by this document are listed below, these are "
              "likely to be third-party plugins. To open the document successfully, exit "
              "Tessivox and install the listed plugins.");
    EXPECT_TRUE(form.Memo1->isReadOnly());
    // The design's places, all but the picture moved down by what the memo grew for this font.
    const int grown = form.Memo1->height() - 117;
    EXPECT_GE(grown, 0);
    const std::pair<QWidget*, QRect> places[] = {
        {form.Image1, QRect(11, 11, 32, 32)},
        {form.Memo1, QRect(60, 11, 352, 117 + grown)},
        {form.ListView1, QRect(58, 130 + grown, 352, 103)},
        {form.Button1, QRect(335, 246 + grown, 76, 24)},
    };
    for (const auto& [widget, place] : places) EXPECT_EQ(widget->geometry(), place);
    EXPECT_EQ(form.size(), QSize(426, 280 + grown));
    EXPECT_EQ(form.ListView1->columnWidth(0), 248);
    EXPECT_EQ(form.ListView1->columnWidth(1), 100);
    EXPECT_TRUE(form.Button1->isDefault());

    for (int run = 0; run < 2; ++run) {  // a second report starts from an empty list
        Rows shown;
        bool focusMoved = false;
        QPoint centre, screenCentre;
        WhenOpen<TUnknownContraptionsForm>([&](TUnknownContraptionsForm* f) {
            shown = Shown(f->ListView1);
            centre = f->geometry().center();
            screenCentre = f->screen()->availableGeometry().center();
            f->activateWindow();
            // Focus moves only inside the active window; the dialog becomes active a little after
            // it shows.
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
            f->ListView1->setFocus();
            QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            focusMoved = f->Button1->hasFocus() || QApplication::focusWidget() == f->Button1;
            QTest::mouseClick(f->Button1, Qt::LeftButton);
        });
        EXPECT_EQ(form.Execute({"VSTBar", "VSTFoo", "VSTBar"}), QDialog::Accepted);
        EXPECT_EQ(shown, (Rows{{"VSTBar", 2}, {"VSTFoo", 1}}));
        EXPECT_TRUE(focusMoved) << "a click on the text gives the focus to the button";
        EXPECT_LE((centre - screenCentre).manhattanLength(), 2) << "shown in the middle of the screen";
    }
}
