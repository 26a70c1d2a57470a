/*
 * Checks the numeric edit control, first through its free functions and then through keystrokes
 * and mouse events on the widget. KWNumberEditPrecision derives an automatic step and a number of
 * decimals from the range. KWNumberEditText formats the value, KWParseNumberText reads typed text,
 * and KWNumberEditStepValue moves a value by whole increments. The Edit helper records every
 * OnChange, so each widget test can tell user edits, which fire, from program setters, which fire
 * nothing. Texts that cannot be clamped to the range are tracked by GetTextState, not by the
 * value.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <vector>

#include "KWNumberEdit.h"

namespace {

// The cases fit a step of a hundredth of the range raised to the next 1, 2 or 5, with one more
// decimal than the step has, and at least one. For a range of 14, 0.14 rises to 0.2 and shows 2
// decimals. For 19980, 199.8 rises to 200 and shows 1. An empty, infinite or NaN range yields
// nothing.
TEST(NumberEdit, PrecisionFollowsTheRange)
{
    struct Case {
        double min, max, step;
        int decimals;
    };
    const Case cases[] = {
        {0, 100, 1, 1},   {0, 1, 0.01, 3},    {0, 1000, 10, 1},    {0, 20, 0.2, 2},   {-1, 1, 0.02, 3},
        {0, 50, 0.5, 2},  {0, 14, 0.2, 2},    {20, 20000, 200, 1}, {0, 0.001, 1e-5, 6},
    };
    for (const auto& c : cases) {
        const auto p = KWNumberEditPrecision(c.min, c.max);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->step, c.step, c.step * 1e-12) << c.max - c.min;
        EXPECT_EQ(p->decimals, c.decimals) << c.max - c.min;
    }
    // Nothing to derive from an empty or unbounded range.
    EXPECT_FALSE(KWNumberEditPrecision(5, 5).has_value());
    EXPECT_FALSE(KWNumberEditPrecision(0, INFINITY).has_value());
    EXPECT_FALSE(KWNumberEditPrecision(0, NAN).has_value());
    EXPECT_TRUE(KWNumberEditPrecision(0, 1e-300).has_value());  // ends, however small
}

// The decimals are a minimum and never cut digits: 0.123456 keeps all six. The sum 0.1 + 0.2 still
// prints as 0.3. KWNumberEditIncrementDecimals counts the decimals an increment needs, with a
// floor of 1.
TEST(NumberEdit, TextShowsEveryDigitOfTheValue)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {1.5, 2, "1.50"}, {0.123456, 2, "0.123456"}, {100, 1, "100.0"}, {0.1 + 0.2, 1, "0.3"},
        {-2.25, 1, "-2.25"}, {1234567, 1, "1234567.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(KWNumberEditText(c.value, c.decimals).toStdString(), c.text);
    EXPECT_EQ(KWNumberEditIncrementDecimals(1), 1);
    EXPECT_EQ(KWNumberEditIncrementDecimals(5), 1);
    EXPECT_EQ(KWNumberEditIncrementDecimals(0.25), 2);
    EXPECT_EQ(KWNumberEditIncrementDecimals(0.1), 1);
    EXPECT_EQ(KWNumberEditIncrementDecimals(0.005), 3);
}

// Only plain decimal numbers with an optional sign and exponent are accepted. Spaces around the
// number are allowed, but a comma, a hex form, the words inf and nan, and a value that overflows a
// double are all refused.
TEST(NumberEdit, ParsesCNumbersAndRefusesEverythingElse)
{
    struct Case {
        const char* text;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {"150", true, 150}, {"  -2.5", true, -2.5}, {"1e3 ", true, 1000}, {"+.5", true, 0.5},
        {"", false, 0},     {"   ", false, 0},      {"1.2.3", false, 0},  {"12abc", false, 0},
        {"-", false, 0},    {".", false, 0},        {"inf", false, 0},    {"-infinity", false, 0},
        {"nan", false, 0},  {"1e999", false, 0},    {"1,5", false, 0},    {"0x10", false, 0},
        {"0X1p3", false, 0},
    };
    for (const auto& c : cases) {
        const auto v = KWParseNumberText(QString::fromLatin1(c.text));
        EXPECT_EQ(v.has_value(), c.valid) << c.text;
        if (v && c.valid) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

// The value first snaps to the increment's grid, with a half going down, then moves count
// increments, and the result is clamped to min..max. For the last case, -3 on a grid of 2 is a
// half between -4 and -2, so it snaps to -4; one step down then gives -6.
TEST(NumberEdit, StepsSnapToTheGridAndStayInRange)
{
    struct Case {
        double value, inc;
        int count;
        bool integersOnly;
        double min, max, expected;
    };
    const Case cases[] = {
        {0.37, 0.1, 1, false, 0, 100, 0.5},    // snaps to 0.4 first
        {0.35, 0.1, 1, false, 0, 100, 0.4},    // a half snaps down
        {0.37, 0.1, -1, false, 0, 100, 0.3},
        {5, 1, 3, false, 0, 100, 8},
        {99.5, 1, 5, false, 0, 100, 100},      // clamped
        {2.4, 0.01, 1, true, 0, 100, 3},       // integers only: at least one whole step
        {2.4, -0.01, 1, true, 0, 100, 1},
        {7, 0, 1, false, 0, 100, 7},           // no step: no move
        {7, NAN, 1, false, 0, 100, 7},
        {-3, 2, -1, false, -10, 10, -6},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(KWNumberEditStepValue(c.value, c.inc, c.count, c.integersOnly, c.min, c.max), c.expected, 1e-12)
            << c.value << " " << c.inc;
}

// Wraps a control and records each value it reports through OnChange. It also checks that the
// sender is the control itself. Type replaces the whole text by selecting all first, then typing
// key by key.
struct Edit {
    KWNumberEdit edit;
    std::vector<double> changes;
    Edit()
    {
        edit.OnChange = [this](QObject* sender, double v) {
            EXPECT_EQ(sender, &edit);
            changes.push_back(v);
        };
    }
    void Type(const char* text)
    {
        edit.Editor()->selectAll();
        QTest::keyClicks(edit.Editor(), QString::fromLatin1(text));
    }
};

// Each keystroke reports the clamped value: "1", then "15", then "150" read as 100. Max is 100
// here, which shows the default range is 0..100. The text keeps what was typed, and the state
// records that it was above Max.
TEST(NumberEdit, TypedNumbersAreClampedButKeepTheirDigits)
{
    Edit e;
    e.Type("150");
    EXPECT_EQ(e.changes, (std::vector<double>{1, 15, 100}));
    EXPECT_EQ(e.edit.GetValue(), 100);
    EXPECT_EQ(e.edit.Editor()->text(), "150");
    EXPECT_EQ(e.edit.GetTextState(), KWNumberEdit::TextAboveMax);
    // Because the text did not show the value, Up only rewrites it to the value and fires nothing,
    // which is why the change count stays at 3.
    QTest::keyClick(e.edit.Editor(), Qt::Key_Up);  // shows the value instead of stepping
    EXPECT_EQ(e.edit.Editor()->text(), "100.0");
    EXPECT_EQ(e.edit.GetTextState(), KWNumberEdit::TextIsValue);
    EXPECT_EQ(e.changes.size(), 3u);
    QTest::keyClick(e.edit.Editor(), Qt::Key_Down);
    EXPECT_EQ(e.edit.GetValue(), 99);
    EXPECT_EQ(e.edit.Editor()->text(), "99.0");
    // The automatic step for this range is 1, so Shift moves by 0.1.
    QTest::keyClick(e.edit.Editor(), Qt::Key_Down, Qt::ShiftModifier);  // a tenth of the step
    EXPECT_NEAR(e.edit.GetValue(), 98.9, 1e-12);

    e.edit.SetMin(10);
    e.Type("5");
    EXPECT_EQ(e.edit.GetValue(), 10);
    EXPECT_EQ(e.edit.GetTextState(), KWNumberEdit::TextBelowMin);
}

// Pasted text that does not parse to a finite number marks the state TextNotANumber but keeps the
// value and reports nothing. Up then restores the text of the held value.
TEST(NumberEdit, TextThatIsNotAFiniteNumberLeavesTheValueAlone)
{
    Edit e;
    e.edit.SetValue(42);
    for (const char* text : {"4.2.", "1e999", "inf", "nan", "."}) {
        e.edit.Editor()->setText(QString::fromLatin1(text));  // as pasted
        EXPECT_EQ(e.edit.GetValue(), 42) << text;
        EXPECT_EQ(e.edit.GetTextState(), KWNumberEdit::TextNotANumber) << text;
    }
    EXPECT_TRUE(e.changes.empty());
    QTest::keyClick(e.edit.Editor(), Qt::Key_Up);
    EXPECT_EQ(e.edit.Editor()->text(), "42.0");
}

// Letters are dropped and a sign is refused while Min is not negative, so "-1a+2.5x" leaves
// "12.5". Once integers only is on, the point is refused too. Character 8, the backspace, still
// passes the filter.
TEST(NumberEdit, TypedCharactersAreFiltered)
{
    Edit e;
    e.Type("-1a+2.5x");
    EXPECT_EQ(e.edit.Editor()->text(), "12.5");  // signs need a negative Min
    e.edit.SetMin(-10);
    e.Type("-3");
    EXPECT_EQ(e.edit.Editor()->text(), "-3");
    EXPECT_EQ(e.edit.GetValue(), -3);
    e.edit.SetIntegersOnly(true);
    e.Type("7.5");
    EXPECT_EQ(e.edit.Editor()->text(), "75");
    EXPECT_TRUE(KWNumberEditAccepts(QChar(8), true, 0));
}

TEST(NumberEdit, ProgramSettersFireNothing)
{
    Edit e;
    e.edit.SetValue(250);  // the nearer bound
    EXPECT_EQ(e.edit.GetValue(), 100);
    EXPECT_EQ(e.edit.Editor()->text(), "100.0");
    e.edit.Editor()->setCursorPosition(1);
    // Setting the value it already holds leaves the text untouched, so the cursor stays where it
    // was.
    e.edit.SetValue(100);  // unchanged: the text is not rewritten
    EXPECT_EQ(e.edit.Editor()->cursorPosition(), 1);
    e.edit.SetMax(50);  // lowers the value
    EXPECT_EQ(e.edit.GetValue(), 50);
    // A Min above Max moves Max up to it, and the value follows.
    e.edit.SetMin(80);  // raises Max and the value
    EXPECT_EQ(e.edit.GetMax(), 80);
    EXPECT_EQ(e.edit.GetValue(), 80);
    e.edit.SetMax(80.5);
    e.edit.SetValue(80.5);
    e.edit.SetIntegersOnly(true);
    EXPECT_EQ(e.edit.GetValue(), 80);
    EXPECT_EQ(e.edit.Editor()->text(), "80");
    // NaN is ignored, and none of these setters calls OnChange.
    e.edit.SetValue(NAN);
    EXPECT_EQ(e.edit.GetValue(), 80);
    EXPECT_TRUE(e.changes.empty());
}

// A word for Min ("-oo" for silence in decibels) is shown while the value is at Min, and typed in
// any letter case it gives Min; stepping leaves it and comes back to it.
TEST(NumberEdit, MinimumShowsAndTakesItsWord)
{
    Edit e;
    e.edit.SetMin(-192);
    e.edit.SetMax(12);
    // With the automatic increment off, the step here is 1, which is why Up from -192 gives -191.
    e.edit.SetAutoIncrement(false);
    e.edit.SetValue(-6);
    e.edit.SetMinText(QStringLiteral("-oo"));
    EXPECT_EQ(e.edit.Editor()->text(), "-6.0");
    e.edit.SetValue(-192);
    EXPECT_EQ(e.edit.Editor()->text(), "-oo");
    // SetValueText reports whether the text was taken. Setting -6 first means the typed word below
    // has something to change.
    EXPECT_TRUE(e.edit.SetValueText(QStringLiteral("-6.00")));
    for (const char* typed : {"-oo", "-OO", " -Oo "}) {
        e.Type(typed);
        EXPECT_EQ(e.edit.GetValue(), -192) << typed;
        EXPECT_EQ(e.edit.GetTextState(), KWNumberEdit::TextIsValue) << typed;
    }
    EXPECT_EQ(e.changes, std::vector<double>{-192}) << "one change, to Min";
    QTest::keyClick(e.edit.Editor(), Qt::Key_Up);
    EXPECT_EQ(e.edit.Editor()->text(), "-191.0");
    QTest::keyClick(e.edit.Editor(), Qt::Key_Down);
    EXPECT_EQ(e.edit.Editor()->text(), "-oo");
    e.edit.SetMin(-200);  // the value no longer at Min shows its number
    EXPECT_EQ(e.edit.Editor()->text(), "-192.0");
    EXPECT_TRUE(e.edit.SetValueText(QStringLiteral("-oo")));
    EXPECT_EQ(e.edit.GetValue(), -200);
}

// A control with nothing to show is empty, and shows its value again once it is set.
TEST(NumberEdit, NoValueShowsNothingUntilTheNextValue)
{
    Edit e;
    e.edit.SetValue(7);
    e.edit.ShowNoValue();
    EXPECT_TRUE(e.edit.Editor()->text().isEmpty());
    EXPECT_EQ(e.edit.GetTextState(), KWNumberEdit::TextIsValue);
    // After ShowNoValue, setting the same value again rewrites the text. An unchanged SetValue
    // normally leaves it alone.
    e.edit.SetValue(7);
    EXPECT_EQ(e.edit.Editor()->text(), "7.0");
    EXPECT_TRUE(e.changes.empty());
}

TEST(NumberEdit, IntegersOnlyStepsByWholeNumbers)
{
    Edit e;
    e.edit.SetMax(10);  // automatic step 0.1
    e.edit.SetIntegersOnly(true);
    e.edit.SetValue(3);
    QTest::keyClick(e.edit.Editor(), Qt::Key_Up);
    // Shift would normally move a tenth of the 0.1 step, but integers only still forces one whole
    // step, so the value goes 3, 4, 5.
    QTest::keyClick(e.edit.Editor(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(e.changes, (std::vector<double>{4, 5}));
    EXPECT_EQ(e.edit.Editor()->text(), "5");
}

TEST(NumberEdit, EmptyRangeKeepsThePreviousPrecision)
{
    KWNumberEdit edit;
    edit.SetMax(20);
    EXPECT_DOUBLE_EQ(edit.AutomaticStep(), 0.2);
    // With Min at 0, Max 0 makes the range empty. Precision has nothing to derive from, so the
    // step and decimals from the range of 20 stay.
    edit.SetMax(0);
    EXPECT_EQ(edit.GetMin(), 0);
    EXPECT_DOUBLE_EQ(edit.AutomaticStep(), 0.2);
    EXPECT_EQ(edit.AutomaticDecimals(), 2);
}

TEST(NumberEdit, AlwaysTwentyOnePixelsHigh)
{
    KWNumberEdit edit;
    edit.show();
    edit.setGeometry(0, 0, 80, 40);
    // The height is fixed at 21 whatever geometry is asked for. Inside a 2-pixel frame, the 13 x
    // 17 drag button sits at the right, the 10-pixel mark to its left, and the editor ends where
    // the mark begins.
    EXPECT_EQ(edit.height(), 21);
    edit.resize(80, 5);
    EXPECT_EQ(edit.height(), 21);
    // Edit, mark and drag button from left to right.
    EXPECT_EQ(edit.DragButton()->geometry(), QRect(80 - 2 - 13, 2, 13, 17));
    EXPECT_EQ(edit.MarkRect(), QRect(80 - 2 - 23, 2, 10, 17));
    EXPECT_EQ(edit.Editor()->geometry().right(), 80 - 2 - 23);
}

TEST(NumberEdit, DraggingTheButtonStepsOncePerPixel)
{
    Edit e;
    e.edit.resize(80, 21);
    e.edit.SetValue(10);
    QWidget* button = e.edit.DragButton();
    std::vector<QObject*> senders;
    e.edit.OnMouseDown = [&](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { senders.push_back(s); };
    // Moving from y 10 to 7 is 3 pixels up, 3 steps of 1: 10 becomes 13. Going on to 8.5 is 1.5
    // pixels down, so one step back to 12, and the leftover half pixel carries over. The press is
    // reported with the button as its sender, not the control.
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_TRUE(e.edit.DragButton()->IsPressedLook());
    QMouseEvent up(QEvent::MouseMove, QPointF(6, 7), button->mapToGlobal(QPointF(6, 7)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(button, &up);
    QMouseEvent down(QEvent::MouseMove, QPointF(6, 8.5), button->mapToGlobal(QPointF(6, 8.5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &down);  // 1.5 pixels down: one step, half a pixel kept
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
    EXPECT_FALSE(e.edit.DragButton()->IsPressedLook());
    EXPECT_EQ(e.changes, (std::vector<double>{13, 12}));
    EXPECT_EQ(senders, (std::vector<QObject*>{button}));
}

}  // namespace
