#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "KWQLSlider.h"
#include "WidgetEvents.h"

namespace {

TEST(Slider, GeometryFollowsTheTrackLength)
{
    struct Case {
        KWQLSliderOrientation o;
        int length;
        double position;
        int offset, thumbTop;
    };
    const Case cases[] = {
        {soVertical, 105, 0.5, 48, 48},   // travel 94
        {soVertical, 105, 0.0, 1, 95},    // thumb at the bottom: rows 95 .. 103
        {soVertical, 105, 1.0, 95, 1},    // at the top: rows 1 .. 9
        {soHorizontal, 111, 0.0, 101, 1}, // at the left
        {soHorizontal, 111, 1.0, 1, 101}, // at the right
        {soHorizontal, 111, 0.25, 76, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(KWSliderStripOffset(c.o, c.length, c.position), c.offset);
        EXPECT_EQ(KWSliderThumbTop(c.o, c.length, c.position), c.thumbTop);
    }
    EXPECT_EQ(KWSliderTravel(105), 94);
    EXPECT_EQ(KWSliderTickPlace(soVertical, 105, 0), 98);
    EXPECT_EQ(KWSliderTickPlace(soVertical, 105, 94), 4);
    EXPECT_EQ(KWSliderTickPlace(soHorizontal, 105, 0), 5);
}

TEST(Slider, OctaveAndLogarithmicScalesAgreeOnTheGeometricMiddle)
{
    KWQLSlider slider;
    slider.SetOrientation(soHorizontal);
    slider.SetMax(24);
    slider.SetMin(1);
    for (KWQLSliderScale s : {scOctave, scLogarithmic}) {
        slider.SetScale(s);
        slider.SetValue(4.898979485566356);
        EXPECT_NEAR(slider.GetPosition(), 0.5, 1e-12);
    }
}

TEST(Slider, OnlyTheUsersDragFiresOnChange)
{
    KWQLSlider slider;  // vertical, 20 x 105, travel 94
    slider.resize(20, 105);
    slider.SetMax(100);
    slider.SetMin(1);
    slider.SetScale(scLogarithmic);
    std::vector<double> values;
    slider.OnChange = [&](QObject* sender, double v) {
        EXPECT_EQ(sender, &slider);
        values.push_back(v);
    };
    slider.SetValue(10);
    slider.SetMin(2);
    slider.SetMax(50);
    EXPECT_TRUE(values.empty());

    slider.SetMin(1);
    slider.SetMax(100);
    slider.SetValue(1);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 80));
    EXPECT_TRUE(slider.IsThumbPressed());
    DragMove(&slider, QPoint(10, 33));  // 47 pixels up: half the travel
    DragMove(&slider, QPoint(10, 33));  // no movement still reports
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 33));
    EXPECT_FALSE(slider.IsThumbPressed());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 10.0, 1e-9);  // the scale-aware value
    EXPECT_EQ(values[0], values[1]);
}

TEST(Slider, DragIsRelativeAndCtrlMakesItTenTimesFiner)
{
    struct Case {
        KWQLSliderOrientation o;
        QPoint from, to;
        Qt::KeyboardModifiers mods;
        double start, end;
    };
    // Travel 100: controls 111 pixels long.
    const Case cases[] = {
        {soVertical, {10, 50}, {10, 40}, Qt::ControlModifier, 0.5, 0.51},
        {soVertical, {10, 50}, {10, 40}, Qt::NoModifier, 0.5, 0.6},
        {soHorizontal, {50, 10}, {40, 10}, Qt::NoModifier, 0.5, 0.4},  // left is down
        {soHorizontal, {5, 10}, {105, 10}, Qt::NoModifier, 0.8, 1.0},  // clamped
        {soVertical, {10, 100}, {30, 100}, Qt::NoModifier, 0.3, 0.3},  // across the track: nothing
    };
    for (const auto& c : cases) {
        KWQLSlider slider;
        slider.SetOrientation(c.o);
        slider.resize(c.o == soVertical ? QSize(20, 111) : QSize(111, 20));
        slider.SetValue(c.start);
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, c.from);
        EXPECT_DOUBLE_EQ(slider.GetPosition(), c.start);  // no jump to the click
        DragMove(&slider, c.to, c.mods);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, c.to);
        EXPECT_NEAR(slider.GetPosition(), c.end, 1e-12);
    }
}

