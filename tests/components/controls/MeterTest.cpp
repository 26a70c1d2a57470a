/*
 * Checks the level meter's pure helpers and then the painted widget. KWMeterLitCount turns a level
 * into a count of lit segments, KWMeterSegmentColours gives the colour of each segment from the
 * bottom, and KWMeterLayout gives the rectangle of segment 0 and of every other segment per
 * channel. The widget tests set the channels, segments and levels and grab an image. Each pixel
 * probe is a segment rectangle from the layout, offset one pixel into the segment, so a change to
 * the layout arithmetic moves every probe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "KWMeter.h"
#include "WidgetEvents.h"

namespace {

TEST(Meter, LitSegmentsDoubleWithTheLevel)
{
    struct Case {
        float level;
        int segments, lit;
    };
    // Positive infinity counts as a level of at least 1 and lights everything, while negative
    // infinity falls with the other non-magnitudes.
    const Case cases[] = {
        {1.0f, 14, 14},  {0.99f, 14, 13},         {0.0f, 14, 0},   {1.0f / 8192, 14, 0}, {1.0f / 8190, 14, 1},
        {0.5f, 14, 12},  {0.5001f, 14, 13},       {0.25f, 10, 7},  {5.0f, 10, 10},       {0.5f, 1, 0},
        {1.0f, 1, 1},    {0.001f, 16, 6},
        // Not magnitudes: silence.
        {-0.5f, 14, 0}, {-2.0f, 14, 0}, {std::numeric_limits<float>::quiet_NaN(), 14, 0},
        {std::numeric_limits<float>::infinity(), 14, 14}, {-std::numeric_limits<float>::infinity(), 14, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KWMeterLitCount(c.level, c.segments), c.lit) << c.level << "/" << c.segments;
}

// Each row gives the segment count and how many green, lime, yellow and red segments are expected.
// The top segment is always the single red one, and a one-segment meter is only red. The colours
// must never step back down the order going up the meter.
TEST(Meter, SegmentColoursRunGreenLimeYellowRed)
{
    struct Case {
        int segments, green, lime, yellow, red;
    };
    const Case cases[] = {{10, 4, 3, 2, 1}, {14, 6, 4, 3, 1}, {16, 7, 5, 3, 1}, {1, 0, 0, 0, 1}, {2, 1, 0, 0, 1}};
    for (const auto& c : cases) {
        const auto colours = KWMeterSegmentColours(c.segments);
        ASSERT_EQ(static_cast<int>(colours.size()), c.segments);
        int counts[4] = {};
        const QColor kinds[4] = {QColor(0, 0x80, 0), QColor(0, 0xFF, 0), QColor(0xFF, 0xFF, 0), QColor(0xFF, 0, 0)};
        int last = 0;
        for (const QColor& colour : colours) {
            int kind = 0;
            while (kind < 4 && colour != kinds[kind]) ++kind;
            ASSERT_LT(kind, 4);
            EXPECT_GE(kind, last);  // in order from the bottom
            last = kind;
            ++counts[kind];
        }
        EXPECT_EQ(counts[0], c.green) << c.segments;
        EXPECT_EQ(counts[1], c.lime) << c.segments;
        EXPECT_EQ(counts[2], c.yellow) << c.segments;
        EXPECT_EQ(counts[3], c.red) << c.segments;
    }
}

// With 77 x 22, 14 segments and 2 channels, each segment takes 5 pixels along the meter (14 * 5 =
// 70) from x = 3, and each channel row is 9 high, stacked from y = 2. Segment(channel, index)
// offsets both ways. A vertical meter swaps the axes and counts segments upward from 77 - 3. A
// 10-pixel-wide meter cannot hold 14 segments, so its layout is invalid.
TEST(Meter, LayoutOfTheMainWindowMeters)
{
    const KWMeterGeometry h = KWMeterLayout(77, 22, trHorizontal, 14, 2);
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.segment0, QRect(3, 2, 5, 9));
    EXPECT_EQ(h.Segment(1, 13), QRect(3 + 13 * 5, 11, 5, 9));
    const KWMeterGeometry v = KWMeterLayout(22, 77, trVertical, 14, 2);
    EXPECT_EQ(v.segment0, QRect(2, 77 - 3 - 5, 9, 5));
    EXPECT_EQ(v.Segment(1, 1), QRect(11, 77 - 3 - 10, 9, 5));
    EXPECT_FALSE(KWMeterLayout(10, 22, trHorizontal, 14, 2).valid);
    EXPECT_FALSE(KWMeterLayout(0, 0, trVertical, 16, 16).valid);
}

TEST(Meter, ChannelsAndCountsStayInRange)
{
    KWMeter meter;
    meter.SetChannelCount(0);
    EXPECT_EQ(meter.GetChannelCount(), 1);
    meter.SetSegmentCount(20);
    EXPECT_EQ(meter.GetSegmentCount(), 16);
    meter.SetChannelCount(2);
    meter.SetValues(2, 1.0f);  // == ChannelCount: ignored
    meter.SetValues(-1, 1.0f);
    EXPECT_EQ(meter.GetValues(2), 0.0f);
    EXPECT_EQ(meter.LitCount(2), 0);
    meter.SetValues(1, 0.5f);
    EXPECT_EQ(meter.GetValues(1), 0.5f);
    EXPECT_EQ(meter.LitCount(1), 14);
    meter.SetSegmentCount(4);  // the level stays, shown on the new scale
    EXPECT_EQ(meter.GetValues(1), 0.5f);
    EXPECT_EQ(meter.LitCount(1), 2);
    meter.SetValues(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(meter.GetValues(0), 0.0f);
    meter.ClearValues();
    EXPECT_EQ(meter.LitCount(1), 0);
    EXPECT_EQ(meter.GetValues(1), 0.0f);
}

TEST(Meter, PaintsLitAndUnlitSegments)
{
    KWMeter meter;
    meter.resize(77, 22);
    meter.SetOrientation(trHorizontal);
    meter.SetSegmentCount(14);
    meter.SetChannelCount(2);
    meter.SetValues(0, 1.0f);
    meter.SetValues(1, 0.01f);  // 7 segments
    const QImage image = meter.grab().toImage();
    // Unlit segments and the one-pixel gaps both show the palette's Button colour, so comparing
    // against it tells dark from lit.
    const QColor face = meter.palette().color(QPalette::Button);
    // Channel 0 fully lit: green at the left, red at the right, one-pixel gaps between segments.
    EXPECT_EQ(image.pixel(3 + 1, 2 + 1), QColor(0, 0x80, 0));
    EXPECT_EQ(image.pixel(3 + 4, 2 + 1), face);  // the gap
    EXPECT_EQ(image.pixel(3 + 13 * 5 + 1, 2 + 1), QColor(0xFF, 0, 0));
    // Channel 1: segment 6 lit (lime), segment 7 dark.
    EXPECT_EQ(image.pixel(3 + 6 * 5 + 1, 11 + 4), QColor(0, 0xFF, 0));
    EXPECT_EQ(image.pixel(3 + 7 * 5 + 1, 11 + 4), face);
    // The sunken frame.
    EXPECT_EQ(image.pixel(0, 5), meter.palette().color(QPalette::Mid));
    EXPECT_EQ(image.pixel(76, 5), meter.palette().color(QPalette::Light));
    // A meter switched off shows no segments.
    meter.SetEnabled(false);
    EXPECT_EQ(meter.grab().toImage().pixel(3 + 1, 2 + 1), face);
}

TEST(Meter, VerticalMetersLightFromTheBottom)
{
    KWMeter meter;  // vertical by default
    meter.resize(22, 77);
    meter.SetSegmentCount(14);
    meter.SetChannelCount(2);
    meter.SetValues(0, 1.0f / 4000);  // two segments
    const QImage image = meter.grab().toImage();
    // The probes come from the same layout function the widget uses, so they track it. Segments 0
    // and 1 sit at the bottom.
    const KWMeterGeometry g = KWMeterLayout(22, 77, trVertical, 14, 2);
    EXPECT_EQ(image.pixel(g.Segment(0, 0).topLeft() + QPoint(1, 1)), QColor(0, 0x80, 0));
    EXPECT_EQ(image.pixel(g.Segment(0, 1).topLeft() + QPoint(1, 1)), QColor(0, 0x80, 0));
    EXPECT_EQ(image.pixel(g.Segment(0, 2).topLeft() + QPoint(1, 1)), meter.palette().color(QPalette::Button));
    // Tiny and empty meters paint without segments.
    for (QSize s : {QSize(0, 0), QSize(3, 3), QSize(4, 4)}) {
        meter.resize(s);
        meter.grab();
    }
}

// The caption reads at every level: over lit segments of any colour its ink keeps a rim of the
// face colour, so no ink pixel touches a segment's colour.
TEST(Meter, CaptionKeepsARimOverLitSegments)
{
    KWMeter meter;
    meter.resize(160, 22);
    meter.SetOrientation(trHorizontal);
    meter.SetSegmentCount(28);
    meter.SetChannelCount(2);
    meter.SetCaption(QStringLiteral("SoundOut"));
    const QColor ink = meter.palette().color(QPalette::WindowText);
    ASSERT_LT(qGray(ink.rgb()), 100);  // dark ink on a light face
    const QImage dark = meter.grab().toImage();
    meter.SetValues(0, 1.0f);
    meter.SetValues(1, 1.0f);
    const QImage lit = meter.grab().toImage();
    std::vector<QColor> segments;
    for (const QColor& c : KWMeterSegmentColours(28)) segments.push_back(c);
    const auto isSegment = [&segments](QRgb p) {
        for (const QColor& c : segments)
            if (c.rgb() == p) return true;
        return false;
    };
    // A pixel counts as ink when it is no more than 60 grey levels lighter than the ink colour in
    // the unlit image. For each such pixel, none of its 3 x 3 neighbours in the fully lit image
    // may have a segment colour. The count of over 20 inked pixels makes sure the caption was
    // drawn at all, so a zero touching count means something.
    int inked = 0, touching = 0;
    for (int y = 1; y < lit.height() - 1; ++y)
        for (int x = 1; x < lit.width() - 1; ++x) {
            if (qGray(dark.pixel(x, y)) > qGray(ink.rgb()) + 60) continue;  // the caption's ink
            ++inked;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (isSegment(lit.pixel(x + dx, y + dy))) ++touching;
        }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(touching, 0);
}

}  // namespace
