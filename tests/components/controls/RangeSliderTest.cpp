/*
 * Checks the two-thumb range slider. The pure functions are checked first: KWRangeGrabAt picks the
 * thumb under a press at a distance along the track, KWRangeMotionFor turns the grabbed thumb and
 * the Shift and Alt keys into a motion for each thumb, and KWRangeStep applies a move to both
 * positions. Widget tests then press and drag with the mouse and read the values and the pressed
 * look back. Positions run 0..1 along the travel, which is the widget's length less 16 pixels, so
 * on a 116-pixel slider one pixel is 0.01.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <utility>
#include <vector>

#include "KWRangeSlider.h"
#include "WidgetEvents.h"

namespace {

using Grab = KWRangeGrab;

TEST(RangeSlider, PressGrabsTheThumbUnderIt)
{
    // 40 x 100 without ticks: travel 84. c is the distance from the Min end.
    struct Case {
        double c, lower, upper;
        Grab expected;
    };
    // With both thumbs at 0, a press at 0..4 takes the lower and 7..12 the upper, and 7 falls on
    // both. At 0.25 the lower sits at 21 and is taken from 21 to 29. At 0.75 the upper is at 63
    // and is taken from 70 to 78. Between the two is Neither.
    const Case cases[] = {
        {4, 0, 0, Grab::Lower},   {12, 0, 0, Grab::Upper},   {7, 0, 0, Grab::Upper},  // upper wins the overlap
        {16, 0, 0, Grab::Neither}, {0, 0, 0, Grab::Lower},   {50, 0.25, 0.75, Grab::Neither},
        {21, 0.25, 0.75, Grab::Lower}, {29, 0.25, 0.75, Grab::Lower}, {70, 0.25, 0.75, Grab::Upper},
        {78, 0.25, 0.75, Grab::Upper}, {79, 0.25, 0.75, Grab::Neither},
    };
    for (const auto& c : cases) EXPECT_EQ(KWRangeGrabAt(c.c, 84, c.lower, c.upper), c.expected) << c.c;

    KWRangeSlider slider;
    slider.resize(40, 100);
    // The distance is measured from the bottom: y 96 on a 100-high slider is 4, the lower thumb; y
    // 88 is 12, the upper.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 96));
    EXPECT_EQ(slider.Grabbed(), Grab::Lower);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 96));
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 88));
    EXPECT_EQ(slider.Grabbed(), Grab::Upper);
    EXPECT_TRUE(slider.IsUpperPressed());
    EXPECT_FALSE(slider.IsLowerPressed());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 88));
    EXPECT_FALSE(slider.IsUpperPressed());
}

TEST(RangeSlider, ModifiersChooseWhichThumbsMove)
{
    struct Case {
        Grab grab;
        bool shift, alt;
        int lower, upper;
    };
    // Each motion gives a factor for the lower and upper thumb: 1 follows the drag, 0 stays, and
    // -1 moves opposite. Shift moves both, or only the upper when no thumb is grabbed. Alt moves
    // the other thumb, and Shift with Alt mirrors the pair about the grabbed thumb.
    const Case cases[] = {
        {Grab::Upper, false, false, 0, 1},   {Grab::Upper, true, false, 1, 1},  {Grab::Upper, false, true, 1, 0},
        {Grab::Upper, true, true, -1, 1},    {Grab::Lower, false, false, 1, 0}, {Grab::Lower, true, false, 1, 1},
        {Grab::Lower, false, true, 0, 1},    {Grab::Lower, true, true, 1, -1},  {Grab::Neither, false, false, 1, 1},
        {Grab::Neither, true, false, 0, 1},  {Grab::Neither, false, true, 1, 0}, {Grab::Neither, true, true, -1, 1},
    };
    for (const auto& c : cases) {
        const KWRangeMotion m = KWRangeMotionFor(c.grab, c.shift, c.alt);
        EXPECT_EQ(std::make_pair(m.lower, m.upper), std::make_pair(c.lower, c.upper))
            << int(c.grab) << c.shift << c.alt;
    }
}

TEST(RangeSlider, StepsStopAtTheEndsAndAtEachOther)
{
    struct Case {
        double p0, p1;
        KWRangeMotion motion;
        double d;
        double e0, e1;
    };
    // Each move is cut to the largest part that keeps both positions in 0..1 and the lower no
    // higher than the upper, and both thumbs take that same part. Mirrored from 0.3 and 0.95 with
    // a step of 0.1, the upper can only gain 0.05, so the lower loses 0.05 to reach 0.25.
    const Case cases[] = {
        {0.2, 0.6, {0, 1}, 0.1, 0.2, 0.7},      // upper alone
        {0.2, 0.6, {0, 1}, -0.5, 0.2, 0.2},     // stops at the lower
        {0.2, 0.6, {1, 0}, 0.5, 0.6, 0.6},      // lower stops at the upper
        {0.2, 0.6, {1, 1}, -0.3, 0.0, 0.4},     // together: the width stays at the bottom end
        {0.2, 0.6, {1, 1}, 0.5, 0.6, 1.0},      // and at the top end
        {0.4, 0.6, {-1, 1}, -0.2, 0.5, 0.5},    // mirrored: meet halfway
        {0.1, 0.6, {-1, 1}, 0.2, 0.0, 0.7},     // mirrored: the lower stops at 0, the upper mirrors it
        {0.3, 0.95, {-1, 1}, 0.1, 0.25, 1.0},   // mirrored: the upper stops at 1
        {0.0, 1.0, {1, 1}, 0.0, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        const KWRangePositions p = KWRangeStep({c.p0, c.p1}, c.motion, c.d);
        EXPECT_NEAR(p.lower, c.e0, 1e-12) << c.p0 << " " << c.p1 << " " << c.d;
        EXPECT_NEAR(p.upper, c.e1, 1e-12) << c.p0 << " " << c.p1 << " " << c.d;
    }
}

struct Drag {
    Qt::KeyboardModifiers mods;
    int pressC;  // distance from the bottom of a 40 x 116 slider (travel 100)
    int moveBy;  // pixels up
    double e0, e1;
};

TEST(RangeSlider, DragsOverTheWholeControl)
{
    // The upper thumb at 0.6 sits at 60, so a press at 73 grabs it, while 50 lies between the
    // thumbs. With Shift and Alt at 50 the pair mirrors: a drop of 0.3 would cross them, so they
    // meet at 0.4.
    const Drag drags[] = {
        {Qt::NoModifier, 73, -60, 0.2, 0.2},                       // upper thumb down past the lower: stops
        {Qt::ShiftModifier, 73, -30, 0.0, 0.4},                     // both: the width holds at the end
        {Qt::NoModifier, 50, 10, 0.3, 0.7},                        // between the thumbs: the range moves
        {Qt::ShiftModifier | Qt::AltModifier, 50, -30, 0.4, 0.4},  // mirrored past each other: meet halfway
        {Qt::AltModifier, 73, 10, 0.3, 0.6},                        // upper grabbed, Alt moves the lower
    };
    for (const auto& d : drags) {
        KWRangeSlider slider;
        slider.resize(40, 116);
        slider.SetValue0(0.2);
        slider.SetValue1(0.6);
        std::vector<std::pair<double, double>> reports;
        slider.OnChange = [&](QObject*, double v0, double v1) { reports.emplace_back(v0, v1); };
        const int y = 116 - d.pressC;
        QTest::mousePress(&slider, Qt::LeftButton, d.mods, QPoint(20, y));
        DragMove(&slider, QPoint(20, y - d.moveBy), d.mods);
        // The drag must report exactly twice with equal pairs, so the repeated move at an
        // unchanged place is still reported.
        DragMove(&slider, QPoint(20, y - d.moveBy), d.mods);  // reported again, unchanged
        QTest::mouseRelease(&slider, Qt::LeftButton, d.mods, QPoint(20, y - d.moveBy));
        EXPECT_NEAR(slider.GetValue0(), d.e0, 1e-12) << d.pressC << " " << d.moveBy;
        EXPECT_NEAR(slider.GetValue1(), d.e1, 1e-12) << d.pressC << " " << d.moveBy;
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_NEAR(reports[1].first, d.e0, 1e-12);
    }
}

TEST(RangeSlider, HorizontalDragRunsLeftToRight)
{
    KWRangeSlider slider;
    slider.SetOrientation(rsHorizontal);
    slider.resize(116, 40);
    slider.SetValue1(0.5);
    // In a horizontal slider the distance runs from the left, so x 60 is 0.6 along and falls on
    // the upper thumb at 0.5.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));  // c = 60: the upper thumb
    EXPECT_EQ(slider.Grabbed(), Grab::Upper);
    DragMove(&slider, QPoint(80, 20));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(80, 20));
    // Dragging 20 pixels to the right adds 0.2.
    EXPECT_NEAR(slider.GetUpperPosition(), 0.7, 1e-12);
}

TEST(RangeSlider, ModifierKeysDuringADragChangeTheLookAtOnce)
{
    KWRangeSlider slider;
    slider.resize(40, 116);
    slider.SetValue1(0.5);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 116 - 60));
    EXPECT_TRUE(slider.IsUpperPressed());
    EXPECT_FALSE(slider.IsLowerPressed());
    // Pressing Shift mid-drag makes both thumbs move, and both show pressed at once, without
    // waiting for the mouse to move.
    QTest::keyPress(&slider, Qt::Key_Shift);
    EXPECT_TRUE(slider.IsLowerPressed());
    QTest::keyRelease(&slider, Qt::Key_Shift);
    EXPECT_FALSE(slider.IsLowerPressed());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 116 - 60));
}

TEST(RangeSlider, ValueSettersFireNothingAndKeepNoOrder)
{
    KWRangeSlider slider;
    int changes = 0;
    slider.OnChange = [&](QObject*, double, double) { ++changes; };
    slider.SetMax(10);
    slider.SetValue1(2);
    slider.SetValue0(8);
    EXPECT_DOUBLE_EQ(slider.GetValue0(), 8);
    EXPECT_DOUBLE_EQ(slider.GetValue1(), 2);
    // The setters neither order the values nor fire OnChange. Lowering Max writes both back
    // clamped, so 8 becomes 5 and 2 stays.
    slider.SetMax(5);  // both values written back, clamped
    EXPECT_DOUBLE_EQ(slider.GetValue0(), 5);
    EXPECT_DOUBLE_EQ(slider.GetValue1(), 2);
    slider.SetScale(rscOctave);
    slider.SetMin(1);
    // On the octave scale from 1 to 5, positions follow the logarithm, and sqrt(5) is the
    // geometric middle, so its position is 0.5.
    slider.SetValue0(std::sqrt(5.0));
    EXPECT_NEAR(slider.GetLowerPosition(), 0.5, 1e-12);
    EXPECT_EQ(changes, 0);
}

TEST(RangeSlider, ShortTracksAndOddSizesAreSafe)
{
    KWRangeSlider slider;
    // A slider 10 high has a travel below zero, and dragging leaves the position unchanged. The
    // loop then paints at sizes down to 0 x 0.
    slider.resize(40, 10);  // negative travel
    slider.SetValue1(0.5);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    DragMove(&slider, QPoint(20, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 0));
    EXPECT_DOUBLE_EQ(slider.GetUpperPosition(), 0.5);
    for (QSize s : {QSize(0, 0), QSize(1, 1), QSize(3, 40), QSize(40, 16)}) {
        slider.resize(s);
        slider.grab();
    }
}

}  // namespace
