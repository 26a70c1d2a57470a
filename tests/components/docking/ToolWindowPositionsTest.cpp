// Tool-window positions saved to and restored from the settings store.
#include "Registry.h"
#include "TDock.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "ToolWindowPositions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// Settings key under which these tests save and read toolbar positions; each toolbar gets a subkey
// named after its object name.
const std::string kKey = "\\Software\\Vellomark\\Tessivox\\0.8\\Toolbars";

// A form with a draggable top dock holding three named bars and an unnamed one, and a bottom dock
// that forbids dragging holding the fourth named bar; all widgets are children of the owned form
// and go with it.
struct Form {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TDock* top;
    TDock* fixed;
    TToolbar *a, *b, *c, *d, *unnamed;

    Form()
    {
        form->resize(600, 400);
        top = new TDock(form.get(), dpTop);
        top->setObjectName("TopDock");
        top->setGeometry(0, 0, 600, 0);
        fixed = new TDock(form.get(), dpBottom);
        fixed->setObjectName("FixedDock");
        fixed->SetAllowDrag(false);
        fixed->setGeometry(0, 400, 600, 0);
        a = Bar("StandardToolbar", top, 3);
        b = Bar("TransportToolbar", top, 2);
        c = Bar("InputMetersToolbar", top, 4);
        d = Bar("OutputMetersToolbar", fixed, 1);
        unnamed = Bar("", top, 1);
    }
    // Each bar gets its buttons before RelayoutBar so its size reflects them.
    TToolbar* Bar(const char* name, TDock* dock, int buttons)
    {
        auto* bar = new TToolbar(dock);
        bar->setObjectName(name);
        for (int i = 0; i < buttons; ++i) new TToolbarButton(bar);
        bar->RelayoutBar();
        return bar;
    }
};

class ToolWindowPositions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Points XDG_CONFIG_HOME at this test's own fresh temporary directory before any settings
        // are opened.
        setenv("XDG_CONFIG_HOME", dir.path().toUtf8().constData(), 1);
    }
    QTemporaryDir dir;
};

TEST_F(ToolWindowPositions, DockedFloatingAndHiddenBarsComeBack)
{
    {
        // The saving form lives only in this block, so loading below works on new widgets that
        // carry none of its state.
        Form saved;
        saved.b->SetDockRow(1);
        saved.b->SetDockPos(40);
        saved.c->SetFloatingPosition(QPoint(200, 150));
        // Undocked after a floating position is set, this bar is saved as floating at 200, 150
        // with its wrap width 31.
        saved.c->SetDockedTo(nullptr);
        saved.c->SetFloatRightX(31);
        saved.d->SetVisible(false);
        SaveToolWindowPositions(saved.form.get(), kKey);  // the unnamed bar is skipped
    }
    auto key = RegistryKey::Open(kKey + "\\TransportToolbar", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("Rev"), "2");
    EXPECT_EQ(key->ReadString("DockedTo"), "TopDock");
    // Floating bars are saved with the dock name "+", and the bar in the fixed dock with an empty
    // one.
    EXPECT_EQ(RegistryKey::Open(kKey + "\\OutputMetersToolbar", false)->ReadString("DockedTo"), "");
    EXPECT_EQ(RegistryKey::Open(kKey + "\\InputMetersToolbar", false)->ReadString("DockedTo"), "+");

    Form loaded;
    const int arrangements = loaded.top->ArrangementCount();
    LoadToolWindowPositions(loaded.form.get(), kKey);
    EXPECT_EQ(loaded.top->ArrangementCount(), arrangements + 1);  // once, at the end
    EXPECT_EQ(loaded.b->DockedTo(), loaded.top);
    EXPECT_EQ(loaded.b->DockRow(), 1);
    EXPECT_EQ(loaded.b->DockPos(), 40);
    EXPECT_TRUE(loaded.c->Floating());
    EXPECT_EQ(loaded.c->FloatingPosition(), QPoint(200, 150));
    EXPECT_EQ(loaded.c->BoundsRect().topLeft(), QPoint(200, 150));
    EXPECT_EQ(loaded.c->FloatRightX(), 31);
    EXPECT_EQ(loaded.c->ClientRect().width(), 31);  // the same wrapped lines
    EXPECT_EQ(loaded.d->DockedTo(), loaded.fixed);  // a fixed dock keeps its bar
    EXPECT_FALSE(loaded.d->Visible());              // but its visibility comes back
}

