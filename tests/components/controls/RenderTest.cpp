// Renders every control in a few states to PNG files in the build tree and checks the pixels and
// sizes that the controls' geometry fixes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <functional>

#include "KWFlatButton.h"
#include "KWMeter.h"
#include "KWNumberEdit.h"
#include "KWPianoKeyboard.h"
#include "KWQLKnob.h"
#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "WidgetEvents.h"

namespace {

// Saves a picture, scaled up four times without smoothing so single pixels can be seen.
QImage Render(QWidget& w, const QString& name)
{
    // grab paints the widget at its own size; the unscaled image is returned, so pixel checks use
    // widget coordinates and only the saved copy is enlarged.
    const QImage image = w.grab().toImage();
    // The render directory macro is a string literal, so it joins the file pattern below at
    // compile time; mkpath also creates missing parent directories.
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    // FastTransformation turns each pixel into a plain 4 × 4 block with no blended edges. The
    // result of save is not checked, so a failed write does not fail a test.
    image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QStringLiteral(TESSIVOX_RENDER_DIR "/%1.png").arg(name));
    return image;
}

TEST(Render, Knobs)
{
    struct Case {
        const char* name;
        double value;
        TTickStyle ticks;
        QSize size;
    };
    // The cases cover both ends and two points between, ticks on and off, and a non-square 35 × 50
    // knob.
    const Case cases[] = {{"knob_min", 0.0, tsNone, {35, 35}},
                          {"knob_quarter", 0.25, tsNone, {35, 35}},
                          {"knob_mid_ticks", 0.5, tsAuto, {50, 50}},
                          {"knob_max_tall", 1.0, tsNone, {35, 50}}};
    for (const auto& c : cases) {
        KWQLKnob knob;
        knob.resize(c.size);
        knob.SetTickStyle(c.ticks);
        knob.SetFrequency(0.1);
        knob.SetValue(c.value);
        const QImage image = Render(knob, c.name);
        ASSERT_EQ(image.size(), c.size);
        // Recomputes the knob's boxes from its size alone; whether ticks are on decides how far
        // the inner box is shrunk.
        const QRect box = KWKnobInnerBox(KWKnobSquareBox(c.size.width(), c.size.height()), c.ticks != tsNone);
        const auto pointer = KWKnobPointer(box, KWKnobAngle(c.value));
        // The average of the pointer's four corners lies inside the pointer, so that pixel must
        // differ from the face colour whatever the angle.
        const QPoint middle = (pointer[0] + pointer[1] + pointer[2] + pointer[3]) / 4;
        EXPECT_NE(image.pixel(middle), knob.palette().color(QPalette::Button)) << c.name;
    }
    // The 35 x 50 knob is centred vertically: nothing above row 7.
    KWQLKnob tall;
    tall.resize(35, 50);
    const QImage image = tall.grab().toImage();
    const QColor face = tall.palette().color(QPalette::Button);
    for (int x = 0; x < 35; ++x) EXPECT_EQ(image.pixel(x, 6), face);
    // Set as soon as any pixel in row 7 differs from the face.
    bool ring = false;
    for (int x = 0; x < 35; ++x) ring |= image.pixel(x, 7) != face;
    EXPECT_TRUE(ring);
}

TEST(Render, Sliders)
{
    // Looks 0 and 1 are vertical and 2 and 3 horizontal; odd looks add ticks and a wider 30-pixel
    // cross size, and look 3 also holds the thumb pressed.
    for (int look = 0; look < 4; ++look) {
        KWQLSlider slider;
        const bool vertical = look < 2;
        slider.SetOrientation(vertical ? soVertical : soHorizontal);
        slider.resize(vertical ? QSize(20, 105) : QSize(105, 20));
        if (look % 2) {
            slider.SetTickStyle(tsAuto);
            slider.SetFrequency(0.1);
            slider.resize(vertical ? QSize(30, 105) : QSize(105, 30));
        }
        slider.SetValue(0.5);
        // At value 0.5 the thumb starts 1 + 94 / 2 = 48 pixels along the 105-pixel track, so x 50
        // presses on the thumb.
        if (look == 3) QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
        const QImage image = Render(slider, QStringLiteral("slider_%1").arg(look));
        // The thumb's highlight top edge (vertical form row) at the computed place.
        const int top = KWSliderThumbTop(slider.GetOrientation(), 105, 0.5);
        // Ticks add a margin beside the track, so the thumb moves m pixels across it.
        const int m = KWSliderTickMargin(slider.GetTickStyle());
        const QPoint edge = vertical ? QPoint(m + 3, top) : QPoint(top, m + 3);
        EXPECT_EQ(image.pixel(edge), slider.palette().color(QPalette::Light)) << look;
        // Four pixels inside the highlight edge is the thumb face: Light while pressed, otherwise
        // Button.
        const QPoint inside = vertical ? QPoint(m + 4, top + 4) : QPoint(top + 4, m + 4);
        EXPECT_EQ(image.pixel(inside),
                  slider.palette().color(look == 3 ? QPalette::Light : QPalette::Button))
            << look;
        // Ends the press begun above, at the same point.
        if (look == 3) QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
    }
}

