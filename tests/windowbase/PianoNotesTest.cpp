// The piano-note picker: note names, placement on the screen, the window's layout, and what each way
// of ending it returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>

#include "DQNoteFormatting.h"
#include "KWPianoKeyboard.h"
#include "ModalDialogs.h"
#include "TPianoNotes.h"

namespace {

TEST(PianoNotes, NoteNamesOnlyForKeysOfTheKeyboard)
{
    const struct {
        int key;
        const char* name;
    } cases[] = {
        {60, "c5"}, {61, "c#5"}, {69, "a5"}, {11, "b0"}, {1, "c#0"}, {127, "g10"},
        {0, ""},  // no single key selected
        {-1, ""}, {-12, ""}, {128, ""}, {INT_MIN, ""}, {INT_MAX, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PianoNoteCaption(c.key), QString::fromLatin1(c.name)) << c.key;
    // Keys that callers compute from frequencies with no note.
    for (double f : {0.0, -440.0, std::numeric_limits<double>::quiet_NaN(), 7.9, 1.0, 1e-300})
        EXPECT_EQ(PianoNoteCaption(FrequencyToNoteNumber(f)), QString()) << f;
    EXPECT_EQ(PianoNoteCaption(FrequencyToNoteNumber(261.63)), QStringLiteral("c5"));
}

TEST(PianoNotes, CentredOnThePointAndPushedOntoItsScreen)
{
    const QSize size(390, 110);
    const QRect screen(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1024, 768);  // a second monitor to the right
    const struct {
        QPoint centre;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {{640, 512}, screen, {640 - 195, 512 - 55}},       // centred
        {{641, 513}, screen, {641 - 195, 513 - 55}},       // halves truncated
        {{0, 0}, screen, {0, 0}},                          // top-left corner
        {{1279, 1023}, screen, {1280 - 390, 1024 - 110}},  // bottom-right corner
        {{100, 1000}, screen, {0, 1024 - 110}},
        {{1285, 10}, right, {1280, 0}},                    // the left edge of the second monitor
        {{2303, 767}, right, {2304 - 390, 768 - 110}},
        {{1800, 400}, right, {1800 - 195, 400 - 55}},
        {{INT_MIN, INT_MAX}, screen, {0, 1024 - 110}},     // no overflow for points far off
    };
    for (const auto& c : cases)
        EXPECT_EQ(PianoNotesPosition(c.centre, size, c.screen), c.expected) << c.centre.x() << "," << c.centre.y();
    // A window wider than its screen keeps its left edge on the screen.
    EXPECT_EQ(PianoNotesPosition({50, 50}, QSize(2000, 110), screen).x(), 0);
    EXPECT_EQ(PianoNotesPosition({1200, 50}, QSize(2000, 110), screen).x(), 1280 - 2000);

    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(PianoNotesScreen(primary.center()), primary);
    EXPECT_EQ(PianoNotesScreen(primary.bottomRight() + QPoint(5000, 5000)), primary) << "nearest screen";
}

TEST(PianoNotes, LayoutFollowsTheKeyboardWidth)
{
    TPianoNotes form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select A Note..."));
    EXPECT_EQ(form.windowType(), Qt::Popup);
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.Button1->focusPolicy(), Qt::NoFocus);
    const QPoint o = TPianoNotes::ClientOrigin();

    form.ShowKeys(60, 12, 65);
    EXPECT_EQ(form.Keyboard->geometry(), QRect(o, QSize(383, 65)));
    EXPECT_EQ(form.Keyboard->GetBottomKey(), 12);
    EXPECT_EQ(form.Keyboard->GetSelectedKey(), 60);
    EXPECT_EQ(form.Panel2->text(), QStringLiteral("c5"));
    EXPECT_EQ(form.Panel2->geometry(), QRect(o + QPoint(0, 67), QSize(41, 21)));
    EXPECT_EQ(form.Button1->geometry(), QRect(o + QPoint(43, 67), QSize(383 - 42, 21)));
    EXPECT_EQ(form.size(), QSize(383 + 7, 3 + 16 + 88 + 3));

    // Two octaves from C 36: the keyboard ends on C 60 and everything narrows with it.
    form.ShowKeys(40, 36, 24);
    const int w = static_cast<int>(25 * 7 / 12.0) * 10 + 3;
    EXPECT_EQ(form.Keyboard->width(), w);
    EXPECT_EQ(form.width(), w + 7);
    EXPECT_EQ(form.Button1->width(), w - 42);
    EXPECT_EQ(form.Panel2->text(), QStringLiteral("e3"));
}

TEST(PianoNotes, KeysThatAreNoNotesSelectNothing)
{
    for (int key : {0, -5, -100000, 128, INT_MAX, INT_MIN, FrequencyToNoteNumber(3.0)}) {
        TPianoNotes form;
        form.ShowKeys(key, 12, 65);
        EXPECT_EQ(form.Keyboard->GetSelectedKeysCount(), 0) << key;
        EXPECT_EQ(form.Panel2->text(), QString()) << key;
    }
    // Wild ranges neither overflow nor widen the keyboard past the last key.
    TPianoNotes form;
    form.ShowKeys(60, 100, INT_MAX);
    EXPECT_EQ(form.Keyboard->GetKeyRange(), 127 - 100);
    form.ShowKeys(60, 100, INT_MIN);
    EXPECT_EQ(form.Keyboard->GetKeyRange(), 0);
}

// A point on a key: low on the white keys, below the black ones.
QPoint OnKey(const KWPianoKeyboard* kb, int key)
{
    const QRect r = kb->KeyRect(key);
    return KWPianoIsBlack(key) ? r.center() : QPoint(r.center().x(), r.bottom() - 6);
}

// Opens the picker at the primary screen's centre and lets `act` end it; the picker's result.
int Pick(int selected, std::function<void(TPianoNotes*)> act)
{
    WhenOpen<TPianoNotes>(std::move(act));
    const QPoint c = QGuiApplication::primaryScreen()->geometry().center();
    return PickNoteFromKeyboard(c.x(), c.y(), selected, 12, 65);
}

TEST(PianoNotes, EveryWayOfCancellingReturnsMinusOne)
{
    EXPECT_EQ(Pick(60, [](TPianoNotes* f) { QTest::mouseClick(f->Button1, Qt::LeftButton); }), -1);
    EXPECT_EQ(Pick(60, [](TPianoNotes* f) { QTest::keyClick(f, Qt::Key_Escape); }), -1);
    EXPECT_EQ(Pick(60, [](TPianoNotes* f) { f->close(); }), -1);  // the window manager's close
    // A click outside the popup closes it.
    EXPECT_EQ(Pick(60, [](TPianoNotes* f) { QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(-20, -20)); }), -1);
    // Enter neither picks nor cancels: the picker stays open until cancelled.
    bool openAfterEnter = false;
    EXPECT_EQ(Pick(60, [&](TPianoNotes* f) {
                  QTest::keyClick(f, Qt::Key_Return);
                  openAfterEnter = f->isVisible();
                  f->reject();
              }),
              -1);
    EXPECT_TRUE(openAfterEnter);
}

