// Contraption windows by the keyboard in the real program: two TestGen windows opened by
// double-clicking their nodes, the first one's frequency edit clicked, then keys only. Tab and
// Shift+Tab go round both windows' controls and the patcher, every stop showing on the screen that
// it has the focus; the keys act where Tab put them (seen in the document Ctrl+S writes); and one
// value typed into both frequency edits looks the same in both, the first window opened after the
// start included. Windows and controls are found by their pixels: the windows are drawn inside the
// main window, not as windows of their own.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "two-generators - Tessivox";
constexpr QPoint kFirstNode{40, 40}, kSecondNode{40, 100};  // in the patcher's contents

// Two TestGens into a SoundOut, their windows closed.
const std::string kDocument = DocumentHead() + "contraptions:\r\n" +
                              ContraptionLine("TestGen", "TestGen_1", "{ 0.25, 440, 1 }", kFirstNode) +
                              ContraptionLine("TestGen", "TestGen_2", "{ 0.25, 440, 1 }", kSecondNode) +
                              ContraptionLine("SoundOut", "SoundOut", "{ \"\", 0, 0, 0, 300 }", {180, 70}) +
                              "connections:\r\n\tTestGen_1\t0\tSoundOut\t0\r\n\tTestGen_2\t0\tSoundOut\t1\r\n"
                              "controllers:\r\nend\r\n";

