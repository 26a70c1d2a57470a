// Floating, docking by drag and screen positions of tool windows on a real X server.
#include "ControlAlign.h"
#include "TDock.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"
#include "ToolWindowDrag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// A form with docks on all four edges and one toolbar in the top dock.
struct Form {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TDock *top, *bottom, *left, *right;
    TToolbar* bar;

    Form()
    {
        form->setGeometry(200, 150, 600, 400);
        top = Dock(dpTop, "TopDock");
        bottom = Dock(dpBottom, "BottomDock");
        left = Dock(dpLeft, "LeftDock");
        right = Dock(dpRight, "RightDock");
        auto* client = new QWidget(form.get());
        SetControlAlign(client, alClient);
        bar = new TToolbar(top);
        bar->setObjectName("StandardToolbar");
        bar->SetHideWhenInactive(false);
        bar->SetDefaultDock(top);
        for (int i = 0; i < 3; ++i) new TToolbarButton(bar);
        new TToolbarSep(bar);
        new TToolbarButton(bar);
        bar->RelayoutBar();
        EnableAlignControls(form.get());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    TDock* Dock(TDockPosition p, const char* name)
    {
        auto* d = new TDock(form.get(), p);
        d->setObjectName(name);
        return d;
    }
    QPoint Global(QWidget* w, QPoint p) const { return w->mapToGlobal(p); }
};

void Send(TCustomToolWindow* bar, QEvent::Type type, QPoint global, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(bar->mapFromGlobal(global)), QPointF(global), button, buttons, modifiers);
    QApplication::sendEvent(bar, &e);
}

void Press(TCustomToolWindow* bar, QPoint global, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Send(bar, QEvent::MouseButtonPress, global, Qt::LeftButton, m);
}
void Move(TCustomToolWindow* bar, QPoint global) { Send(bar, QEvent::MouseMove, global, Qt::LeftButton); }
void Release(TCustomToolWindow* bar, QPoint global) { Send(bar, QEvent::MouseButtonRelease, global, Qt::NoButton); }

void Key(TCustomToolWindow* bar, QEvent::Type type, int key)
{
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
}

TEST(DockDrag, DragOutFloatsAndDragInDocksWithEventsInOrder)
{
    Form f;
    ASSERT_EQ(f.bar->DockedTo(), f.top);
    std::vector<std::string> events;
    bool visibleWhileHidden = true;
    f.bar->OnDockChanging = [&](TCustomToolWindow*) { events.push_back("Changing"); };
    f.bar->OnDockChangingEx = [&](TCustomToolWindow*, TDock*) { events.push_back("ChangingEx"); };
    f.bar->OnRecreating = [&](TCustomToolWindow*) { events.push_back("Recreating"); };
    f.bar->OnDockChangingHidden = [&](TCustomToolWindow* b, TDock*) {
        events.push_back("ChangingHidden");
        visibleWhileHidden = b->isVisible();
    };
    f.bar->OnMove = [&](TCustomToolWindow*) { events.push_back("Move"); };
    f.bar->OnRecreated = [&](TCustomToolWindow*) { events.push_back("Recreated"); };
    f.bar->OnDockChanged = [&](TCustomToolWindow*) { events.push_back("Changed"); };

    // Grab the handle and drop in the middle of the form.
    const QPoint grab = f.Global(f.bar, QPoint(5, 10));
    Press(f.bar, grab);
    ASSERT_TRUE(f.bar->Dragging());
    const QPoint drop = f.Global(f.form.get(), QPoint(300, 200));
    Move(f.bar, drop);
    EXPECT_EQ(f.bar->DragTarget(), nullptr);
    const QRect outline = f.bar->DragOutline();
    Release(f.bar, drop);
    EXPECT_FALSE(f.bar->Dragging());
    ASSERT_TRUE(f.bar->Floating());
    EXPECT_EQ(f.bar->BoundsRect(), outline);
    EXPECT_TRUE(f.bar->BoundsRect().contains(drop));
    QTRY_VERIFY(f.bar->FloatParent()->isVisible());
    EXPECT_EQ(f.bar->FloatParent()->geometry().topLeft(), outline.topLeft());  // where X put the window
    EXPECT_EQ(f.top->height(), 0);
    const std::vector<std::string> order = {"Changing", "ChangingEx", "Recreating", "ChangingHidden", "Move", "Recreated", "Changed"};
    EXPECT_EQ(events, order);
    EXPECT_FALSE(visibleWhileHidden);

    // Drag it by its caption onto the left dock: it docks there and stacks top to bottom.
    events.clear();
    const QPoint caption = f.bar->FloatParent()->geometry().topLeft() + QPoint(10, 8);
    Press(f.bar, caption);
    const QPoint overLeft = f.Global(f.form.get(), QPoint(2, 200));
    Move(f.bar, overLeft);
    EXPECT_EQ(f.bar->DragTarget(), f.left);
    Release(f.bar, overLeft);
    ASSERT_EQ(f.bar->DockedTo(), f.left);
    EXPECT_EQ(events, order);
    EXPECT_GT(f.bar->height(), f.bar->width());
    EXPECT_GT(f.left->width(), 0);
}