TEST(Slider, TicksSkipRepeatedPixels)
{
    using T = KWSliderTick;
    // End ticks first, then automatic ticks once per pixel.
    EXPECT_EQ(KWSliderTicks(tsAuto, true, 10, 0, 1, KWValueScale::Linear, 0.25, {}),
              (std::vector<T>{{0, true}, {10, true}, {2, false}, {5, false}, {7, false}}));
    // So fine a spacing that neighbours share a pixel: every pixel once.
    const auto fine = KWSliderTicks(tsAuto, false, 4, 0, 1, KWValueScale::Linear, 0.01, {});
    EXPECT_EQ(fine, (std::vector<T>{{0, false}, {1, false}, {2, false}, {3, false}}));
    // Manual ticks in list order; one exactly two pixels beyond the previous is left out, one on the
    // same pixel is drawn again.
    EXPECT_EQ(KWSliderTicks(tsManual, false, 100, 0, 100, KWValueScale::Linear, 1, {50, 52, 52, 54, 53}),
              (std::vector<T>{{50, false}, {54, false}, {53, false}}));
    EXPECT_EQ(KWSliderTicks(tsManual, false, 100, 0, 100, KWValueScale::Linear, 1, {50, 50, 60}),
              (std::vector<T>{{50, false}, {50, false}, {60, false}}));
    EXPECT_TRUE(KWSliderTicks(tsNone, true, 100, 0, 1, KWValueScale::Linear, 0.1, {}).empty());
    EXPECT_TRUE(KWSliderTicks(tsAuto, true, -3, 0, 1, KWValueScale::Linear, 0.1, {}).empty());
}

TEST(Slider, TicksNarrowTheChannel)
{
    KWQLSlider slider;
    slider.resize(20, 105);
    const QColor dark = slider.palette().color(QPalette::Shadow);
    const QColor shadow = slider.palette().color(QPalette::Mid);
    QImage plain = slider.grab().toImage();
    // The channel's dark inner top row starts one pixel in from its left edge.
    EXPECT_EQ(plain.pixel(0, 0), shadow);
    EXPECT_EQ(plain.pixel(1, 1), dark);
    slider.SetTickStyle(tsAuto);
    slider.SetFrequency(0.5);
    QImage ticked = slider.grab().toImage();
    EXPECT_EQ(ticked.pixel(5, 0), shadow);
    EXPECT_EQ(ticked.pixel(6, 1), dark);
    EXPECT_NE(ticked.pixel(1, 1), dark);
    // The end tick at the bottom (k = 0): shadow at row 98 in the margin, highlight one row lower.
    EXPECT_EQ(ticked.pixel(0, 98), shadow);
    EXPECT_EQ(ticked.pixel(0, 99), slider.palette().color(QPalette::Light));
}

TEST(Slider, TooShortATrackNeverMovesOrDividesByZero)
{
    KWQLSlider slider;
    slider.resize(20, 11);  // no travel
    int changes = 0;
    slider.OnChange = [&](QObject*, double) { ++changes; };
    slider.SetValue(0.5);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    DragMove(&slider, QPoint(10, 2));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 2));
    EXPECT_DOUBLE_EQ(slider.GetPosition(), 0.5);
    EXPECT_EQ(changes, 1);
    slider.resize(0, 0);
    slider.grab();
    slider.resize(4, 3);
    EXPECT_FALSE(slider.grab().isNull());
}

}  // namespace
