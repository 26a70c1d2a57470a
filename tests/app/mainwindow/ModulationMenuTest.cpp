// The Control menu's "Parameter Modulation..." (F3) on the program's own forms.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "PXDocument.h"
#include "TConfigAutomationForm.h"

namespace {

// The handler passed to WhenOpen is set before the menu item fires; it inspects the modal dialog
// while it is open and closes it with OK, and the checked flag shows afterwards that it really
// ran.
TEST_F(MainWindowTest, F3OpensTheModulationDialogWithNothingSelected)
{
    StartShown();
    ASSERT_NE(ConfigAutomationForm, nullptr);
    EXPECT_EQ(form->ConfigureModulationItem->shortcut(), QKeySequence(Qt::Key_F3));
    PXDocument* document = PXDocument::Instance();
    // The document gets one contraption so that the dialog's tree has exactly one top-level row to
    // check, named after that contraption.
    ASSERT_TRUE(document->NewContraption("TestGen", nullptr));
    bool checked = false;
    WhenOpen<TConfigAutomationForm>([&](TConfigAutomationForm* d) {
        EXPECT_EQ(d, ConfigAutomationForm) << "the dialog made at start-up";
        EXPECT_EQ(d->windowTitle(), "Parameter Modulation");
        ASSERT_EQ(d->TreeView1->topLevelItemCount(), 1);
        EXPECT_EQ(d->TreeView1->topLevelItem(0)->text(0), "TestGen_1");
        EXPECT_FALSE(d->TreeView1->topLevelItem(0)->isExpanded());
        EXPECT_TRUE(d->ParameterNameLabel->text().isEmpty());
        // With nothing selected the dialog shows no controller and an empty parameter label.
        EXPECT_EQ(d->ShownController(), nullptr);
        checked = true;
        d->OKButton->click();
    });
    form->ConfigureModulationItem->trigger();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(document->IsModified()) << "Close counts as an edit of the patch";
}

}  // namespace
