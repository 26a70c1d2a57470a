/*
 * Checks the flat button's hit area and the state machine driven by hovering, pressing and
 * dragging out and back. It also checks the sunken or raised edge painted when the button is held
 * down from code, and where its caption sits for two captions and when pressed. Mouse moves go
 * through SendMouse so a held button can be carried.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "KWFlatButton.h"
#include "WidgetEvents.h"

namespace {

using S = KWFlatButton::ButtonState;

// Sends a move with no button held, which the button treats as hovering.
void Hover(KWFlatButton& b, QPoint pt) { SendMouse(&b, QEvent::MouseMove, pt, Qt::NoButton, Qt::NoButton); }

TEST(FlatButton, InsideCountsFromOnePixelInToOnePixelBeyond)
{
    KWFlatButton b;
    b.resize(15, 13);
    struct Case {
        QPoint pt;
        bool inside;
    };
    // For a 15 x 13 button the inside runs from 1 to 15 across and 1 to 13 down, so both 0 and
    // width or height plus one are outside.
    for (const Case c : {Case{{0, 5}, false}, Case{{5, 0}, false}, Case{{1, 1}, true}, Case{{15, 13}, true},
                         Case{{16, 5}, false}, Case{{5, 14}, false}})
        EXPECT_EQ(b.Inside(c.pt), c.inside) << c.pt.x() << "," << c.pt.y();
}

TEST(FlatButton, StateFollowsTheMouse)
{
    KWFlatButton b;
    b.resize(15, 13);
    int clicks = 0;
    b.OnClick = [&](QObject*) { ++clicks; };
    Hover(b, {5, 5});
    EXPECT_EQ(b.State(), S::Hot);
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(b.State(), S::Pressed);
    // With the left button still held, leaving the area turns Pressed into PressedOutside rather
    // than Normal.
    SendMouse(&b, QEvent::MouseMove, {30, 5}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(b.State(), S::PressedOutside);
    SendMouse(&b, QEvent::MouseMove, {6, 6}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(b.State(), S::Pressed);  // sunken again
    SendMouse(&b, QEvent::MouseMove, {30, 5}, Qt::NoButton, Qt::LeftButton);
    // Releasing outside gives Normal and no click.
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, {30, 5});
    EXPECT_EQ(b.State(), S::Normal);
    EXPECT_EQ(clicks, 0);
    Hover(b, {5, 5});
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, {5, 5});
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(b.State(), S::Hot);
    EXPECT_EQ(clicks, 1);
    Hover(b, {40, 40});
    EXPECT_EQ(b.State(), S::Normal);
}

TEST(FlatButton, HeldDownFromCodeStaysSunken)
{
    KWFlatButton b;
    b.resize(21, 13);
    const QColor shadow = b.palette().color(QPalette::Mid);
    const QColor light = b.palette().color(QPalette::Light);
    // Held down from code, the button stays sunken while the pointer enters and leaves.
    b.SetDown(true);
    Hover(b, {5, 5});
    Hover(b, {50, 5});
    QImage image = b.grab().toImage();
    // On the 21-wide button, x = 0 is the left edge and x = 20 the right edge.
    EXPECT_EQ(image.pixel(0, 5), shadow);  // sunken: dark upper left
    EXPECT_EQ(image.pixel(20, 5), light);
    Hover(b, {5, 5});
    b.SetDown(false);  // the mouse is over it: hot, a raised edge
    EXPECT_EQ(b.State(), S::Hot);
    image = b.grab().toImage();
    EXPECT_EQ(image.pixel(0, 5), light);
    EXPECT_EQ(image.pixel(20, 5), shadow);
    Hover(b, {50, 5});
    // Going down and up again while the pointer is away ends Normal and flat, with the edge in the
    // Button colour.
    b.SetDown(true);
    b.SetDown(false);
    EXPECT_EQ(b.State(), S::Normal);
    EXPECT_EQ(b.grab().toImage().pixel(0, 5), b.palette().color(QPalette::Button));  // flat
}

TEST(FlatButton, CloseCaptionSitsOnePixelLower)
{
    KWFlatButton b;
    b.resize(15, 13);
    b.SetCaption("s");
    const QRect help = b.CaptionRect();
    b.SetCaption("r");
    // Caption "r" sits one pixel lower than caption "s"; pressing then shifts it one more pixel
    // right and down.
    EXPECT_EQ(b.CaptionRect().top(), help.top() + 1);
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(b.CaptionRect().topLeft(), help.topLeft() + QPoint(1, 2));
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, {5, 5});
}

}  // namespace
