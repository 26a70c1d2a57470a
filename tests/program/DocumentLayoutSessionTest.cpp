// A document opened again shows its contraption windows where they were stored, whichever way it
// is opened: named on the command line, through File > Reopen and through File > Open's dialog.
// The document holds a window at the top-left corner of the properties pane and one stored far
// below and to the right, out of the pane's view; the first must be seen at the pane's corner.
// The example document opens with its note beside the patch and the automation pane shown.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "TempDir.h"

namespace {

constexpr const char* kTitle = "stored-places - Tessivox";
constexpr const char* kUntitled = "Untitled - Tessivox";

// TestGen's window at the pane's top-left corner, SoundOut's at (700, 700) in the pane's contents.
const std::string kDocument =
    DocumentHead() + "contraptions:\r\n" +
    ContraptionLine("TestGen", "TestGen_1", "{ 0.25, 440, 1 }", {40, 40}, true, {0, 0}) +
    ContraptionLine("SoundOut", "SoundOut", "{ \"\", 0, 0, 0, 300 }", {40, 150}, true, {700, 700}) +
    "connections:\r\n\tTestGen_1\t0\tSoundOut\t0\r\ncontrollers:\r\nend\r\n";

bool Dark(QRgb pixel) { return qGray(pixel) < 80; }
bool Line(QRgb pixel) { return qGray(pixel) < 160; }

// The top-left corner of the panes in the main window's client image: the patcher pane's white
// canvas (the first tall white run down the client's left side) gives the panes' top and, where it
// ends to the right, the patcher's right edge.
std::optional<QPoint> PanesCorner(const QImage& client)
{
    const std::optional<QRect> patcher = FindPatcherPane(client);
    if (!patcher || patcher->right() + 1 >= client.width()) return std::nullopt;
    return QPoint(patcher->right() + 1, patcher->top());
}

// Whether the main window's client image shows a contraption window's header at the top-left
// corner of the properties pane: in the first 100 pixels right of the patcher pane, its caption's
// dark text starts 3 to 8 rows below the panes' top and its separator line, 150 pixels or longer,
// 14 to 19 rows below it; the pane's own background holds neither.
bool HeaderAtPaneCorner(const QImage& client, std::string& why)
{
    const std::optional<QPoint> corner = PanesCorner(client);
    if (!corner) return why = "no patcher pane", false;
    const int top = corner->y(), right = corner->x();
    if (right + 300 > client.width()) return why = "no properties pane", false;
    int firstDark = -1, separator = -1;
    for (int row = 0; row < 20; ++row) {
        int run = 0, longest = 0;
        for (int x = right + 4; x < right + 300; ++x) {
            const QRgb pixel = client.pixel(x, top + row);
            if (firstDark < 0 && x < right + 100 && Dark(pixel)) firstDark = row;
            run = Line(pixel) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (separator < 0 && longest >= 150) separator = row;
    }
    if (firstDark >= 3 && firstDark <= 8 && separator >= 14 && separator <= 19) return true;
    why = "no window header at the pane's corner: first dark row " + std::to_string(firstDark) + ", first line row " +
          std::to_string(separator) + " (panes' top " + std::to_string(top) + ", patcher's right " +
          std::to_string(right) + ")";
    return false;
}

class DocumentLayout : public testing::TestWithParam<bool> {
protected:
    // Waits until the main window shows the document with TestGen's window at the pane's corner.
    void ExpectWindowAtPaneCorner(ProgramSession& session, const std::string& how)
    {
        std::string why;
        const bool seen = ProgramSession::WaitUntil(
            [&] {
                const auto main = session.FindWindow(kTitle);
                return main && HeaderAtPaneCorner(session.Grab(*main), why);
            },
            std::chrono::milliseconds(10000));
        const std::string shot = std::string("stored-places-") + how + (GetParam() ? "-openbox" : "");
        session.SaveScreen(shot);
        EXPECT_TRUE(seen) << how << ": " << why << "\n" << session.Describe();
    }

    // File > New through its key; the document goes to File > Reopen. A click on the patcher's
    // empty canvas first gives the main window the keyboard (without a window manager nothing else
    // does).
    void NewDocument(ProgramSession& session)
    {
        const auto main = session.MainWindow();
        ASSERT_TRUE(main) << session.Describe();
        session.ClickIn(*main, {150, main->geometry.height() / 2});
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session.FocusedTitle() == main->title; }))
            << session.Describe();
        session.Key(XK_n, {"ctrl"});
        ASSERT_TRUE(session.WaitForWindow(kUntitled)) << session.Describe();
    }
};

