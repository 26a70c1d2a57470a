// Toolbar buttons: groups, click rules driven with the mouse, content layout and the disabled
// glyph.
#include "TToolbarButton.h"
#include "ToolbarHooks.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Groups are kept per parent, so `c` under `other` shares group index 1 with `a` and `b` but not
// their group.
TEST(ToolbarButton, DownFollowsGroupRules)
{
    QWidget parent, other;
    TToolbarButton a(&parent), b(&parent), c(&other);
    // Group index is still 0 here, so the request to go down is dropped.
    a.SetDown(true);
    EXPECT_FALSE(a.Down());  // group 0 never stays down
    // Every button joins group 1 only now, so the earlier SetDown on `a` had no effect to carry
    // over.
    for (TToolbarButton* x : {&a, &b, &c}) x->SetGroupIndex(1);
    a.SetDown(true);
    b.SetDown(true);
    c.SetDown(true);
    EXPECT_FALSE(a.Down());  // b took the group in this parent
    EXPECT_TRUE(b.Down());
    EXPECT_TRUE(c.Down());   // another parent is another group
    EXPECT_EQ(b.State(), dsExclusive);
    b.SetDown(false);
    EXPECT_TRUE(b.Down());   // without AllowAllUp the down button cannot be raised
    b.SetAllowAllUp(true);   // spreads to the group
    EXPECT_TRUE(a.AllowAllUp());
    b.SetDown(false);
    EXPECT_FALSE(b.Down());
}