TEST(Render, RangeSliders)
{
    // Looks 0 and 2 are vertical and look 1 horizontal; look 2 adds one manual tick, which changes
    // the margin m.
    for (int look = 0; look < 3; ++look) {
        KWRangeSlider slider;
        const bool vertical = look != 1;
        slider.SetOrientation(vertical ? rsVertical : rsHorizontal);
        slider.resize(vertical ? QSize(40, 116) : QSize(116, 40));
        if (look == 2) {
            slider.SetTickStyle(tsManual);
            slider.AddTick(0.5);
        }
        slider.SetValue0(0.25);
        slider.SetValue1(0.75);
        const QImage image = Render(slider, QStringLiteral("rangeslider_%1").arg(look));
        // Upper thumb rows 116 - 15 - 75 .. 116 - 9 - 75 (vertical); lower thumb columns 1 + 25 ..
        // (horizontal).
        const QColor light = slider.palette().color(QPalette::Light);
        const int m = KWSliderTickMargin(slider.GetTickStyle());
        if (vertical) {
            // Upper thumb at 0.75: row 116 - 15 - 75 = 26.
            EXPECT_EQ(image.pixel(m + 3, 116 - 15 - 75), light);
            // Lower thumb at 0.25: row 116 - 8 - 25 = 83.
            EXPECT_EQ(image.pixel(m + 3, 116 - 8 - 25), light);
        } else {
            // Horizontal thumbs sit at columns 1 + 25 = 26 and 8 + 75 = 83.
            EXPECT_EQ(image.pixel(1 + 25, m + 3), light);
            EXPECT_EQ(image.pixel(8 + 75, m + 3), light);
        }
    }
}

TEST(Render, NumberEdits)
{
    // Look 0 holds a valid value, look 1 text that is not a number, and look 2 a value above the
    // maximum.
    for (int look = 0; look < 3; ++look) {
        KWNumberEdit edit;
        edit.resize(70, 21);
        edit.SetValue(12.5);
        if (look == 1) edit.Editor()->setText("1x");  // not a number: a cross
        if (look == 2) edit.Editor()->setText("500");  // above Max: a plus
        const QImage image = Render(edit, QStringLiteral("numberedit_%1").arg(look));
        ASSERT_EQ(image.height(), 21);
        const QRect mark = edit.MarkRect();
        // Five pixels in from the mark's left edge, at its vertical middle.
        const QPoint centre(mark.left() + 5, mark.top() + mark.height() / 2);
        // Two pixels above the centre is red only for the plus of look 2; it is not red for look 0
        // or for the cross of look 1.
        EXPECT_EQ(image.pixel(centre + QPoint(0, -2)) == QColor(Qt::red), look == 2) << look;  // the plus's top
        if (look == 1) {
            // The cross has red at (-3, -2), off the plus's vertical bar.
            EXPECT_EQ(image.pixel(centre + QPoint(-3, -2)), QColor(Qt::red));
        }
    }
}

TEST(Render, Meters)
{
    KWMeter horizontal;
    horizontal.resize(77, 22);
    horizontal.SetOrientation(trHorizontal);
    horizontal.SetSegmentCount(14);
    horizontal.SetChannelCount(2);
    horizontal.SetCaption("AuxIn1");
    horizontal.SetValues(0, 1.0f);
    horizontal.SetValues(1, 0.05f);
    const QImage h = Render(horizontal, "meter_horizontal");
    // The last of the 14 segments, 13, in channel 0 at full level: x 3 + 65 + 2 = 70, y 4, pure
    // red.
    EXPECT_EQ(h.pixel(3 + 13 * 5 + 2, 2 + 2), QColor(0xFF, 0, 0));

    KWMeter vertical;
    vertical.resize(22, 77);
    vertical.SetSegmentCount(14);
    vertical.SetChannelCount(2);
    vertical.SetCaption("SoundIn");
    vertical.SetValues(0, 0.3f);
    vertical.SetValues(1, 1.0f);
    const QImage v = Render(vertical, "meter_vertical");
    // Recomputes the same layout the vertical meter uses, to find segment 13 of channel 1.
    const KWMeterGeometry g = KWMeterLayout(22, 77, trVertical, 14, 2);
    // The top segment is lit red (the caption and its rim cover part of it).
    int red = 0;
    const QRect top = g.Segment(1, 13);
    for (int y = top.top(); y <= top.bottom(); ++y)
        for (int x = top.left(); x <= top.right(); ++x) red += v.pixel(x, y) == QColor(0xFF, 0, 0).rgb();
    EXPECT_GT(red, 0);
}

TEST(Render, FlatButtonsAndKeyboard)
{
    const char* captions[] = {"--", "s", "r"};
    for (int i = 0; i < 3; ++i) {
        KWFlatButton b;
        // The first button is 21 pixels wide and the other two 15.
        b.resize(i == 0 ? 21 : 15, 13);
        QFont f = b.font();
        if (i > 0) f.setFamily("Marlett");
        b.setFont(f);
        b.SetCaption(captions[i]);
        // A move with no button held puts the pointer over button 1; button 2 is shown held down.
        if (i == 1) SendMouse(&b, QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton);
        if (i == 2) b.SetDown(true);
        const QImage image = Render(b, QStringLiteral("flatbutton_%1").arg(i));
        // Only the size is checked; the saved pictures show the caption and the state.
        EXPECT_EQ(image.size(), b.size());
    }

    KWPianoKeyboard kb;
    kb.SetAutoSize(true);
    kb.SetBottomKey(12);
    kb.SetKeyRange(24);
    kb.SetInputMode(kbMultiple);
    // With auto size on, the requested width 10 is not kept: the image is expected to be 115 wide
    // at height 53.
    kb.SetBounds(0, 0, 10, 53);
    kb.SelectKey(16);
    kb.SelectKey(18);
    const QImage image = Render(kb, "pianokeyboard");
    EXPECT_EQ(image.size(), QSize(115, 53));
    // Both selected keys show Highlight; key 16 is sampled 15 pixels below its rectangle's centre.
    EXPECT_EQ(image.pixel(kb.KeyRect(16).center() + QPoint(0, 15)), kb.palette().color(QPalette::Highlight));
    EXPECT_EQ(image.pixel(kb.KeyRect(18).center()), kb.palette().color(QPalette::Highlight));
}

}  // namespace