TEST(DockDrag, CtrlEscapeAndRefusedDocks)
{
    Form f;
    const QPoint grab = f.Global(f.bar, QPoint(5, 10));
    const QPoint overTop = f.Global(f.top, QPoint(300, 10));
    // Ctrl held: never docks; pressing and releasing Ctrl re-evaluates at once.
    Press(f.bar, grab, Qt::ControlModifier);
    Move(f.bar, overTop);
    EXPECT_EQ(f.bar->DragTarget(), nullptr);
    Key(f.bar, QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(f.bar->DragTarget(), f.top);
    Key(f.bar, QEvent::KeyPress, Qt::Key_Control);
    EXPECT_EQ(f.bar->DragTarget(), nullptr);
    // Esc ends without change.
    const QRect before = f.bar->geometry();
    Key(f.bar, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(f.bar->Dragging());
    EXPECT_EQ(f.bar->DockedTo(), f.top);
    EXPECT_EQ(f.bar->geometry(), before);
    Release(f.bar, overTop);
    EXPECT_EQ(f.bar->DockedTo(), f.top);

    // The top dock refuses: a drop over it floats the bar.
    int asked = 0;
    f.top->OnRequestDock = [&](TDock*, TCustomToolWindow*, bool& accept) {
        ++asked;
        accept = false;
    };
    Press(f.bar, grab);
    Move(f.bar, overTop);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(f.bar->DragTarget(), nullptr);
    Release(f.bar, overTop);
    EXPECT_TRUE(f.bar->Floating());

    // A bar not dockable to the left is never offered the left dock.
    f.bar->DockableTo = DockableToSet(dpTop) | DockableToSet(dpBottom);
    const QPoint caption = f.bar->FloatParent()->geometry().topLeft() + QPoint(10, 8);
    Press(f.bar, caption);
    Move(f.bar, f.Global(f.form.get(), QPoint(2, 200)));
    EXPECT_EQ(f.bar->DragTarget(), nullptr);
    Release(f.bar, f.Global(f.form.get(), QPoint(2, 200)));
    EXPECT_TRUE(f.bar->Floating());
}

TEST(DockDrag, DropsOpenRowsOrJoinThem)
{
    Form f;
    auto* second = new TToolbar(f.top);
    second->SetHideWhenInactive(false);
    new TToolbarButton(second);
    second->SetDockPos(300);
    second->RelayoutBar();
    ASSERT_EQ(f.top->HighestRowIndex(), 0);
    // Dropped 3 pixels above the first row's top: a new first row.
    const QPoint grab = f.Global(second, QPoint(5, 13));
    Press(second, grab);
    Move(second, f.Global(f.top, QPoint(150, 13 - 3 - 13)));
    EXPECT_EQ(second->DragTarget(), f.top);
    Release(second, f.Global(f.top, QPoint(150, 13 - 3 - 13)));
    EXPECT_EQ(second->DockRow(), 0);
    EXPECT_EQ(f.bar->DockRow(), 1);
    EXPECT_EQ(f.top->height(), 2 * 26);
    // Dropped in the middle of row 1: it joins that row at the outline's position (its own row,
    // now empty, goes).
    Press(second, f.Global(second, QPoint(5, 13)));
    Move(second, f.Global(f.top, QPoint(200, 26 + 13)));
    Release(second, f.Global(f.top, QPoint(200, 26 + 13)));
    EXPECT_EQ(second->DockRow(), f.bar->DockRow());
    EXPECT_EQ(f.top->HighestRowIndex(), 0);
    EXPECT_EQ(second->x(), 200 - 5);
    EXPECT_EQ(f.top->height(), 26);
}

TEST(DockDrag, DoubleClicksCloseButtonAndScreenPositions)
{
    Form f;
    // Double-click floats a docked bar at its last floating position...
    f.bar->SetFloatingPosition(QPoint(500, 400));
    QTest::mouseDClick(f.bar, Qt::LeftButton, {}, QPoint(5, 10));
    ASSERT_TRUE(f.bar->Floating());
    EXPECT_EQ(f.bar->BoundsRect().topLeft(), QPoint(500, 400));
    // ...and docks a floating one at the start of its default dock's first row.
    auto* other = new TToolbar(f.top);
    new TToolbarButton(other);
    other->RelayoutBar();
    QTest::mouseDClick(f.bar, Qt::LeftButton, {}, QPoint(10, 8));
    ASSERT_EQ(f.bar->DockedTo(), f.top);
    EXPECT_EQ(f.top->DockedBars().first(), f.bar);
    EXPECT_EQ(f.bar->DockPos(), 0);

    // Close button: released outside keeps the bar, inside hides it and reports once.
    f.bar->SetDockedTo(nullptr);
    ASSERT_TRUE(f.bar->Floating());
    int closes = 0;
    f.bar->OnClose = [&](TCustomToolWindow*) { ++closes; };
    const QPoint close = f.bar->CloseButtonRect().center();
    QTest::mousePress(f.bar, Qt::LeftButton, {}, close);
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(2, f.bar->height() - 3));
    EXPECT_TRUE(f.bar->Visible());
    EXPECT_EQ(closes, 0);
    QTest::mousePress(f.bar, Qt::LeftButton, {}, close);
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, close);
    EXPECT_FALSE(f.bar->Visible());
    QTRY_VERIFY(!f.bar->FloatParent()->isVisible());
    EXPECT_EQ(closes, 1);
    f.bar->SetVisible(true);

    // Partly off screen stays; entirely off screen comes onto the nearest work area.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    f.bar->SetBounds(work.right() - 10, 300, f.bar->width(), f.bar->height());
    f.bar->KeepOnScreen(true);
    EXPECT_EQ(f.bar->BoundsRect().left(), work.right() - 10);
    f.bar->SetBounds(work.right() + 500, work.bottom() + 500, f.bar->width(), f.bar->height());
    f.bar->KeepOnScreen(true);
    EXPECT_TRUE(work.contains(f.bar->BoundsRect()));
    EXPECT_EQ(f.bar->BoundsRect().bottomRight(), work.bottomRight());
    QTRY_COMPARE(f.bar->FloatParent()->geometry(), f.bar->BoundsRect());

    // A floating outline keeps at least 4 pixels of caption below the work area's top.
    const QPoint caption = f.bar->FloatParent()->geometry().topLeft() + QPoint(10, 8);
    Press(f.bar, caption);
    Move(f.bar, QPoint(work.center().x(), work.top() - 300));
    EXPECT_GE(f.bar->DragOutline().top(), work.top() - f.bar->FloatingFrameThickness() - kFloatingCaptionHeight + 4);
    Key(f.bar, QEvent::KeyPress, Qt::Key_Escape);
}

TEST(DockDrag, FloatingBarsHideWhileTheFormIsHidden)
{
    Form f;
    f.bar->SetDockedTo(nullptr);
    QTRY_VERIFY(f.bar->FloatParent()->isVisible());
    f.form->hide();
    QTRY_VERIFY(!f.bar->FloatParent()->isVisible());
    f.form->show();
    QTRY_VERIFY(f.bar->FloatParent()->isVisible());
    // Hiding while inactive: no active window here, so the bar goes when it asks for it.
    QApplication::setActiveWindow(nullptr);
    f.bar->SetHideWhenInactive(true);
    EXPECT_FALSE(f.bar->FloatParent()->isVisible());
    f.form->activateWindow();
    QApplication::setActiveWindow(f.form.get());
    QTRY_VERIFY(f.bar->FloatParent()->isVisible());
}

}  // namespace
