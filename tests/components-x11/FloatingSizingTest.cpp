// Resizing floating tool windows by their frame on a real X server: toolbars snap between the
// layouts their controls allow; a window that confines the pointer keeps it on the work area.
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"
#include "ToolWindowDrag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

void Send(TCustomToolWindow* bar, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(bar->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
}

// Presses the frame at `at` (window coordinates), moves by `by` and releases.
void SizeBy(TCustomToolWindow* bar, QPoint at, QPoint by)
{
    const QPoint start = bar->mapToGlobal(at);
    Send(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
    ASSERT_TRUE(bar->Sizing());
    Send(bar, QEvent::MouseMove, start + by, Qt::LeftButton);
    Send(bar, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
    EXPECT_FALSE(bar->Sizing());
}

// A form with one floating toolbar: three buttons, a separator, one button.
struct Form {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TToolbar* bar;
    Form()
    {
        form->setGeometry(100, 100, 500, 400);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        bar = new TToolbar(form.get());
        bar->SetHideWhenInactive(false);
        for (int i = 0; i < 3; ++i) new TToolbarButton(bar);
        new TToolbarSep(bar);
        new TToolbarButton(bar);
        bar->SetBounds(400, 300, bar->width(), bar->height());
        bar->RelayoutBar();
    }
};

TEST(FloatingSizing, ToolbarFrameSnapsBetweenLayouts)
{
    // One line: 4 + 3 x 23 + 6 + 23 + 4 = 106 by 2 + 22 + 1 = 25. Wrapped at the separator:
    // 4 + 69 + 4 = 77 wide, 2 + 22 + 6 + 22 + 1 = 53 high, with one etched line.
    struct Case {
        const char* edge;
        int hit;
        QPoint at;  // relative: -1 means the far edge
        QPoint by;
        QSize client;
        int floatRightX;
        size_t lines;
        bool rightStays, bottomStays;
    } cases[] = {
        {"right edge in", HTRIGHT, {-2, 30}, {-25, 0}, {77, 53}, 77, 1, false, false},
        {"left edge in", HTLEFT, {1, 30}, {25, 0}, {77, 53}, 77, 1, true, false},
        {"bottom edge down", HTBOTTOM, {40, -2}, {0, 20}, {77, 53}, 77, 1, false, false},
        {"right edge in less than the dead zone", HTRIGHT, {-2, 30}, {-10, 0}, {106, 25}, 0, 0, false, false},
        {"right edge out past one line", HTRIGHT, {-2, 30}, {60, 0}, {106, 25}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        Form f;
        ASSERT_TRUE(f.bar->Floating()) << c.edge;
        QTRY_VERIFY(f.bar->FloatParent()->isVisible());
        ASSERT_EQ(f.bar->ClientRect().size(), QSize(106, 25));
        const QRect before = f.bar->BoundsRect();
        const QPoint at(c.at.x() < 0 ? f.bar->width() + c.at.x() : c.at.x(),
                        c.at.y() < 0 ? f.bar->height() + c.at.y() : c.at.y());
        ASSERT_EQ(f.bar->SizingHitTest(at), c.hit) << c.edge;
        SizeBy(f.bar, at, c.by);
        EXPECT_EQ(f.bar->ClientRect().size(), c.client) << c.edge;
        EXPECT_EQ(f.bar->FloatRightX(), c.floatRightX) << c.edge;
        EXPECT_EQ(f.bar->LineSeparators().size(), c.lines) << c.edge;
        const QRect after = f.bar->BoundsRect();
        EXPECT_EQ(after.size(), c.client.grownBy(f.bar->FloatingFrame())) << c.edge;
        if (c.rightStays)
            EXPECT_EQ(after.right(), before.right()) << c.edge;
        else
            EXPECT_EQ(after.left(), before.left()) << c.edge;
        EXPECT_EQ(after.top(), before.top()) << c.edge;
        // The X window took the new size, and the buttons sit on two lines when wrapped.
        QTRY_COMPARE(f.bar->FloatParent()->geometry(), after);
        const auto buttons = f.bar->findChildren<TToolbarButton*>();
        if (c.lines == 1) {
            EXPECT_GT(buttons.last()->y(), buttons.first()->y()) << c.edge;
        }
    }

    // Esc during sizing leaves the size alone; sizing back out returns to one line.
    Form f;
    const QPoint right(f.bar->width() - 2, 30);
    SizeBy(f.bar, right, {-25, 0});
    ASSERT_EQ(f.bar->FloatRightX(), 77);
    const QRect wrapped = f.bar->BoundsRect();
    const QPoint start = f.bar->mapToGlobal(QPoint(f.bar->width() - 2, 30));
    Send(f.bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Send(f.bar, QEvent::MouseMove, start + QPoint(40, 0), Qt::LeftButton);
    EXPECT_EQ(f.bar->DragOutline().width(), 106 + 8);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f.bar, &esc);
    EXPECT_FALSE(f.bar->Sizing());
    EXPECT_EQ(f.bar->BoundsRect(), wrapped);
    SizeBy(f.bar, QPoint(f.bar->width() - 2, 30), {40, 0});
    EXPECT_EQ(f.bar->FloatRightX(), 0);
    EXPECT_EQ(f.bar->ClientRect().size(), QSize(106, 25));
}

// A freely sizable tool window (its client is whatever size it is given, 60 x 20 at first) that
// keeps the default options (pointer confined, corner sizing).
class PlainToolWindow : public TCustomToolWindow {
public:
    explicit PlainToolWindow(QWidget* owner) : TCustomToolWindow(owner) { SetParent(owner); }
    int GetBarThickness(TDockAxis) const override { return 20; }
    QSize MinimumClientSize() const override { return QSize(10, 10); }
    void LayoutControls(bool, TDockAxis, QSize& NewClientSize, TDock*) override { NewClientSize = FClient; }
    void BeforeSizeChange(int AWidth, int AHeight) override
    {
        FClient = QSize(AWidth, AHeight).shrunkBy(FloatingFrame());
    }

private:
    QSize FClient{60, 20};
};

TEST(FloatingSizing, PointerStaysOnTheWorkAreaWhenConfined)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setGeometry(100, 100, 300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* window = new PlainToolWindow(&form);
    window->SetHideWhenInactive(false);
    window->RelayoutBar();
    window->SetBounds(500, 400, 60 + 8, 20 + 8 + kFloatingCaptionHeight);
    QTRY_VERIFY(window->FloatParent()->isVisible());
    ASSERT_TRUE(window->ToolWindowParams().ConfinePointer);
    struct Case {
        QPoint at;     // window coordinates on the frame; negative counts from the far edge
        QPoint to;     // where the pointer is taken (screen)
        QPoint kept;   // where it is kept
    } cases[] = {
        {{-2, 22}, {work.right() + 400, 0}, {work.right(), 0}},       // right edge, off the right
        {{30, -2}, {0, work.bottom() + 300}, {0, work.bottom()}},      // bottom edge, off the bottom
        {{1, 22}, {work.left() - 200, 0}, {work.left(), 0}},           // left edge, off the left
    };
    for (const Case& c : cases) {
        const QRect start = window->BoundsRect();
        const QPoint at(c.at.x() < 0 ? window->width() + c.at.x() : c.at.x(),
                        c.at.y() < 0 ? window->height() + c.at.y() : c.at.y());
        const QPoint from = window->mapToGlobal(at);
        QPoint to = c.to, kept = c.kept;
        if (to.y() == 0) to.setY(from.y()), kept.setY(from.y());
        if (to.x() == 0) to.setX(from.x()), kept.setX(from.x());
        Send(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
        ASSERT_TRUE(window->Sizing());
        EXPECT_EQ(window->PointerConfinement(), work);
        Send(window, QEvent::MouseMove, to, Qt::LeftButton);
        QTRY_COMPARE(QCursor::pos(), kept);
        // The outline follows the kept pointer, not the one outside.
        const QRect expected = SizedRect(start, window->SizingHitTest(at), kept - from,
                                         window->MinimumClientSize().grownBy(window->FloatingFrame()));
        EXPECT_EQ(window->DragOutline(), expected);
        Send(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_FALSE(window->Sizing());
        EXPECT_TRUE(window->PointerConfinement().isEmpty());
        EXPECT_EQ(window->BoundsRect(), expected);
        EXPECT_TRUE(work.contains(window->BoundsRect().center()));
        window->SetBounds(500, 400, 60 + 8, 20 + 8 + kFloatingCaptionHeight);
    }

    // Toolbars do not confine the pointer.
    Form f;
    const QPoint right(f.bar->width() - 2, 30);
    Send(f.bar, QEvent::MouseButtonPress, f.bar->mapToGlobal(right), Qt::LeftButton);
    ASSERT_TRUE(f.bar->Sizing());
    EXPECT_FALSE(f.bar->ToolWindowParams().ConfinePointer);
    EXPECT_TRUE(f.bar->PointerConfinement().isEmpty());
    Send(f.bar, QEvent::MouseButtonRelease, f.bar->mapToGlobal(right), Qt::NoButton);
}

}  // namespace
