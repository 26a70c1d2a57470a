// The piano-note picker on a real X server, driven with real input: the popup takes the pointer, so
// a click anywhere outside it (another application's window, the desktop) ends it with -1, as do
// Escape and the window manager's close; a click on a key returns the key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "KWPianoKeyboard.h"
#include "ModalDialogs.h"
#include "TPianoNotes.h"
#include "XTestInput.h"

#include <X11/keysym.h>

namespace {

constexpr int kTimedOut = -99;  // what a picker still open after the watchdog's time returns

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

// A point on a key in screen pixels: low on the white keys, below the black ones.
QPoint OnKey(const TPianoNotes* f, int key)
{
    const QRect r = f->Keyboard->KeyRect(key);
    const QPoint p = KWPianoIsBlack(key) ? r.center() : QPoint(r.center().x(), r.bottom() - 6);
    return f->Keyboard->mapToGlobal(p);
}

class PianoNotesX11 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(input.IsOpen()) << "no X display with the XTEST extension"; }

    // Opens the picker centred on `at` and lets `act` end it once it is on the screen; a picker
    // still open ten seconds later ends with kTimedOut, so that a broken case cannot hang the run.
    int Pick(QPoint at, int selected, std::function<void(TPianoNotes*)> act)
    {
        WhenOpen<TPianoNotes>([this, act](TPianoNotes* f) {
            QTimer::singleShot(10000, f, [f] { f->done(kTimedOut); });
            if (!QTest::qWaitForWindowExposed(f)) return;
            placed = input.Geometry(f->winId());
            act(f);
        });
        return PickNoteFromKeyboard(at.x(), at.y(), selected, 12, 65);
    }

    XTestInput input;
    QRect placed;  // where the server put the picker
};

TEST_F(PianoNotesX11, RealClicksOnKeysPickThem)
{
    const QPoint centre = Screen().center();
    EXPECT_EQ(Pick(centre, 60, [this](TPianoNotes* f) { input.Click(OnKey(f, 60)); }), 60);
    EXPECT_EQ(placed, QRect(QPoint(centre.x() - 390 / 2, centre.y() - 110 / 2), QSize(390, 110)));
    EXPECT_EQ(Pick(centre, 60, [this](TPianoNotes* f) { input.Click(OnKey(f, 73)); }), 73);  // a black key

    // Press, glide over the keys with the button held, release: the key under the release.
    std::vector<QString> shown;
    EXPECT_EQ(Pick(centre, 60,
                   [&](TPianoNotes* f) {
                       shown.push_back(f->Panel2->text());
                       input.Press(OnKey(f, 64));
                       QTRY_COMPARE(f->Panel2->text(), QStringLiteral("e5"));
                       shown.push_back(f->Panel2->text());
                       input.Move(OnKey(f, 66));
                       QTRY_COMPARE(f->Panel2->text(), QStringLiteral("f#5"));
                       shown.push_back(f->Panel2->text());
                       input.Release(OnKey(f, 66));
                   }),
              66);
    EXPECT_EQ(shown, (std::vector<QString>{"c5", "e5", "f#5"}));
}

TEST_F(PianoNotesX11, EveryWayOfCancellingReturnsMinusOne)
{
    const QPoint centre = Screen().center();
    // Another application's window, away from the picker: the click ends the picker and never
    // reaches that window.
    const unsigned long other = input.MakeWindow(QRect(20, 20, 120, 80));
    EXPECT_EQ(Pick(centre, 60, [&](TPianoNotes*) { input.Click(QPoint(60, 50)); }), -1);
    EXPECT_EQ(input.PressesReceived(other), 0);

    const struct {
        const char* how;
        std::function<void(TPianoNotes*)> act;
    } ways[] = {
        {"click on the desktop", [&](TPianoNotes*) { input.Click(Screen().bottomRight() - QPoint(5, 5)); }},
        {"right click outside", [&](TPianoNotes* f) { input.Click(f->geometry().topLeft() - QPoint(30, 30), 3); }},
        {"Cancel", [&](TPianoNotes* f) { input.Click(f->Button1->mapToGlobal(f->Button1->rect().center())); }},
        {"Escape", [&](TPianoNotes*) { input.KeyClick(XK_Escape); }},
        {"window manager's close", [&](TPianoNotes* f) { input.SendDeleteWindow(f->winId()); }},
    };
    for (const auto& way : ways) EXPECT_EQ(Pick(centre, 60, way.act), -1) << way.how;
}

TEST_F(PianoNotesX11, PushedOntoTheScreenAtItsCorners)
{
    const QRect s = Screen();
    const QSize size(390, 110);
    const struct {
        QPoint at;
        QPoint expected;
    } cases[] = {
        {s.topLeft(), s.topLeft()},
        {s.bottomRight(), QPoint(s.right() + 1 - size.width(), s.bottom() + 1 - size.height())},
        {QPoint(s.right(), s.top()), QPoint(s.right() + 1 - size.width(), s.top())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pick(c.at, 60, [](TPianoNotes* f) { f->reject(); }), -1);
        EXPECT_EQ(placed, QRect(c.expected, size)) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(PianoNotesX11, ScreenshotOverAWindow)
{
    // A window of the program under the picker, as the bass sequencer's would be.
    QWidget behind;
    behind.setWindowTitle(QStringLiteral("Bassline"));
    behind.setGeometry(300, 300, 520, 260);
    QPalette pal = behind.palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button).darker(110));
    behind.setPalette(pal);
    behind.setAutoFillBackground(true);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    QImage shot;
    EXPECT_EQ(Pick(behind.geometry().center(), 61,
                   [&](TPianoNotes* f) {
                       QApplication::processEvents();
                       shot = f->screen()->grabWindow(0, 280, 280, 560, 300).toImage();
                       f->reject();
                   }),
              -1);
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(TESSIVOX_RENDER_DIR "/piano-notes-x11.png")));
    // The caption strip, in the highlight colour, where the server put the picker.
    const QPoint caption = placed.topLeft() - QPoint(280, 280) + QPoint(40, 8);
    EXPECT_EQ(shot.pixelColor(caption), behind.palette().color(QPalette::Active, QPalette::Highlight));
}

}  // namespace
