// The effects' drawn editors on a real X server, driven with real input: a ZIrez path point and
// trajectory dragged, the Shaper's bars edited in each mode with the modifier keys held.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "WindowTestSupport.h"
#include "KWTrigSplineEdit.h"
#include "PXSSpat.h"
#include "PXShaper.h"
#include "TPaintBox.h"
#include "TSSpatForm.h"
#include "TShaperForm.h"
#include "XTestInput.h"

#include <X11/keysym.h>

namespace windowtest {
namespace {

class EffectWindowsX11Test : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(input.IsOpen()) << "no X display with the XTEST extension";
        host->pane.setGeometry(40, 40, 700, 400);
        host->pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->pane));
    }
    // A drag in steps from `from` to `to` (screen points) with `keys` held throughout.
    void Drag(QPoint from, QPoint to, std::initializer_list<unsigned long> keys = {})
    {
        for (unsigned long k : keys) input.Key(k, true);
        input.Move(from);
        QTest::qWait(40);
        input.Press(from);
        QTest::qWait(40);
        for (int i = 1; i <= 6; ++i) {
            input.Move(from + (to - from) * i / 6);
            QTest::qWait(30);
        }
        input.Release(to);
        QTest::qWait(60);
        for (unsigned long k : keys) input.Key(k, false);
        QTest::qWait(40);
    }

    XTestInput input;
};

TEST_F(EffectWindowsX11Test, ZIrezPathPointAndTrajectory)
{
    PXContraption* c = Make("ZIrez");
    auto& spat = *static_cast<PXSSpat*>(c->GetSignalProcessor());
    auto* f = Open<TSSpatForm>(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));

    // A control point dragged in the spline editor reaches the path text.
    KWTrigSplineEdit* edit = f->KWTrigSplineEdit1;
    const QPoint point = edit->mapToGlobal(edit->Mapping().ToPixel(edit->Points()[0]));
    marks = 0;
    Drag(point, point + QPoint(15, 10));
    EXPECT_NE(QString::fromUtf8(spat.PathSegments.Get()), QString::fromLatin1(PXSSpat::DefaultPath));
    EXPECT_EQ(QString::fromUtf8(spat.PathSegments.Get()), edit->GetCommaText());
    EXPECT_GT(marks.load(), 0);

    // The trajectory: moved up and right, then scaled with Shift and rotated with Ctrl.
    TPaintBox* box = f->PaintBox1;
    const QPoint centre = box->mapToGlobal(box->rect().center());
    Drag(centre, centre + QPoint(box->width() / 4, -box->height() / 4));
    EXPECT_NEAR(spat.PathOriginX.Get(), 0.5, 0.05);
    EXPECT_NEAR(spat.PathOriginY.Get(), 0.5, 0.05);
    Drag(centre, centre - QPoint(0, box->height() / 4), {XK_Shift_L});
    EXPECT_NEAR(spat.PathScale.Get(), 1.5, 0.05);
    EXPECT_EQ(spat.PathRotation.Get(), 0.0);
    Drag(centre, centre - QPoint(0, box->height() / 8), {XK_Control_L});
    EXPECT_NEAR(spat.PathRotation.Get(), 0.25 * 6.283, 0.1);
    EXPECT_NEAR(spat.PathScale.Get(), 1.5, 0.05) << "Ctrl rotates only";
    Render(f, "zirez-window-x11.png");
}

TEST_F(EffectWindowsX11Test, ShaperBarsInEachMode)
{
    PXContraption* c = Make("Shaper");
    auto& shaper = *static_cast<PXShaper*>(c->GetSignalProcessor());
    auto* f = Open<TShaperForm>(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    TPaintBox* box = f->HarmonicsPaintBox;
    const auto at = [&](int k, double level) { return box->mapToGlobal(f->BarPosition(k, static_cast<float>(level))); };
    const auto weight = [&](int k) { return shaper.Weights[k].Get(); };

    marks = 0;
    Drag(at(2, 0.3), at(2, 0.6));  // mode 1: one bar
    EXPECT_NEAR(weight(2), 0.6, 0.03);
    EXPECT_GT(marks.load(), 0);
    Drag(at(5, 0.2), at(11, 0.8), {XK_Control_L});  // mode 2: odd bars
    EXPECT_NEAR(weight(11), 0.8, 0.03);
    EXPECT_GT(weight(9), 0.0);
    EXPECT_EQ(weight(10), 0.0);
    Drag(at(14, 0.5), at(20, 0.7), {XK_Shift_L});  // mode 3: even bars
    EXPECT_NEAR(weight(20), 0.7, 0.03);
    EXPECT_GT(weight(18), 0.0);
    EXPECT_EQ(weight(19), 0.0);
    Drag(at(22, 0.4), at(26, 0.9), {XK_Shift_L, XK_Control_L});  // mode 4: every bar
    for (int k = 23; k <= 26; ++k) EXPECT_GT(weight(k), 0.3) << k;

    // Hovering with Ctrl held shows the odd bars highlighted once the timer sees the key.
    input.Move(at(12, 0.5));
    QTest::qWait(60);
    input.Key(XK_Control_L, true);
    ASSERT_TRUE(QTest::qWaitFor([f] { return f->EditMode() == 2; }, 2000));
    input.Key(XK_Control_L, false);
    ASSERT_TRUE(QTest::qWaitFor([f] { return f->EditMode() == 1; }, 2000));
    Render(f, "shaper-window-x11.png");
}

}  // namespace
}  // namespace windowtest
