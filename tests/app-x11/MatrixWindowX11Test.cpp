// A routing matrix window on a real X server, driven with real input: clicks on the gate grid
// switch gates, a right click opens the gate's parameter menu (Escape closes it and switches
// nothing), and the keyboard reaches the grid by Tab and switches the current cell by Space.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "WindowTestSupport.h"
#include "KWDrawGrid.h"
#include "PXRoutingMatrix.h"
#include "TRoutingMatrixForm.h"
#include "XTestInput.h"

#include <X11/keysym.h>

namespace windowtest {
namespace {

class MatrixX11Test : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(input.IsOpen()) << "no X display with the XTEST extension";
        host->pane.setGeometry(40, 40, 500, 400);
        host->pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->pane));
    }
    QPoint OnCell(TRoutingMatrixForm* f, int col, int row) const
    {
        return f->GatesDrawGrid->mapToGlobal(f->GatesDrawGrid->CellRect(col, row).center());
    }
    void Click(QPoint at, int button = 1)
    {
        input.Click(at, button);
        QTest::qWait(100);
    }

    XTestInput input;
};

TEST_F(MatrixX11Test, GridAsAUserDrivesIt)
{
    PXContraption* c = Make("4x4Matrix");
    auto& m = *static_cast<PXRoutingMatrix*>(c->GetSignalProcessor());
    auto* f = Open<TF4x4MatrixForm>(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));

    // A left click on the top-right cell switches input 1 to output 4 on, a second one off.
    marks = 0;
    Click(OnCell(f, 3, 0));
    EXPECT_TRUE(m.Gate(0, 3).Get());
    EXPECT_GT(marks.load(), 0);
    EXPECT_TRUE(f->GatesDrawGrid->hasFocus()) << "the click gives the grid the keyboard";
    Click(OnCell(f, 3, 0));
    EXPECT_FALSE(m.Gate(0, 3).Get());

    // A right click opens the gate's parameter menu where the pointer is; Escape closes it.
    Click(OnCell(f, 1, 2), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, f->ParameterPopupMenu());
    EXPECT_EQ(f->PopupTargetIndex(), f->PropertyIndex("Gate3_2"));
    EXPECT_TRUE(menu->geometry().contains(OnCell(f, 1, 2) + QPoint(2, 2)));
    EXPECT_FALSE(f->_PXPropPopupSetValue->isEnabled());
    input.KeyClick(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 3000));
    EXPECT_FALSE(m.Gate(2, 1).Get()) << "the right click switched nothing";

    // Keys: the arrows walk the cells, Space switches the current one, Tab leaves for the edit.
    Click(OnCell(f, 0, 0));
    EXPECT_TRUE(m.Gate(0, 0).Get());
    input.KeyClick(XK_Right);
    input.KeyClick(XK_Down);
    QTest::qWait(50);
    input.KeyClick(XK_space);
    QTest::qWait(100);
    EXPECT_TRUE(m.Gate(1, 1).Get());
    EXPECT_EQ(f->GatesDrawGrid->Col(), 1);
    EXPECT_EQ(f->GatesDrawGrid->Row(), 1);
    input.KeyClick(XK_Tab);
    QTest::qWait(100);
    EXPECT_TRUE(f->FadeTimeEdit->isAncestorOf(QApplication::focusWidget())) << "Tab leads to the fade time";
}

}  // namespace
}  // namespace windowtest
