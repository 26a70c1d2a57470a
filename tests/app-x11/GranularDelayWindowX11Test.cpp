// The granular delay's window on a real X server, driven with real input: a range moved whole with
// Shift held, and a grid picked in the list's popup.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include "WindowTestSupport.h"
#include "PXDUVozevuvuro.h"
#include "TGranularDelayForm.h"
#include "XTestInput.h"

#include <X11/keysym.h>

namespace windowtest {
namespace {

class GranularDelayWindowX11Test : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(input.IsOpen()) << "no X display with the XTEST extension";
        host->pane.setGeometry(40, 40, 700, 400);
        host->pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->pane));
    }

    XTestInput input;
};

TEST_F(GranularDelayWindowX11Test, RangeMovedWholeAndGridPickedFromTheList)
{
    PXContraption* c = Make("DUVozevuvuro");
    auto& p = *static_cast<PXDUVozevuvuro*>(c->GetSignalProcessor());
    auto* f = Open<TGranularDelayForm>(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    marks = 0;

    // Shift and a drag between the thumbs of the grain durations move the whole range up.
    KWRangeSlider* slider = f->GDurSlider;
    const DQRange before = p.GrainDuration.Get();
    const QPoint from = slider->mapToGlobal(QPoint(slider->width() / 2, slider->height() / 2));
    input.Key(XK_Shift_L, true);
    input.Move(from);
    QTest::qWait(40);
    input.Press(from);
    QTest::qWait(40);
    for (int i = 1; i <= 5; ++i) {
        input.Move(from - QPoint(0, 4 * i));
        QTest::qWait(30);
    }
    input.Release(from - QPoint(0, 20));
    QTest::qWait(60);
    input.Key(XK_Shift_L, false);
    QTest::qWait(40);
    const DQRange after = p.GrainDuration.Get();
    EXPECT_GT(after.low, before.low);
    EXPECT_GT(after.high, before.high);
    EXPECT_NEAR(after.high / after.low, before.high / before.low, 0.02) << "a logarithmic scale keeps the ratio";
    EXPECT_GT(marks.load(), 0);

    // The grid list: its popup opens on a click, and two steps down from "1/4" and Return pick
    // "1/8", 12 ticks.
    QComboBox* list = f->QuantComboBox;
    input.Click(list->mapToGlobal(list->rect().center()));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(view->isVisible());
    input.KeyClick(XK_Down);
    input.KeyClick(XK_Down);
    input.KeyClick(XK_Return);
    QTest::qWait(200);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(list->currentText(), QStringLiteral("1/8"));
    EXPECT_EQ(p.QuantizeClocks.Get(), 12);
    Render(f, "duvozevuvuro-window-x11.png");
}

}  // namespace
}  // namespace windowtest