TEST(PianoNotes, ClickedKeyIsReturnedAndThePanelFollowsTheMouse)
{
    std::vector<QString> shown;
    const int picked = Pick(60, [&](TPianoNotes* f) {
        shown.push_back(f->Panel2->text());
        KWPianoKeyboard* kb = f->Keyboard;
        QTest::mousePress(kb, Qt::LeftButton, {}, OnKey(kb, 64));
        shown.push_back(f->Panel2->text());
        QTest::mouseMove(kb, OnKey(kb, 66));  // glides with the button held
        QMouseEvent move(QEvent::MouseMove, QPointF(OnKey(kb, 66)), kb->mapToGlobal(QPointF(OnKey(kb, 66))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(kb, &move);
        shown.push_back(f->Panel2->text());
        QTest::mouseRelease(kb, Qt::LeftButton, {}, OnKey(kb, 66));
    });
    EXPECT_EQ(picked, 66);
    EXPECT_EQ(shown, (std::vector<QString>{"c5", "e5", "f#5"}));

    EXPECT_EQ(Pick(60, [](TPianoNotes* f) { QTest::mouseClick(f->Keyboard, Qt::LeftButton, {}, OnKey(f->Keyboard, 60)); }), 60);
    EXPECT_EQ(Pick(-3, [](TPianoNotes* f) { QTest::mouseClick(f->Keyboard, Qt::LeftButton, {}, OnKey(f->Keyboard, 13)); }), 13);
}

TEST(PianoNotes, ReleaseOffTheKeysKeepsThePickerOpen)
{
    bool stillOpen = false;
    EXPECT_EQ(Pick(60, [&](TPianoNotes* f) {
                  KWPianoKeyboard* kb = f->Keyboard;
                  QTest::mousePress(kb, Qt::LeftButton, {}, OnKey(kb, 60));
                  QTest::mouseRelease(kb, Qt::LeftButton, {}, QPoint(1, 30));  // the keyboard's border: no key
                  stillOpen = f->isVisible();
                  QTest::mouseClick(f->Button1, Qt::LeftButton);
              }),
              -1);
    EXPECT_TRUE(stillOpen);
}

TEST(PianoNotes, RendersLikeASmallToolWindow)
{
    TPianoNotes form;
    form.ShowKeys(61, 12, 65);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage picture = form.grab().toImage();
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    ASSERT_TRUE(picture.save(QStringLiteral(TESSIVOX_RENDER_DIR "/piano-notes.png")));
    form.reject();

    // The caption strip in the highlight colour, the selected black key in the selection colour.
    EXPECT_EQ(picture.pixelColor(40, 8), form.palette().color(QPalette::Active, QPalette::Highlight));
    const QPoint key = form.Keyboard->mapTo(&form, form.Keyboard->KeyRect(61).center());
    EXPECT_EQ(picture.pixelColor(key), form.palette().color(QPalette::Highlight));
    const QPoint white = form.Keyboard->mapTo(&form, OnKey(form.Keyboard, 62));
    EXPECT_EQ(picture.pixelColor(white), QColor(Qt::white));
}

}  // namespace