bool White(QRgb pixel) { return (pixel & 0xffffff) == 0xffffff; }
// Not grey: a selection's highlight (text and frames are drawn in greys).
bool Coloured(QRgb pixel)
{
    const auto [least, most] = std::minmax({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return most - least > 60;
}

// The values a contraption's line of a document holds first ("{ 0.25, 440, 1 }"), in its order.
std::vector<double> ValuesOf(const std::string& document, const std::string& name)
{
    const std::string line = "\tTestGen\t" + name + "\t{ ";
    const size_t at = document.find(line);
    if (at == std::string::npos) return {};
    std::istringstream in(document.substr(at + line.size(), document.find('}', at) - at - line.size()));
    std::vector<double> values;
    for (std::string value; std::getline(in, value, ',');) values.push_back(std::stod(value));
    return values;
}

// How many pixels within `area` differ between two pictures of the same window.
int Changed(const QImage& before, const QImage& after, QRect area)
{
    area &= before.rect() & after.rect();
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

// The smallest rectangle within `area` around the pixels that differ, or around white ones.
QRect Bounds(const QImage& image, QRect area, const std::function<bool(int, int)>& counts)
{
    area &= image.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (counts(x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

class ContraptionWindowKeys : public testing::TestWithParam<bool> {
protected:
    QImage Grab() { return session->Grab(main); }

    // Waits until the main window's pixels have held still for a moment outside `moving` (a
    // focused edit's cursor blinks).
    QImage Settled(QRect moving = {})
    {
        QImage last = Grab();
        auto still = std::chrono::steady_clock::now();
        ProgramSession::WaitUntil(
            [&] {
                const QImage now = Grab();
                if (Changed(last, now, last.rect()) > Changed(last, now, moving)) {
                    still = std::chrono::steady_clock::now();
                    last = now;
                }
                return std::chrono::steady_clock::now() - still >= 300ms;
            },
            5000ms);
        return last;
    }

    // Double-clicks a node and finds the window it opens in the properties pane (right of the
    // patcher): where the pane's pixels changed. A double-click that a window manager's click
    // handling split in two is given again, as a user would.
    QRect OpenWindow(QPoint node)
    {
        const QImage before = Settled();
        const QPoint at = main.geometry.topLeft() + patcher.topLeft() + node + QPoint(10, 9);
        const QRect pane(patcher.right() + 3, patcher.top(), main.geometry.width() - patcher.right() - 3, 400);
        QRect window;
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            session->Move(at);
            session->WaitForPointerFree();
            session->DoubleClick(at);
            opened = ProgramSession::WaitUntil(
                [&] {
                    const QImage now = Settled();
                    window = Bounds(now, pane, [&](int x, int y) { return before.pixel(x, y) != now.pixel(x, y); });
                    return window.width() > 150 && window.height() > 60;
                },
                5000ms);
        }
        return opened ? window : QRect();
    }

    // A window's frequency edit: the white field in its top row, right of the Sine button.
    static QRect FrequencyEdit(const QImage& image, QRect window)
    {
        const QRect row(window.left() + 40, window.top() + 20, 80, 30);
        return Bounds(image, row, [&](int x, int y) { return White(image.pixel(x, y)); }).adjusted(-2, -2, 2, 2);
    }

    // The Sine button, at the left of a window's top row.
    static QRect SineButton(QRect window) { return QRect(window.left() + 2, window.top() + 20, 44, 31); }

    // Clicks an edit and replaces its text by typing. Its pixels show when the keys were taken:
    // the text is selected by keys last (no selection was shown in it before), then the selection
    // is left again.
    void TypeInto(QRect edit, const std::string& text)
    {
        session->Click(main.geometry.topLeft() + edit.center());
        ASSERT_TRUE(session->WaitForPointerFree());
        ASSERT_TRUE(session->WaitForFocus(main.title)) << session->Describe();
        session->Key(XK_End);
        for (int i = 0; i < 10; ++i) session->Key(XK_BackSpace);
        session->Type(text);
        session->Key(XK_Home, {"shift"});
        const auto selected = [&] {
            const QImage now = Grab();
            const auto highlight = [&](int x, int y) { return Coloured(now.pixel(x, y)); };
            return Bounds(now, edit.adjusted(3, 3, -3, -3), highlight).width() > 10;
        };
        ASSERT_TRUE(ProgramSession::WaitUntil(selected)) << "the text typed is selected\n" << session->Describe();
        session->Key(XK_End);
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return !selected(); })) << session->Describe();
    }

    TempDir folder;
    std::string document;
    std::unique_ptr<ProgramSession> session;
    ProgramWindow main;
    QRect patcher;  // the patcher pane's contents, in the main window
};

TEST_P(ContraptionWindowKeys, TabGoesRoundTheWindowsVisiblyAndTheKeysActWhereItWent)
{
    ASSERT_TRUE(folder.isValid());
    document = folder.path() + "/two-generators.pxh";
    std::ofstream(document, std::ios::binary) << kDocument;
    ProgramOptions options;
    options.windowManager = GetParam();
    options.arguments = {document};
    session = std::make_unique<ProgramSession>(options);
    ASSERT_TRUE(session->Started()) << session->Problem();
    ASSERT_TRUE(session->WaitForWindow(kTitle)) << session->Output() << session->Describe();
    ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    main = *session->FindWindow(kTitle);

    // The patcher pane: the first tall white run down the client's left side, to where it ends.
    {
        const std::optional<QRect> pane = FindPatcherPane(Settled());
        ASSERT_TRUE(pane) << "no patcher pane";
        patcher = *pane;
    }

    const QRect first = OpenWindow(kFirstNode);
    ASSERT_TRUE(first.isValid()) << "TestGen_1's window opened\n" << session->Describe();
    const QRect second = OpenWindow(kSecondNode);
    ASSERT_TRUE(second.isValid()) << "TestGen_2's window opened\n" << session->Describe();
    ASSERT_FALSE(first.intersects(second));
    const QImage opened = Settled();
    const QRect firstEdit = FrequencyEdit(opened, first), secondEdit = FrequencyEdit(opened, second);
    ASSERT_EQ(firstEdit.size(), secondEdit.size()) << "the frequency edits found alike";
    ASSERT_EQ(firstEdit.topLeft() - first.topLeft(), secondEdit.topLeft() - second.topLeft());

    // One value in both edits, the first window's last (its edit keeps the focus): the same
    // pixels apart from the cursor's column.
    TypeInto(secondEdit, "12907.3");
    TypeInto(firstEdit, "12907.3");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    {
        const QImage typed = Settled(firstEdit);
        const QImage a = typed.copy(firstEdit), b = typed.copy(secondEdit);
        session->SaveScreen(std::string("number-edits") + (GetParam() ? "-openbox" : ""));
        EXPECT_LE(Changed(a, b, a.rect()), a.height() + 2)
            << "\"12907.3\" looks different in TestGen_1's frequency edit and TestGen_2's";
    }

    // Tab round from TestGen_1's edit: TestGen_2's checked waveform button, its edit, the
    // patcher, TestGen_1's, and back with Shift+Tab; each stop shows the focus.
    const std::vector<std::pair<const char*, QRect>> round = {
        {"TestGen_2's Sine", SineButton(second)},
        {"TestGen_2's frequency edit", secondEdit},
        {"the patcher", patcher.adjusted(-3, -3, 3, 3)},
        {"TestGen_1's Sine", SineButton(first)},
        {"TestGen_1's frequency edit", firstEdit},
    };
    QRect focused = firstEdit;
    const auto step = [&](bool forward, size_t stop) {
        const QImage before = Settled(focused);
        session->Key(XK_Tab, forward ? std::vector<std::string>{} : std::vector<std::string>{"shift"});
        const QRect area = round[stop].second;
        const bool shown = ProgramSession::WaitUntil([&] { return Changed(before, Grab(), area) > 8; }, 5000ms);
        EXPECT_TRUE(shown) << (forward ? "Tab" : "Shift+Tab") << " to " << round[stop].first
                           << " shows no focus there";
        focused = area;
    };
    for (size_t stop = 0; stop < round.size(); ++stop) step(true, stop);
    for (size_t back = round.size() - 1; back-- > 0;) step(false, back);
    step(false, round.size() - 1);  // back round the start

    // The keys act where Tab put them: a frequency typed into TestGen_2's edit, the waveform
    // chosen by an arrow in TestGen_1's buttons, the document saved.
    session->Key(XK_Tab);
    session->Key(XK_Tab);
    session->Key(XK_a, {"ctrl"});
    session->Type("880\n");
    session->Key(XK_Tab);
    session->Key(XK_Tab);
    session->Key(XK_Down);
    session->Key(XK_s, {"ctrl"});
    std::vector<double> firstValues, secondValues;
    const bool saved = ProgramSession::WaitUntil(
        [&] {
            const std::string text = ReadFile(document);
            firstValues = ValuesOf(text, "TestGen_1");
            secondValues = ValuesOf(text, "TestGen_2");
            return text != kDocument && text.find("\nend") != std::string::npos && firstValues.size() == 3 &&
                   secondValues.size() == 3;
        },
        10000ms);
    session->SaveScreen(std::string("tab-keys") + (GetParam() ? "-openbox" : ""));
    ASSERT_TRUE(saved) << "Ctrl+S saved the document\n" << session->Describe();
    // Level, frequency, waveform (1 sine, 0 noise).
    EXPECT_EQ(secondValues[1], 880.0) << "the frequency typed after Tab reached TestGen_2's edit";
    EXPECT_EQ(secondValues[2], 1.0);
    EXPECT_EQ(firstValues[2], 0.0) << "Down after Tab chose Noise in TestGen_1's window";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ContraptionWindowKeys, testing::Bool(), WindowManagerCaseName());

}  // namespace