TEST_F(ToolWindowPositions, DamagedOrForeignValuesAreHandledSafely)
{
    {
        auto k = RegistryKey::Open(kKey + "\\StandardToolbar", true);
        k->WriteString("Rev", "2");
        k->WriteString("DockedTo", "TopDock");
        // An overflowing row, the lowest int as position and an unreadable visibility must all
        // still yield a bar in a valid row at position 0 or more.
        k->WriteString("DockRow", "99999999999");
        k->WriteString("DockPos", "-2147483648");
        k->WriteString("Visible", "x");
        auto t = RegistryKey::Open(kKey + "\\TransportToolbar", true);
        // With revision 1 the other values are skipped, so the bar stays visible and in the top
        // dock despite "0" and "+".
        t->WriteString("Rev", "1");  // another revision: ignored entirely
        t->WriteString("Visible", "0");
        t->WriteString("DockedTo", "+");
        auto c = RegistryKey::Open(kKey + "\\InputMetersToolbar", true);
        c->WriteString("Rev", "2");
        c->WriteString("DockedTo", "+");
        // Far off-screen coordinates must be brought back so the floating bar can be reached.
        c->WriteString("FloatLeft", "-30000");  // entirely off screen
        c->WriteString("FloatTop", "-30000");
        auto d = RegistryKey::Open(kKey + "\\OutputMetersToolbar", true);
        d->WriteString("Rev", "2");
        // An unknown dock name leaves the bar in its current dock.
        d->WriteString("DockedTo", "NoSuchDock");
    }
    Form loaded;
    LoadToolWindowPositions(loaded.form.get(), kKey);
    EXPECT_EQ(loaded.a->DockedTo(), loaded.top);
    EXPECT_TRUE(loaded.a->Visible());  // unreadable: the current visibility
    EXPECT_GE(loaded.a->DockRow(), 0);
    // The top dock keeps three docked bars here (the floating one left), so rows can only be 0 to
    // 2.
    EXPECT_LE(loaded.a->DockRow(), 2);  // renumbered among the three docked rows
    EXPECT_GE(loaded.a->DockPos(), 0);
    EXPECT_TRUE(loaded.b->Visible());
    EXPECT_EQ(loaded.b->DockedTo(), loaded.top);
    EXPECT_TRUE(loaded.c->Floating());
    EXPECT_TRUE(loaded.c->BoundsRect().intersects(QRect(0, 0, 100000, 100000)));  // moved onto the screen
    EXPECT_EQ(loaded.d->DockedTo(), loaded.fixed);
}

}  // namespace

namespace {

TEST_F(ToolWindowPositions, HeldDocksAreArrangedWhenReleased)
{
    {
        Form saved;
        saved.b->SetDockPos(500);
        SaveToolWindowPositions(saved.form.get(), kKey);
    }
    Form loaded;
    // At 20 pixels long, an arrangement would pull position 500 back into the dock.
    loaded.top->resize(20, loaded.top->height());  // the dock before its form has its real size
    const int arrangements = loaded.top->ArrangementCount();
    TDockUpdateHold hold;
    // The loader takes the hold and leaves it holding when it returns, so the docks stay
    // unarranged until it is released.
    LoadToolWindowPositions(loaded.form.get(), kKey, &hold);
    EXPECT_TRUE(hold.Holding());
    EXPECT_EQ(loaded.top->ArrangementCount(), arrangements) << "nothing arranged in a dock 20 pixels long";
    EXPECT_EQ(loaded.b->DockPos(), 500);
    loaded.form->show();
    loaded.top->resize(600, loaded.top->height());
    EXPECT_EQ(loaded.top->ArrangementCount(), arrangements) << "shown, still held";
    hold.Release();
    EXPECT_FALSE(hold.Holding());
    EXPECT_EQ(loaded.top->ArrangementCount(), arrangements + 1) << "arranged once";
    EXPECT_EQ(loaded.b->DockPos(), 500);
    // Released at full width, the single arrangement keeps the bar 500 pixels from the content
    // edge.
    EXPECT_EQ(loaded.b->x() - loaded.top->contentsRect().left(), 500);
}

TEST_F(ToolWindowPositions, AHoldEndsWithItsLife)
{
    Form form;
    const int arrangements = form.top->ArrangementCount();
    {
        // A hold made on the form covers its docks; its destructor releases it, and the two
        // position changes collapse into one arrangement.
        TDockUpdateHold hold(form.form.get());
        form.b->SetDockPos(40);
        form.c->SetDockPos(300);
        EXPECT_EQ(form.top->ArrangementCount(), arrangements);
    }
    EXPECT_EQ(form.top->ArrangementCount(), arrangements + 1);
}

}  // namespace