// Every case clicks once and expects exactly one OnClick; only the Down result differs with group,
// AllowAllUp and the starting state.
TEST(ToolbarButton, ClicksToggleAndNeedReleaseInside)
{
    struct Case {
        int group;
        bool allowAllUp;
        bool startDown;
        bool downAfter;
    } cases[] = {{0, false, false, false}, {1, false, false, true}, {1, false, true, true}, {1, true, true, false}};
    for (const Case& c : cases) {
        QWidget parent;
        TToolbarButton button(&parent);
        button.SetGroupIndex(c.group);
        button.SetAllowAllUp(c.allowAllUp);
        button.SetDown(c.startDown);
        int clicks = 0;
        button.OnClick = [&](TToolbarButton*) { ++clicks; };
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(button.Down(), c.downAfter) << c.group << c.allowAllUp << c.startDown;
    }

    QWidget parent;
    // The parent is sized so that (60, 60) is a real point inside it but beyond the button.
    parent.resize(100, 100);
    TToolbarButton button(&parent);
    int clicks = 0;
    button.OnClick = [&](TToolbarButton*) { ++clicks; };
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.State(), dsDown);
    QTest::mouseMove(&button, QPoint(60, 60));
    // This hand-built move lists LeftButton as held, so the button sees a drag out while pressed
    // and shows dsUp.
    QMouseEvent moveOut(QEvent::MouseMove, QPointF(60, 60), button.mapToGlobal(QPointF(60, 60)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &moveOut);
    EXPECT_EQ(button.State(), dsUp);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 60));
    // Releasing outside the button fires no click.
    EXPECT_EQ(clicks, 0);
    // Press, drag out, then drag back in before releasing: the button is down again at release, so
    // this one counts.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::sendEvent(&button, &moveOut);
    QMouseEvent moveIn(QEvent::MouseMove, QPointF(6, 6), button.mapToGlobal(QPointF(6, 6)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &moveIn);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(clicks, 1);

    button.setEnabled(false);
    EXPECT_EQ(button.State(), dsDisabled);
    // A disabled button ignores the whole press and release.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST(ToolbarButton, RepeatingClicksOnPressAndWhileHeld)
{
    QWidget parent;
    TToolbarButton button(&parent);
    button.Repeating = true;
    button.RepeatDelay = 20;
    button.RepeatInterval = 10;
    int clicks = 0;
    button.OnClick = [&](TToolbarButton*) { ++clicks; };
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The press alone gives the first click, before RepeatDelay has passed.
    EXPECT_EQ(clicks, 1);
    // QTRY_VERIFY runs the event loop until the 20 ms delay and then the 10 ms interval have
    // produced at least two more clicks.
    QTRY_VERIFY(clicks >= 3);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    const int held = clicks;
    QTest::qWait(50);
    EXPECT_EQ(clicks, held);  // the release neither clicks nor leaves the timer running
}

// Margin -1 centres the parts, and spacing -1 spreads them evenly, as the case comments trace.
TEST(ToolbarButton, ContentLayout)
{
    struct Case {
        TButtonLayout layout;
        int margin, spacing;
        QSize glyph, text, arrow;
        TButtonContentLayout expected;
    } cases[] = {
        // Centred glyph alone in a 21 x 20 content rectangle.
        {blGlyphLeft, -1, 4, {16, 16}, {0, 0}, {0, 0}, {{3, 2}, {19, 10}, {19, 10}}},
        // Glyph and caption side by side, spacing 4: free = 100 - 56 = 44, margin 22.
        {blGlyphLeft, -1, 4, {16, 16}, {36, 13}, {0, 0}, {{22, 2}, {42, 4}, {78, 10}}},
        {blGlyphRight, 5, 4, {16, 16}, {36, 13}, {9, 3}, {{70, 2}, {30, 4}, {86, 8}}},
        // Spacing -1 spreads the parts evenly: free = 44 + 4 = 48, margin = spacing = 16.
        {blGlyphLeft, -1, -1, {16, 16}, {36, 13}, {0, 0}, {{16, 2}, {48, 4}, {84, 10}}},
        // Glyph above the caption.
        {blGlyphTop, 2, 3, {16, 16}, {36, 13}, {0, 0}, {{42, 2}, {32, 21}, {58, 10}}},
        // No glyph: top layout is treated as left.
        {blGlyphTop, -1, 4, {0, 0}, {36, 13}, {0, 0}, {{32, 10}, {32, 4}, {68, 10}}},
    };
    // Content sizes pair with the cases above by position; `i` walks both arrays together.
    const QSize content[] = {{21, 20}, {100, 20}, {100, 20}, {100, 20}, {100, 40}, {100, 20}};
    int i = 0;
    for (const Case& c : cases) {
        const auto r = LayoutButtonContent(content[i], c.glyph, c.text, c.arrow, c.layout, c.margin, c.spacing);
        EXPECT_EQ(r.GlyphPos, c.expected.GlyphPos) << i;
        EXPECT_EQ(r.TextPos, c.expected.TextPos) << i;
        EXPECT_EQ(r.ArrowPos, c.expected.ArrowPos) << i;
        ++i;
    }
}

TEST(ToolbarButton, GlyphStatesAndEmbossedDisabledImage)
{
    QPalette pal;
    // Light and Dark are set one step off plain white and grey, so their pixels can be told apart
    // from the glyph's own colours.
    pal.setColor(QPalette::Light, QColor(255, 255, 254));
    pal.setColor(QPalette::Dark, QColor(128, 128, 127));
    // One image: magenta background (the bottom-left pixel), one black and one white pixel.
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(qRgb(255, 0, 255));
    glyph.setPixel(1, 1, qRgb(0, 0, 0));
    glyph.setPixel(2, 1, qRgb(255, 255, 255));
    const QImage up = ButtonGlyphImage(glyph, QImage(), 1, dsUp, false, pal);
    EXPECT_EQ(up.size(), QSize(4, 4));
    // The magenta background becomes fully transparent.
    EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);
    EXPECT_EQ(up.pixel(1, 1), qRgb(0, 0, 0));
    const QImage disabled = ButtonGlyphImage(glyph, QImage(), 1, dsDisabled, false, pal);
    // The disabled image grows by one pixel each way to make room for the highlight shifted by (1,
    // 1).
    ASSERT_EQ(disabled.size(), QSize(5, 5));
    EXPECT_EQ(disabled.pixel(1, 1), pal.color(QPalette::Dark).rgb());
    // The dark ink at (1, 1) is drawn again in Light at (2, 2).
    EXPECT_EQ(disabled.pixel(2, 2), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(qAlpha(disabled.pixel(2, 1)), 0);  // white is never ink
    // (4, 4) sits in the added row and column, below background, so nothing is drawn there.
    EXPECT_EQ(qAlpha(disabled.pixel(4, 4)), 0);
    // A strip of two: the second image recoloured, white to highlight.
    QImage strip(8, 4, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    strip.setPixel(5, 1, qRgb(255, 255, 255));
    strip.setPixel(6, 1, qRgb(128, 128, 128));
    // With two images, each is 4 pixels wide and dsDisabled takes the second, so strip pixels (5,
    // 1) and (6, 1) land at (1, 1) and (2, 1).
    const QImage second = ButtonGlyphImage(strip, QImage(), 2, dsDisabled, false, pal);
    EXPECT_EQ(second.pixel(1, 1), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(second.pixel(2, 1), pal.color(QPalette::Dark).rgb());
    // A state beyond the strip uses the up image.
    EXPECT_EQ(ButtonGlyphImage(strip, QImage(), 2, dsHot, false, pal), ButtonGlyphImage(strip, QImage(), 2, dsUp, false, pal));
}

// Two do-nothing procedures with distinct addresses, so their registrations can be told apart.
void CountingProc(THookCode, QWidget*, intptr_t, intptr_t) {}
void OtherProc(THookCode, QWidget*, intptr_t, intptr_t) {}

TEST(ThreadHooks, SharedRegistrationsAndUseCounts)
{
    // Baselines are read first because other registrations may already exist; every check is
    // relative to them.
    const int procs = ThreadHookProcCount();
    const int kind0 = ThreadHookUseCount(0), kind2 = ThreadHookUseCount(2);
    // The same procedure added twice counts once as a procedure but twice in the use count for
    // kind 0.
    AddThreadHook(CountingProc, HookCodeBit(hcActivateApp), false);
    AddThreadHook(CountingProc, HookCodeBit(hcMouseMove), false);  // codes stay as first given
    EXPECT_EQ(ThreadHookProcCount(), procs + 1);
    EXPECT_EQ(ThreadHookUseCount(0), kind0 + 2);
    EXPECT_EQ(ThreadHookUseCount(2), kind2);
    EXPECT_TRUE(ThreadHookFilterInstalled());
    // With the final argument true, the procedure is registered without raising any use count.
    AddThreadHook(OtherProc, HookCodeBit(hcMouseMove), true);  // registered, nothing installed
    EXPECT_EQ(ThreadHookUseCount(2), kind2);
    RemoveThreadHook(OtherProc);  // never lowers what it did not raise
    EXPECT_EQ(ThreadHookUseCount(2), kind2);
    // Registrations are counted per procedure, so the first remove only lowers the count and the
    // second removes it.
    RemoveThreadHook(CountingProc);
    EXPECT_EQ(ThreadHookProcCount(), procs + 1);
    RemoveThreadHook(CountingProc);
    EXPECT_EQ(ThreadHookProcCount(), procs);
    EXPECT_EQ(ThreadHookUseCount(0), kind0);
    // The filter is expected gone only when nothing was registered before the test began.
    if (procs == 0) {
        EXPECT_FALSE(ThreadHookFilterInstalled());
    }
}

TEST(ToolbarButton, LosingTheWindowEndsAPress)
{
    struct Case {
        bool repeating;
        QEvent::Type taken;
    } cases[] = {{false, QEvent::WindowDeactivate}, {true, QEvent::WindowDeactivate}, {true, QEvent::Hide}};
    for (const Case& c : cases) {
        QWidget parent;
        TToolbarButton button(&parent);
        button.Repeating = c.repeating;
        button.RepeatDelay = 10;
        button.RepeatInterval = 10;
        int clicks = 0;
        button.OnClick = [&](TToolbarButton*) { ++clicks; };
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(button.State(), dsDown);
        QEvent taken(c.taken);
        QApplication::sendEvent(&button, &taken);
        const int after = clicks;
        EXPECT_EQ(button.State(), dsUp) << c.repeating;
        // 40 ms covers the 10 ms delay and several intervals, so a repeat timer left running would
        // have clicked.
        QTest::qWait(40);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(clicks, after) << c.repeating;  // no more repeats, and the release does not click
    }
}

// Copies compare equal yet change separately; an empty input gives an empty copy, and 300 entries
// are cut to 256.
TEST(ThreadHooks, DuplicatedPalettesAreIndependentCopies)
{
    QList<QRgb> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.append(qRgb(i, 2 * i, 3 * i));
    QList<QRgb> copy = DuplicatePalette(sixteen);
    EXPECT_EQ(copy, sixteen);
    copy[0] = qRgb(255, 255, 255);
    EXPECT_EQ(sixteen[0], qRgb(0, 0, 0));
    EXPECT_TRUE(DuplicatePalette({}).isEmpty());
    EXPECT_EQ(DuplicatePalette(QList<QRgb>(300, 0u)).size(), 256);
}

}  // namespace
