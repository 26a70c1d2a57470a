#include <gtest/gtest.h>

#include <QScrollArea>

#include "ControlAlign.h"
#include "MainWindowFixture.h"
#include "PXPaneLayout.h"
#include "TPatternedScrollBox.h"
#include "TWinSplit.h"

TEST(PaneArithmetic, SharedAndUncrowdedSizes)
{
    struct Shared {
        int pane, total, room, expected;
    };
    const Shared shared[] = {
        {300, 1000, 500, 150},  // keeps its share
        {900, 1000, 500, 450},  // 450 leaves 50: allowed
        {990, 1000, 500, 470},  // at most room - 30
        {100, 300, 30, 0},      // room at the limit: nothing left to give
        {100, 300, 20, 0},      // below it: never negative
        {100, 300, 0, 0},
        {100, 0, 200, 100},     // no total: the pane as it is, within the room
    };
    for (const Shared& c : shared)
        EXPECT_EQ(PXPaneLayout::SharedSize(c.pane, c.total, c.room), c.expected) << c.pane << "/" << c.total << " in " << c.room;
    struct Crowded {
        int pane, room, expected;
    };
    const Crowded crowded[] = {{100, 500, 100}, {470, 500, 250}, {469, 500, 469}, {10, 30, 15}, {0, 20, 10}, {0, -10, 0}};
    for (const Crowded& c : crowded) EXPECT_EQ(PXPaneLayout::UncrowdedSize(c.pane, c.room), c.expected) << c.pane << " in " << c.room;
    struct Fitted {
        int wanted, wantedRoom, room, expected;
    };
    const Fitted fitted[] = {
        {180, 0, 1600, 180},   // the design size in any room that holds it
        {180, 0, 100, 70},     // limited by the room only
        {180, 0, 2, 0},        // never negative
        {973, 782, 1600, 973}, // a larger room gives the wanted size back
        {973, 782, 782, 752},  // in its own room: limited to room - 30
        {200, 800, 400, 100},  // a smaller room: its share
    };
    for (const Fitted& c : fitted)
        EXPECT_EQ(PXPaneLayout::FittedSize(c.wanted, c.wantedRoom, c.room), c.expected)
            << c.wanted << " of " << c.wantedRoom << " in " << c.room;
}

namespace {

class Panes : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        StartShown();
        form->ContentArea->resize(800, 500);
        form->Panel2->resize(200, form->Panel2->height());
        form->AutomationPanel->resize(form->AutomationPanel->width(), 109);
        AlignControls(form->ContentArea);
    }
    int W() const { return form->ContentArea->width(); }
    int H() const { return form->ContentArea->height(); }
};

}  // namespace

TEST_F(Panes, PatcherAndPropertiesToggles)
{
    ASSERT_EQ(W(), 800);
    EXPECT_EQ(form->Panel2->geometry(), QRect(0, 0, 200, H() - 113));
    EXPECT_EQ(form->ScrollBox->geometry().left(), 203);
    EXPECT_EQ(form->ScrollBox->width(), 597);

    // Patcher hidden with the properties shown: the properties pane takes the width.
    form->PatcherPaneItemClick();
    EXPECT_FALSE(form->PatcherPaneItem->isChecked());
    EXPECT_TRUE(form->Panel2->isHidden());
    EXPECT_TRUE(form->WinSplit1->isHidden());
    EXPECT_EQ(form->ScrollBox->geometry(), QRect(0, 0, 800, H() - 113));

    // Shown again while it would leave less than 30 pixels: half the width.
    form->Panel2->resize(780, form->Panel2->height());
    form->PatcherPaneItemClick();
    EXPECT_TRUE(form->PatcherPaneItem->isChecked());
    EXPECT_EQ(form->Panel2->width(), 400);
    EXPECT_FALSE(form->WinSplit1->isHidden());
    EXPECT_EQ(form->WinSplit1->x(), 400);
    EXPECT_EQ(form->ScrollBox->x(), 403);

    // Properties hidden with the patcher shown: the patcher fills the upper part.
    form->PropertiesPaneItemClick();
    EXPECT_TRUE(form->ScrollBox->isHidden());
    EXPECT_TRUE(form->WinSplit1->isHidden());
    EXPECT_EQ(GetControlAlign(form->Panel2), alClient);
    EXPECT_EQ(form->Panel2->width(), 800);

    // Properties shown again: the patcher goes back to the left.
    form->PropertiesPaneItemClick();
    EXPECT_EQ(GetControlAlign(form->Panel2), alLeft);
    EXPECT_EQ(form->Panel2->width(), 400);  // 800 - 30 <= 800: half
    EXPECT_FALSE(form->ScrollBox->isHidden());
}

TEST_F(Panes, BothUpperPanesHiddenLetTheAutomationPaneFill)
{
    form->PatcherPaneItemClick();
    form->PropertiesPaneItemClick();
    EXPECT_TRUE(form->WinSplit2->isHidden());
    EXPECT_EQ(GetControlAlign(form->AutomationPanel), alClient);
    EXPECT_EQ(form->AutomationPanel->geometry(), QRect(0, 0, 800, H()));

    // The patcher shown again: the automation pane goes back to the bottom, at least 30 high.
    form->PatcherPaneItemClick();
    EXPECT_EQ(GetControlAlign(form->AutomationPanel), alBottom);
    EXPECT_GE(form->AutomationPanel->height(), 30);
    EXPECT_FALSE(form->WinSplit2->isHidden());
    EXPECT_EQ(form->WinSplit2->geometry().bottom() + 1, form->AutomationPanel->y());
    EXPECT_EQ(form->Panel2->y(), 0);
    EXPECT_EQ(form->Panel2->height() + form->WinSplit2->height() + form->AutomationPanel->height(), H());

    // Automation hidden and shown with nothing above it.
    form->PatcherPaneItemClick();
    form->AutomationPaneItemClick();
    EXPECT_TRUE(form->AutomationPanel->isHidden());
    form->AutomationPaneItemClick();
    EXPECT_EQ(GetControlAlign(form->AutomationPanel), alClient);
    EXPECT_FALSE(form->AutomationPanel->isHidden());
}

