#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

#include "KWQLKnob.h"
#include "WidgetEvents.h"

namespace {

struct Recorder {
    std::vector<double> values;
    void Attach(KWQLKnob& k)
    {
        k.OnChange = [this](QObject*, double v) { values.push_back(v); };
    }
};

TEST(Knob, ValueQuarterPointsThePointerAtFiveEighthsPi)
{
    KWQLKnob knob;
    knob.SetValue(0.25);
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 0.25);
    EXPECT_DOUBLE_EQ(KWKnobAngle(knob.GetPosition()), std::numbers::pi * 0.625);
    EXPECT_DOUBLE_EQ(knob.GetValue(), 0.25);
    // Ends and middle of the sweep: lower left, straight up, lower right.
    EXPECT_DOUBLE_EQ(KWKnobAngle(0.0), std::numbers::pi / 4);
    EXPECT_DOUBLE_EQ(KWKnobAngle(0.5), std::numbers::pi);
    EXPECT_DOUBLE_EQ(KWKnobAngle(1.0), std::numbers::pi * 1.75);
}

TEST(Knob, PointerPointsWhereThePositionSays)
{
    const QRect box(0, 0, 31, 31);
    struct Case {
        double p;
        int dx, dy;  // sign of the pointer's outer end relative to the centre
    };
    for (const Case c : {Case{0.0, -1, 1}, Case{0.5, 0, -1}, Case{1.0, 1, 1}}) {
        const auto pts = KWKnobPointer(box, KWKnobAngle(c.p));
        const QPoint outer = (pts[0] + pts[1]) / 2;
        const QPoint inner = (pts[2] + pts[3]) / 2;
        const QPoint centre(15, 15);
        if (c.dx != 0) {
            EXPECT_EQ((outer.x() - centre.x()) > 0 ? 1 : -1, c.dx) << c.p;
        }
        if (c.dy != 0) {
            EXPECT_EQ((outer.y() - centre.y()) > 0 ? 1 : -1, c.dy) << c.p;
        }
        // The bar runs from the rim towards the centre.
        EXPECT_LT(std::hypot(inner.x() - 15, inner.y() - 15), std::hypot(outer.x() - 15, outer.y() - 15));
    }
    // Upper-left facing edges are lit: at p = 0 the outer end (A-B) catches the light.
    const auto lit = KWKnobPointerEdgeLit(KWKnobAngle(0.0));
    EXPECT_TRUE(lit[0]);
    EXPECT_FALSE(lit[2]);
}

TEST(Knob, SettingValueFiresOnChangeOnlyWhenThePointerMoves)
{
    KWQLKnob knob;
    Recorder r;
    r.Attach(knob);
    knob.SetValue(5);  // clamped to the upper end, reported as given
    knob.SetValue(5);
    knob.SetValue(7);  // still the upper end
    EXPECT_EQ(r.values, (std::vector<double>{5}));
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 1.0);

    knob.SetLoading(true);
    knob.SetValue(0.5);
    knob.SetLoading(false);
    EXPECT_EQ(r.values.size(), 1u);
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 0.5);
}

TEST(Knob, ChangingTheRangeKeepsTheValue)
{
    KWQLKnob knob;
    knob.SetValue(0.5);
    Recorder r;
    r.Attach(knob);
    knob.SetMax(2);
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 0.25);
    EXPECT_DOUBLE_EQ(knob.GetValue(), 0.5);
    EXPECT_EQ(r.values, (std::vector<double>{0.5}));
    knob.SetMax(2);  // no change, nothing fires
    EXPECT_EQ(r.values.size(), 1u);
    // A range that cannot hold the value clamps it.
    knob.SetMin(1);
    EXPECT_DOUBLE_EQ(knob.GetValue(), 1.0);
    // The scale changes the value read, not the pointer.
    KWQLKnob log;
    log.SetMin(1);
    log.SetMax(100);
    log.SetValue(50.5);
    log.SetScale(ksLogarithmic);
    EXPECT_DOUBLE_EQ(log.GetPosition(), 0.5);
    EXPECT_NEAR(log.GetValue(), 10.0, 1e-12);
}

