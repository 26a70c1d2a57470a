// The mixing and routing types in the main window: their places in the New menu, and the windows
// of inserted nodes.
#include <QLabel>
#include <QMenu>

#include "MainWindowFixture.h"
#include "PXContraption.h"
#include "PXContraptionWindowHost.h"
#include "PXDocument.h"
#include "TPatternedScrollBox.h"
#include "TContraptionFormState.h"
#include "TMonoMixerForm.h"
#include "TRoutingMatrixForm.h"

namespace {

// Collects every action's text in menu order, separators included, so the exact comparisons below
// also check that nothing else sits in the submenu.
QStringList Captions(const QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions()) list << a->text();
    return list;
}

// Finds the first action that has a submenu and exactly this caption; returns nullptr when none
// matches, which the ASSERTs below catch.
QMenu* SubmenuOf(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == caption) return a->menu();
    return nullptr;
}

// Matches the caption exactly, whether or not the action has a submenu.
QAction* ItemOf(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

TEST_F(MainWindowTest, MixingTypesInsertFromTheMixersAndBussesMenus)
{
    StartShown();
    QMenu* mixers = SubmenuOf(form->PatcherNewItem, "Mixers");
    QMenu* busses = SubmenuOf(form->PatcherNewItem, "Busses");
    ASSERT_NE(mixers, nullptr);
    ASSERT_NE(busses, nullptr);
    QStringList expectedMixers;
    // Three families times six sizes give 18 mixer captions, from M2Mixer to P12Mixer, followed by
    // eight single types, so 26 entries in this order.
    for (const char* family : {"M", "S", "P"})
        for (int n : {2, 3, 4, 6, 8, 12}) expectedMixers << QStringLiteral("%1%2Mixer").arg(family).arg(n);
    expectedMixers << "Crossfader" << "4x4Matrix" << "8x8Matrix" << "MGain" << "SGain" << "QGain" << "OGain" << "Invert";
    EXPECT_EQ(Captions(mixers), expectedMixers);
    QStringList expectedBusses;
    // Two families times six sizes give 12 buss captions, M2Buss to S12Buss.
    for (const char* family : {"M", "S"})
        for (int n : {2, 3, 4, 6, 8, 12}) expectedBusses << QStringLiteral("%1%2Buss").arg(family).arg(n);
    EXPECT_EQ(Captions(busses), expectedBusses);

    // Inserted from the menu, then opened as a double click on its node opens it.
    form->popupX = 200;
    form->popupY = 120;
    ItemOf(mixers, "M12Mixer")->trigger();
    ItemOf(mixers, "8x8Matrix")->trigger();
    PXDocument* document = PXDocument::Instance();
    // Each trigger inserts one contraption in order, so index 0 is the mixer and index 1 is the
    // matrix.
    ASSERT_EQ(document->GetContraptionCount(), 2);
    PXContraption* mixer = document->GetContraption(0);
    PXContraption* matrix = document->GetContraption(1);
    // The first M12Mixer in the document takes the caption with the suffix _1.
    EXPECT_EQ(mixer->GetName(), "M12Mixer_1");
    mixer->ShowForm();
    matrix->ShowForm();
    auto* mf = dynamic_cast<TMonoMixerForm*>(mixer->GetFormState().form);
    auto* xf = dynamic_cast<TF8x8MatrixForm*>(matrix->GetFormState().form);
    ASSERT_NE(mf, nullptr);
    ASSERT_NE(xf, nullptr);
    EXPECT_TRUE(ContraptionWindowPane()->isAncestorOf(mf)) << "in the pane of the contraption windows";
    EXPECT_TRUE(mf->isVisible());
    EXPECT_EQ(mf->width(), 600);
    EXPECT_EQ(mf->_PXFormLabel->text(), QStringLiteral("M12Mixer_1"));
    // Both windows open in the same pane, so no overlap shows that the second was placed away from
    // the first.
    EXPECT_FALSE(mf->geometry().intersects(xf->geometry())) << "the second window finds a free place";
}

}  // namespace