TEST_P(DocumentLayout, WindowsStoredAtTheTopShowThereWhicheverWayTheDocumentIsOpened)
{
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path() + "/stored-places.pxh";
    std::ofstream(path, std::ios::binary) << kDocument;

    ProgramOptions options;
    options.windowManager = GetParam();
    options.arguments = {path};
    ProgramSession session(options);
    ASSERT_TRUE(session.Started()) << session.Problem();
    ASSERT_TRUE(session.WaitForWindow(kTitle)) << session.Output() << session.Describe();
    ASSERT_TRUE(session.DismissWelcome());
    ExpectWindowAtPaneCorner(session, "command-line");

    // File > Reopen > its first entry, by the menu's keys.
    NewDocument(session);
    session.Key(XK_f, {"alt"});
    ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session.Popups().size() == 1; })) << "the File menu opened";
    session.Key(XK_r);
    ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session.Popups().size() == 2; })) << "File > Reopen opened";
    session.Key(XK_0);
    ASSERT_TRUE(session.WaitForWindow(kTitle)) << session.Describe();
    ExpectWindowAtPaneCorner(session, "reopen");

    // File > Open through its dialog.
    NewDocument(session);
    session.Key(XK_o, {"ctrl"});
    ASSERT_TRUE(session.WaitForWindow("Open")) << session.Describe();
    ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session.FocusedTitle() == "Open"; })) << session.Describe();
    session.Type(path + "\n");
    const bool opened = session.WaitForWindow(kTitle).has_value();
    if (!opened) session.SaveScreen("stored-places-open-failed");
    ASSERT_TRUE(opened) << session.Describe();
    ExpectWindowAtPaneCorner(session, "open");
}

// Whether the lower part of the client holds a row across the window, nine tenths of it one
// mid-grey: the automation pane's empty channel area.
bool AutomationPaneShown(const QImage& client)
{
    for (int y = client.height() * 2 / 3; y < client.height(); ++y) {
        std::map<QRgb, int> count;
        for (int x = 0; x < client.width(); ++x) ++count[client.pixel(x, y)];
        for (const auto& [colour, n] : count)
            if (n * 10 >= client.width() * 9 && qGray(colour) >= 100 && qGray(colour) < 200) return true;
    }
    return false;
}

TEST_P(DocumentLayout, TheExampleShowsItsNoteBesideThePatchAndTheAutomationPane)
{
    ProgramOptions options;
    options.windowManager = GetParam();
    options.arguments = {TESSIVOX_EXAMPLE_DOCUMENT};
    ProgramSession session(options);
    ASSERT_TRUE(session.Started()) << session.Problem();
    ASSERT_TRUE(session.WaitForWindow("first-patch - Tessivox")) << session.Output() << session.Describe();
    ASSERT_TRUE(session.DismissWelcome());
    const auto notes = session.WaitForWindow("Notes");
    ASSERT_TRUE(notes) << "the note is shown\n" << session.Describe();
    const auto main = session.MainWindow();
    ASSERT_TRUE(main);
    const QImage client = session.Grab(*main);
    const std::optional<QPoint> corner = PanesCorner(client);
    ASSERT_TRUE(corner);
    session.SaveScreen(std::string("example") + (GetParam() ? "-openbox" : ""));
    // At the properties pane's top-right corner (a window manager's frame around it aside), clear
    // of the patcher pane with the patch and of the toolbars.
    const QRect note = notes->geometry.translated(-main->geometry.topLeft());
    EXPECT_GE(note.left(), corner->x()) << "the note leaves the patcher pane free";
    EXPECT_GE(note.top(), corner->y()) << "the note leaves the toolbars free";
    EXPECT_LE(note.top(), corner->y() + 40) << "the note is at the pane's top";
    EXPECT_LE(note.right(), client.width()) << "the note is inside the main window";
    EXPECT_GE(note.right(), client.width() - 40) << "the note is at the pane's right edge";
    EXPECT_TRUE(AutomationPaneShown(client)) << "the automation pane is shown";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, DocumentLayout, testing::Bool(), WindowManagerCaseName());

}  // namespace
