#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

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
    EXPECT_EQ(form.Button1->geometry(), QRect(335, 246, 76, 24));
    EXPECT_EQ(form.Memo1->toPlainText(),
              "The selected Tessivox document could not be opened successfully as \n"
              "it makes use of contraptions that are unavailable. The available portions of \n"
              "the document will be loaded into a new untitled document.\n"
              "\n"
              "Unavailable contraptions used by this document are listed below, these are \n"
              "likely to be third-party plugins. To open the document successfully, exit \n"
              "Tessivox and install the listed plugins.");
    EXPECT_TRUE(form.Memo1->isReadOnly());
    const std::pair<QWidget*, QRect> places[] = {
        {form.Image1, QRect(11, 11, 32, 32)},
        {form.Memo1, QRect(60, 11, 352, 117)},
        {form.ListView1, QRect(58, 130, 352, 103)},
        {form.Button1, QRect(335, 246, 76, 24)},
    };
    for (const auto& [widget, place] : places) EXPECT_EQ(widget->geometry(), place);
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
