// Where the program's windows come back: a toolbar the user dragged along its dock is there again at
// the next start and the settings keep that place over further starts; a dialog closed and opened
// again shows where it was; a first start fills the screen. The real program, fresh settings,
// 1600 x 1000, with and without openbox, driven by real pointer and key events.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QImage>
#include <QRect>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "TempDir.h"

// Rectangles in failure messages as a user reads them: width x height + left + top.
static void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}

namespace {

using namespace std::chrono_literals;

constexpr QPoint kFileMenuTitle{18, 10};

// The toolbars docked in the top dock, seen in a picture of the main window's client area. A docked bar's drag
// handle is two grip bars, raised strips 3 pixels wide whose light left columns stand 4 and 7 pixels
// right of the bar's own light left edge and whose dark right columns 6 and 9 pixels right of it,
// all five columns running down the bar together.
struct DockedBar {
    int left = 0;  // the bar's left edge in the client area
    int top = 0;   // the first row of its grips
    bool operator==(const DockedBar&) const = default;
};

void PrintTo(const DockedBar& bar, std::ostream* out) { *out << "(" << bar.left << ", " << bar.top << ")"; }

bool Light(QRgb pixel) { return qGray(pixel) >= 250; }
bool Shadow(QRgb pixel) { return qGray(pixel) < 200; }

std::vector<DockedBar> DockedBars(const QImage& client)
{
    constexpr int kGripRows = 12;  // a grip runs down the whole bar, at least this far
    std::vector<DockedBar> bars;
    // The docks above the panes: the top dock ends where the patcher pane's canvas begins.
    const std::optional<QRect> patcher = FindPatcherPane(client);
    if (!patcher) return bars;
    const int bottom = patcher->top();
    for (int x = 0; x + 9 < client.width(); ++x) {
        for (int y = 0; y + kGripRows < bottom; ++y) {
            bool grips = true;
            for (int row = y; row < y + kGripRows && grips; ++row)
                grips = Light(client.pixel(x, row)) && Light(client.pixel(x + 4, row)) &&
                        Light(client.pixel(x + 7, row)) && Shadow(client.pixel(x + 6, row)) &&
                        Shadow(client.pixel(x + 9, row));
            if (grips) {
                bars.push_back({x, y});
                break;
            }
        }
    }
    return bars;
}

std::string Describe(const std::vector<DockedBar>& bars)
{
    std::string text;
    for (const DockedBar& bar : bars) text += " (" + std::to_string(bar.left) + ", " + std::to_string(bar.top) + ")";
    return text.empty() ? " none" : text;
}

// An integer of the settings file the program wrote ("Toolbars/TransportToolbar/DockPos"), which
// keeps its values as text behind their type ("sz:509" or "dword:509").
std::optional<int> SettingsInteger(const std::string& file, const std::string& name)
{
    const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    const QString text = settings.value(QString::fromStdString(name)).toString();
    bool ok = false;
    const int value = text.mid(text.indexOf(u':') + 1).toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A song of its own: a TestGen into SoundOut, so that Export as Wave File is offered.
void WriteSong(const std::string& path)
{
    std::ofstream(path, std::ios::binary)
        << DocumentHead() << "contraptions:\r\n"
        << ContraptionLine("TestGen", "TestGen_1", "{ 0.25, 440, 1 }", {40, 40})
        << ContraptionLine("SoundOut", "SoundOut", "{ \"\", 0, 0, 0, 300 }", {40, 150})
        << "connections:\r\n\tTestGen_1\t0\tSoundOut\t0\r\ncontrollers:\r\nend\r\n";
}

class WindowPlaces : public testing::TestWithParam<bool> {
protected:
    void Start(std::vector<std::string> arguments = {})
    {
        options.windowManager = GetParam();
        options.arguments = std::move(arguments);
        session = std::make_unique<ProgramSession>(options);
        ASSERT_TRUE(session->Started()) << session->Problem();
        AfterStart();
    }

    void StartAgain()
    {
        ASSERT_TRUE(session->StartAgain()) << session->Problem();
        AfterStart();
    }

    void AfterStart()
    {
        ASSERT_TRUE(session->WaitForMainWindow()) << session->Output() << session->Describe();
        ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    }

    ProgramWindow Main()
    {
        const auto main = session->MainWindow();
        return main ? *main : ProgramWindow{};
    }

    // The toolbars on screen once they hold still: four bars, the same in two pictures a moment apart.
    std::vector<DockedBar> SteadyBars()
    {
        std::vector<DockedBar> bars;
        auto steadySince = std::chrono::steady_clock::now();
        ProgramSession::WaitUntil(
            [&] {
                const std::vector<DockedBar> now = DockedBars(session->Grab(Main()));
                if (now != bars || now.size() != 4) {
                    bars = now;
                    steadySince = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - steadySince > 500ms;
            },
            10s);
        return bars;
    }

    // A main menu's item by its keys: Alt and the menu's letter, then the item's keys once the menu
    // shows. False when the menu did not open.
    bool MenuItem(unsigned long menu, const std::vector<unsigned long>& items)
    {
        ProgramSession::WaitUntil([&] { return session->Popups().empty(); }, 10s);
        session->KeyToMainWindow(menu, {"alt"});
        if (!ProgramSession::WaitUntil([&] { return !session->Popups().empty(); }, 5s)) return false;
        for (unsigned long key : items) session->Key(key);
        return true;
    }

    // File > Exit by the menu's keys; the program ends.
    void Exit()
    {
        ASSERT_TRUE(MenuItem(XK_f, {XK_x})) << "the File menu opened";
        const auto status = session->WaitForExit();
        ASSERT_TRUE(status) << "the program ends by File > Exit" << session->Describe();
        EXPECT_EQ(*status, 0) << session->Output();
    }

    // A drag with the pointer from `from` by `by`, in small steps, as a hand moves. The moves begin
    // once the press took hold (the window under the pointer, or a window manager's title bar, holds
    // the pointer grabbed). Where `follows` is given, the hand waits after its first steps until
    // what it drags follows: a window manager busy with the press would otherwise find the button
    // released already when it starts to move the window, and leave it.
    void Drag(QPoint from, QPoint by, const std::function<bool()>& follows = {})
    {
        ASSERT_TRUE(session->WaitForPointerFree());
        session->Press(from);
        ProgramSession::WaitUntil([&] { return !session->WaitForPointerFree(0ms); }, 2s);
        constexpr int kSteps = 20, kStepsBeforeFollowing = 6;
        for (int step = 1; step <= kSteps; ++step) {
            session->Move(from + by * step / kSteps);
            if (step == kStepsBeforeFollowing && follows) ProgramSession::WaitUntil(follows, 5s);
        }
        session->Release(from + by);
    }

    // Moves a window by `by` with a drag on its window manager's title bar, and waits for it to hold
    // still there. A press the window manager did not take as the start of a move (now and then,
    // busy as it is) is tried again, as a user does.
    std::optional<ProgramWindow> MoveByTitleBar(const std::string& title, QPoint by, bool focused)
    {
        const std::optional<ProgramWindow> before = session->FindWindow(title);
        if (!before) return before;
        const QRect from = before->geometry;
        const auto moved = [&] {
            const auto now = session->FindWindow(title);
            return now && now->geometry != from;
        };
        for (int attempt = 0; attempt < 3 && !moved(); ++attempt) {
            Drag(from.topLeft() + QPoint(from.width() / 2, -6), by, moved);
            session->WaitForSteadyWindow(title, focused);
        }
        return session->WaitForSteadyWindow(title, focused);
    }

    ProgramOptions options;
    std::unique_ptr<ProgramSession> session;
};

// The Transport toolbar, second in the top dock's row, dragged 300 pixels to the right along the dock
// of the maximized window: after File > Exit and a new start every toolbar shows where it was, and
// the settings hold the place the user gave it, also after the next exit.
TEST_P(WindowPlaces, AToolbarDraggedAlongItsDockComesBackThere)
{
    Start();
    if (HasFatalFailure()) return;
    const std::vector<DockedBar> first = SteadyBars();
    session->SaveScreen(std::string("toolbar-first-start") + (GetParam() ? "-openbox" : ""));
    ASSERT_EQ(first.size(), 4u) << "the four toolbars in the top dock:" << Describe(first) << session->Describe();
    const DockedBar transport = first[1];
    constexpr int kDragBy = 300;
    Drag(Main().geometry.topLeft() + QPoint(transport.left + 6, transport.top + 4), {kDragBy, 0});
    const std::vector<DockedBar> dropped = SteadyBars();
    ASSERT_EQ(dropped.size(), 4u) << Describe(dropped);
    ASSERT_EQ(dropped[1].left, transport.left + kDragBy) << "the toolbar follows the pointer:" << Describe(dropped);
    session->SaveScreen(std::string("toolbar-dropped") + (GetParam() ? "-openbox" : ""));

    const std::string key = "Toolbars/TransportToolbar/DockPos";
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Exit();
        if (HasFatalFailure()) return;
        EXPECT_EQ(SettingsInteger(session->SettingsFile(), key), dropped[1].left) << "the settings hold the place";
        StartAgain();
        if (HasFatalFailure()) return;
        const std::vector<DockedBar> again = SteadyBars();
        session->SaveScreen("toolbar-start-" + std::to_string(start) + (GetParam() ? "-openbox" : ""));
        EXPECT_EQ(again, dropped) << "every toolbar where it was:" << Describe(again) << ", not" << Describe(dropped)
                                  << session->Describe();
    }
    Exit();
    EXPECT_EQ(SettingsInteger(session->SettingsFile(), key), dropped[1].left) << "the settings hold the place";
}

// Settings (F4), the export dialog (Ctrl+E), About (Help > About Tessivox) and Level Meters (View >
// Toolbars > Configure Level Meters...) first show in the middle of the screen (the export dialog in
// the middle of the main window); each opened three times in a row and closed with Escape, they
// show at the same place each time; moved by the pointer on their title bar (where a window manager
// gives them one), they show at the new place the next times.
TEST_P(WindowPlaces, ADialogOpenedAgainShowsWhereItWas)
{
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string song = folder.path() + "/song.pxh";
    WriteSong(song);
    Start({song});
    if (HasFatalFailure()) return;

    struct Dialog {
        std::string title;
        std::function<void()> open;
        bool overMainWindow;  // first shown in the middle of the main window, not of the screen
    };
    const auto key = [&](unsigned long keysym, std::vector<std::string> modifiers) {
        return [this, keysym, modifiers] { session->KeyToMainWindow(keysym, modifiers); };
    };
    const Dialog dialogs[] = {
        {"Settings", key(XK_F4, {}), false},
        {"Export as Wave File...", key(XK_e, {"ctrl"}), true},
        {"About Tessivox", [&] { MenuItem(XK_h, {XK_a}); }, false},
        // The Toolbars submenu's last item.
        {"Level Meters", [&] { MenuItem(XK_v, {XK_t, XK_Up, XK_Return}); }, false},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.title);
        const auto open = [&]() -> std::optional<ProgramWindow> {
            dialog.open();
            return session->WaitForSteadyWindow(dialog.title);
        };
        const auto close = [&] {
            session->Key(XK_Escape);
            ASSERT_TRUE(session->WaitForWindowGone(dialog.title)) << session->Describe();
        };
        const auto first = open();
        ASSERT_TRUE(first) << session->Describe();
        // Its client area's middle, within a pixel (an odd size has no middle pixel).
        const QRect middleOf = dialog.overMainWindow ? Main().geometry : QRect(QPoint(), options.screen);
        EXPECT_LE((first->geometry.center() - middleOf.center()).manhattanLength(), 2)
            << "first shown at " << first->geometry.x() << ", " << first->geometry.y() << session->Describe();
        const auto expectSamePlace = [&](const QRect& place, const std::string& when) {
            for (int time = 2; time <= 4; ++time) {
                close();
                if (HasFatalFailure()) return;
                const auto again = open();
                ASSERT_TRUE(again) << session->Describe();
                EXPECT_EQ(again->geometry, place) << "open " << time << when << session->Describe();
            }
        };
        expectSamePlace(first->geometry, "");
        if (HasFatalFailure()) return;
        // Without a window manager a dialog has no title bar to move it by.
        if (GetParam()) {
            const ProgramWindow shown = *session->FindWindow(dialog.title);
            const auto moved = MoveByTitleBar(dialog.title, {-137, 61}, true);
            ASSERT_TRUE(moved);
            ASSERT_EQ(moved->geometry, shown.geometry.translated(-137, 61)) << "the dialog was moved";
            expectSamePlace(moved->geometry, " after the move");
            if (HasFatalFailure()) return;
        }
        close();
        if (HasFatalFailure()) return;
    }
}

// A document's notes window, shown at its first place (and moved by its title bar where a window
// manager gives it one), written in and saved, shows at the same place each time the document is
// opened again.
TEST_P(WindowPlaces, TheNotesWindowComesBackWhereItWasSaved)
{
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path() + "/notes.pxh";
    std::ofstream(path, std::ios::binary) << DocumentHead() << "notes:\r\n\t1 2147483647 2147483647 308 177\r\n\tA note.\r\n"
                                          << "contraptions:\r\nconnections:\r\ncontrollers:\r\nend\r\n";
    Start({path});
    if (HasFatalFailure()) return;
    auto note = session->WaitForSteadyWindow("Notes", false);
    ASSERT_TRUE(note) << session->Describe();
    if (GetParam()) {
        const QRect before = note->geometry;
        note = MoveByTitleBar("Notes", {-120, 70}, false);
        ASSERT_TRUE(note);
        ASSERT_EQ(note->geometry, before.translated(-120, 70)) << "the note was moved";
    }
    // A word added to the note, so that there is a change to save also where the note stayed put.
    session->ClickIn(*note, {note->geometry.width() / 2, note->geometry.height() / 2});
    ASSERT_TRUE(session->WaitForFocus("Notes")) << session->Describe();
    session->Type(" More.");
    const std::string unsaved = ReadFile(path);
    session->KeyToMainWindow(XK_s, {"ctrl"});
    ASSERT_TRUE(ProgramSession::WaitUntil([&] { return ReadFile(path) != unsaved; })) << "the document was saved";
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Exit();
        if (HasFatalFailure()) return;
        StartAgain();
        if (HasFatalFailure()) return;
        const auto again = session->WaitForSteadyWindow("Notes", false);
        ASSERT_TRUE(again) << session->Describe();
        EXPECT_EQ(again->geometry, note->geometry) << session->Describe();
    }
}

// The first start without stored settings shows the main window maximized: with a window manager
// and without one it fills the screen's available area (the whole screen, which has no panels).
TEST_P(WindowPlaces, TheFirstStartFillsTheScreen)
{
    Start();
    if (HasFatalFailure()) return;
    std::optional<ProgramWindow> main;
    const bool filled = ProgramSession::WaitUntil(
        [&] {
            main = session->MainWindow();
            return main && main->geometry.width() == 1600 && main->geometry.bottom() == 999 &&
                   main->geometry.left() == 0 && main->geometry.top() <= 40;
        },
        10s);
    session->SaveScreen(std::string("first-start-filled") + (GetParam() ? "-openbox" : ""));
    EXPECT_TRUE(filled) << session->Describe();
    // It takes input there: the File menu opens under its title.
    ASSERT_TRUE(main);
    session->ClickIn(*main, kFileMenuTitle);
    EXPECT_TRUE(ProgramSession::WaitUntil([&] { return !session->Popups().empty(); }, 5s)) << "the File menu opened";
    session->Key(XK_Escape);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, WindowPlaces, testing::Bool(), WindowManagerCaseName());

}  // namespace