TEST(Knob, LogarithmicDragTwentyPixelsUpFromTheMiddle)
{
    KWQLKnob knob;
    knob.SetScale(ksLogarithmic);
    knob.SetMin(1);
    knob.SetMax(100);
    knob.SetValue(10);
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 0.5);
    Recorder r;
    r.Attach(knob);
    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(17, 30));
    DragMove(&knob, QPoint(17, 10));
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(17, 10));
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_NEAR(r.values[0], std::pow(10.0, 1.4), 1e-9);
    EXPECT_NEAR(r.values[0], 25.1, 0.05);
}

TEST(Knob, DragMovesAHundredthPerPixelAndFiresOnEveryMove)
{
    struct Case {
        double start;
        std::vector<int> moves;  // pixels up, one move each
        Qt::KeyboardModifiers mods;
        double end;
    };
    const Case cases[] = {
        {0.0, {30}, Qt::NoModifier, 0.3},
        {0.0, {30}, Qt::ControlModifier, 0.03},
        {0.0, {-10, -10}, Qt::NoModifier, 0.0},      // beyond the lower end
        {0.9, {50, 50, -20}, Qt::NoModifier, 0.8},  // stops at 1, then back
        {0.5, {0}, Qt::NoModifier, 0.5},             // horizontal movement is ignored
    };
    for (const auto& c : cases) {
        KWQLKnob knob;
        knob.SetValue(c.start);
        Recorder r;
        r.Attach(knob);
        int y = 60;
        QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(10, y));
        for (int dy : c.moves) {
            y -= dy;
            DragMove(&knob, QPoint(20, y), c.mods);
        }
        QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
        EXPECT_NEAR(knob.GetPosition(), c.end, 1e-12);
        EXPECT_EQ(r.values.size(), c.moves.size());
    }
}

TEST(Knob, RightButtonDoesNotTurnTheKnob)
{
    KWQLKnob knob;
    Recorder r;
    r.Attach(knob);
    int downs = 0;
    knob.OnMouseDown = [&](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        EXPECT_EQ(b, Qt::RightButton);
        ++downs;
    };
    QTest::mousePress(&knob, Qt::RightButton, Qt::NoModifier, QPoint(10, 30));
    SendMouse(&knob, QEvent::MouseMove, QPoint(10, 0), Qt::NoButton, Qt::RightButton);
    QTest::mouseRelease(&knob, Qt::RightButton, Qt::NoModifier, QPoint(10, 0));
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(knob.GetPosition(), 0.0);
}

TEST(Knob, BoxIsSquareAndCentredOnTheLongerSide)
{
    EXPECT_EQ(KWKnobSquareBox(35, 50), QRect(0, 7, 35, 35));
    EXPECT_EQ(KWKnobSquareBox(50, 35), QRect(7, 0, 35, 35));
    EXPECT_EQ(KWKnobSquareBox(35, 35), QRect(0, 0, 35, 35));
    EXPECT_EQ(KWKnobInnerBox(QRect(0, 7, 35, 35), false), QRect(2, 9, 31, 31));
    EXPECT_EQ(KWKnobInnerBox(QRect(0, 0, 35, 35), true), QRect(9, 9, 17, 17));
    // A tick at a value: a line from the rim inward at the tick's angle (linear whatever the scale).
    EXPECT_EQ(KWKnobEllipsePoint(QRect(0, 0, 40, 40), std::numbers::pi / 2), QPoint(0, 20));
}

TEST(Knob, DegenerateRangesAndSizesNeitherCrashNorProduceNaN)
{
    KWQLKnob knob;
    knob.SetMax(0);  // Min == Max
    knob.SetTickStyle(tsAuto);
    knob.SetFrequency(0);
    knob.SetValue(0);
    EXPECT_TRUE(std::isfinite(knob.GetValue()));
    knob.resize(0, 0);
    QImage image = knob.grab().toImage();  // paints without looping or dividing by zero
    knob.resize(3, 3);
    image = knob.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

}  // namespace