TEST_F(Panes, AutomationShownWhenItWouldCrowdTheUpperPanes)
{
    form->AutomationPaneItemClick();  // hide
    EXPECT_TRUE(form->AutomationPanel->isHidden());
    EXPECT_TRUE(form->WinSplit2->isHidden());
    form->AutomationPanel->resize(form->AutomationPanel->width(), H() - 30);
    form->AutomationPaneItemClick();  // show: H - 30 <= its height, so half
    EXPECT_EQ(form->AutomationPanel->height(), H() / 2);
    EXPECT_FALSE(form->WinSplit2->isHidden());
    EXPECT_EQ(form->AutomationPanel->geometry().bottom(), H() - 1);
}

TEST_F(Panes, GrowingGivesThePanesTheirSizesBack)
{
    // The area passes through a tiny size (as while the window is built) and grows again.
    form->ContentArea->resize(100, 60);
    EXPECT_LT(form->Panel2->width(), 200);
    EXPECT_LT(form->AutomationPanel->height(), 109);
    form->ContentArea->resize(800, 500);
    EXPECT_EQ(form->Panel2->width(), 200);
    EXPECT_EQ(form->AutomationPanel->height(), 109);

    // A document's width larger than the area: limited now, given when the area grows.
    form->SetPatcherPaneWidth(973);
    EXPECT_EQ(form->Panel2->width(), 770);
    form->ContentArea->resize(1600, 500);
    EXPECT_EQ(form->Panel2->width(), 973);
    EXPECT_EQ(form->WinSplit1->x(), 973);

    // A drag to a new width makes that the wanted one.
    form->Panel2->resize(300, form->Panel2->height());
    form->ContentArea->resize(800, 500);
    EXPECT_EQ(form->Panel2->width(), 150);  // its share of 1600
    form->ContentArea->resize(1600, 500);
    EXPECT_EQ(form->Panel2->width(), 300);
}

TEST_F(Panes, PaneWithoutSizeShownAgainGetsItsDesignSize)
{
    form->AutomationPaneItemClick();  // hide
    form->AutomationPanel->resize(form->AutomationPanel->width(), 0);
    form->AutomationPaneItemClick();  // show
    EXPECT_EQ(form->AutomationPanel->height(), 109);
    form->PropertiesPaneItemClick();  // hide: the patcher fills the upper part
    form->PatcherPaneItemClick();     // hide
    form->Panel2->resize(0, form->Panel2->height());
    form->PropertiesPaneItemClick();  // show
    form->PatcherPaneItemClick();     // show
    EXPECT_EQ(form->Panel2->width(), 180);
}

TEST_F(Panes, ShrinkingKeepsTheSharesAndNeverGoesNegative)
{
    // Width: the patcher keeps its share of 800.
    form->ContentArea->resize(400, 500);
    EXPECT_EQ(form->Panel2->width(), 100);  // 400 x 200/800
    EXPECT_EQ(form->ScrollBox->width(), 400 - 103);
    EXPECT_EQ(form->WinSplit1->MaxTargetSize(), 370u);
    // Height: a height the user gave keeps its share (the design height stays while it fits).
    form->AutomationPanel->resize(form->AutomationPanel->width(), 110);
    AlignControls(form->ContentArea);
    const int before = form->AutomationPanel->height();
    const int total = form->Panel2->height() + 4 + before;
    form->ContentArea->resize(400, 250);
    EXPECT_EQ(form->AutomationPanel->height(), static_cast<int>(250 * (static_cast<float>(before) / total)));
    EXPECT_EQ(form->Panel2->height(), 250 - form->AutomationPanel->height() - 4);
    EXPECT_EQ(form->WinSplit2->MaxTargetSize(), 220u);

    // At and below the 30-pixel limits.
    for (const QSize size : {QSize(30, 30), QSize(29, 20), QSize(3, 4), QSize(0, 0)}) {
        form->ContentArea->resize(size);
        for (QWidget* pane : std::initializer_list<QWidget*>{form->Panel2, form->ScrollBox, form->AutomationPanel}) {
            EXPECT_GE(pane->width(), 0) << size.width() << "x" << size.height();
            EXPECT_GE(pane->height(), 0) << size.width() << "x" << size.height();
        }
        EXPECT_GE(form->WinSplit1->MaxTargetSize(), 1u);
        EXPECT_GE(form->WinSplit2->MaxTargetSize(), 1u);
        form->PatcherPaneItemClick();
        form->PatcherPaneItemClick();
        form->AutomationPaneItemClick();
        form->AutomationPaneItemClick();
        for (QWidget* pane : std::initializer_list<QWidget*>{form->Panel2, form->ScrollBox, form->AutomationPanel}) {
            EXPECT_GE(pane->width(), 0);
            EXPECT_GE(pane->height(), 0);
        }
    }
}
