// Every way out of the program's modal dialogs and message boxes leaves the main window taking
// input: after each one, a click on the File menu's title must open the menu. The real program,
// fresh settings, 1600 x 1000, with and without openbox, driven by real clicks and keys.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "SignalMeasures.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

// Places in the windows' client areas, from their fixed layouts.
constexpr QPoint kFileMenuTitle{18, 10};
constexpr QPoint kExportButton{287, 22}, kExportCancelButton{287, 53}, kExportHelpButton{287, 84};
constexpr QPoint kPreRollEdit{100, 113}, kRecordEdit{100, 143};
constexpr QPoint kProgressCancelButton{329, 106};
constexpr QPoint kSetValueCancelButton{341, 47}, kQuickMapOkButton{341, 18}, kQuickMapCancelButton{341, 47};
constexpr QPoint kModulationCloseButton{484, 383};
// The unavailable contraptions dialog's OK button, from its bottom-right corner (the dialog grows
// down with its text).
constexpr QPoint kUnknownOkFromCorner{426 - 373, 280 - 258};
constexpr QPoint kLevelMetersOkButton{91, 212}, kLevelMetersCancelButton{174, 212};
// The settings dialog's Cancel button, from its bottom-right corner.
constexpr QPoint kSettingsCancelFromCorner{163 - 37, 35 - 12};
// In the settings dialog, whatever the height of its tab bar and its width: a row in the middle of
// the output grid's slot names, and the height of the Directories page's list's middle (the
// dialog's middle across is in the list too).
constexpr QPoint kSettingsOutputSlot{100, 160};
constexpr int kSettingsDirectoryListMiddle = 150;
constexpr QPoint kDirectoryOkButton{122, 252}, kDirectoryCancelButton{207, 252};
// A TestGen window opened at the top left of the properties pane (the patcher pane 300 wide): its
// volume knob, which has the parameter menu.
constexpr QPoint kTestGenVolumeKnob{462, 101};
// The example document's TestGen node in the patcher.
constexpr QPoint kTestGenNode{76, 101};

// The left channel of a 16-bit stereo WAVE file, as -1..1.
std::vector<double> LeftChannel(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    std::vector<double> left;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / 4;
            for (size_t n = 0; n < frames; ++n) {
                int16_t sample = 0;
                std::memcpy(&sample, bytes.data() + at + 8 + 4 * n, 2);
                left.push_back(sample / 32767.0);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return left;
}

class DialogWaysOut : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A help viewer of its own, so that Help shows the same on every machine: it notes the page.
        const std::string bin = folder.path() + "/bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << HelpLog() << "'\n";
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        options.environment.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
        options.windowManager = GetParam();
    }

    std::string Path(const std::string& name) const { return folder.path() + "/" + name; }
    std::string HelpLog() const { return Path("help.log"); }

    // Starts the program with `arguments`, waits for its main window and answers the welcome dialog.
    void Start(std::vector<std::string> arguments, bool dismissWelcome = true)
    {
        options.arguments = std::move(arguments);
        session = std::make_unique<ProgramSession>(options);
        ASSERT_TRUE(session->Started()) << session->Problem();
        ASSERT_TRUE(session->WaitForMainWindow()) << session->Output() << session->Describe();
        if (!dismissWelcome) return;
        ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
        ExpectMainWindowTakesInput("the start");
    }

    // Writes `song` as song.pxh in the test's folder and starts the program with it, as Start does.
    void StartSong(const Song& song = {})
    {
        WriteDocument(Path("song.pxh"), song);
        Start({Path("song.pxh")});
    }

    ProgramWindow Main()
    {
        const auto main = session->MainWindow();
        return main ? *main : ProgramWindow{};
    }

    // A click on the File menu's title opens the menu (a popup maps at the menu bar's left end); Escape
    // closes it again.
    void ExpectMainWindowTakesInput(const std::string& after)
    {
        const ProgramWindow main = Main();
        ASSERT_NE(main.id, 0u) << "the main window is there after " << after << session->Describe();
        const QRect menuPlace(main.geometry.left() - 8, main.geometry.top(), 80, 80);
        const auto menuOpen = [&] {
            for (const QRect& popup : session->Popups())
                if (menuPlace.contains(popup.topLeft())) return true;
            return false;
        };
        const std::string before = session->Describe();
        session->ClickIn(main, kFileMenuTitle);
        EXPECT_TRUE(ProgramSession::WaitUntil(menuOpen, 10s))
            << "a click on the File menu opens it after " << after << before << session->Describe();
        session->Key(XK_Escape);
        EXPECT_TRUE(ProgramSession::WaitUntil([&] { return !menuOpen(); }, 10s)) << "Escape closes the File menu";
    }

    // Waits for a window titled `title` to show at its final place (a window manager places it after
    // it maps) with the keyboard focus, as a user waits to see it before acting on it.
    std::optional<ProgramWindow> WaitForDialog(const std::string& title, ProgramSession::Milliseconds limit = 20s)
    {
        return session->WaitForSteadyWindow(title, true, 200ms, limit);
    }

    // Opens a dialog, waits for its window, leaves it as `leave` does, waits for it to go and checks
    // that the main window takes input. A window that shows without taking the keyboard focus (the
    // notes window) is waited for without it.
    void WayOut(const std::string& name, const std::function<void()>& open, const std::string& title,
                const std::function<void(const ProgramWindow&)>& leave, bool takesFocus = true)
    {
        if (HasFatalFailure()) return;
        SCOPED_TRACE(name);
        open();
        if (HasFatalFailure()) return;
        const auto dialog = session->WaitForSteadyWindow(title, takesFocus, 200ms, 20s);
        if (!dialog) session->SaveScreen("dialog-ways-out-failure");
        ASSERT_TRUE(dialog) << "\"" << title << "\" shows for: " << name << session->Describe() << session->Output();
        leave(*dialog);
        if (HasFatalFailure()) return;
        // Every dialog, message and progress window it led to goes; only the main window stays (for a
        // second: an export shows its progress window a moment after its save dialog went).
        auto aloneSince = std::chrono::steady_clock::now();
        EXPECT_TRUE(ProgramSession::WaitUntil(
            [&] {
                if (session->Windows().size() != 1 || !session->MainWindow()) aloneSince = std::chrono::steady_clock::now();
                return std::chrono::steady_clock::now() - aloneSince > 1s;
            },
            60s))
            << "\"" << title << "\" and what it opened go: " << name << session->Describe();
        ExpectMainWindowTakesInput(name);
    }

    // A change to the document: the TestGen node dragged down the patcher by the mouse.
    void MoveTestGenNode()
    {
        const ProgramWindow main = Main();
        const QPoint node = main.geometry.topLeft() + kTestGenNode;
        session->Press(node);
        for (int step = 1; step <= 10; ++step) session->Move(node + QPoint(0, 10 * step));
        session->Release(node + QPoint(0, 100));
    }

    // A key to the main window once it has the keyboard focus (a click into its status bar gives it
    // the focus where no window manager does).
    void MainKey(unsigned long keysym, const std::vector<std::string>& modifiers = {})
    {
        session->KeyToMainWindow(keysym, modifiers);
    }

    // A main menu item by the keyboard: Alt and the menu's letter, then the item's keys once the
    // menu shows (each key of `items` after the menu or submenu it opens has shown).
    void MenuKeys(unsigned long menu, const std::vector<unsigned long>& items)
    {
        // As a user sees a menu closed before opening the next: a slow program may still show one.
        ProgramSession::WaitUntil([&] { return session->Popups().empty(); }, 10s);
        size_t popups = session->Popups().size();
        MainKey(menu, {"alt"});
        for (unsigned long key : items) {
            ProgramSession::WaitUntil([&] { return session->Popups().size() > popups; }, 5s);
            popups = session->Popups().size();
            session->Key(key);
        }
    }

    // The usual ways out of a dialog with no further question: Escape, the window's close button and
    // its buttons.
    std::function<void(const ProgramWindow&)> Escape()
    {
        return [this](const ProgramWindow&) { session->Key(XK_Escape); };
    }
    std::function<void(const ProgramWindow&)> CloseButton()
    {
        return [this](const ProgramWindow& dialog) { session->Close(dialog); };
    }
    // The close button of the window manager's title bar, clicked; only where a window manager
    // draws one (without, it is CloseButton).
    std::function<void(const ProgramWindow&)> TitleBarCloseButton()
    {
        return [this](const ProgramWindow& dialog) { session->CloseByTitleBar(dialog); };
    }
    std::function<void(const ProgramWindow&)> Return()
    {
        return [this](const ProgramWindow&) { session->Key(XK_Return); };
    }
    std::function<void(const ProgramWindow&)> Click(QPoint at)
    {
        return [this, at](const ProgramWindow& dialog) { session->ClickIn(dialog, at); };
    }

    void ChooseFile(const std::string& title, const std::string& file)
    {
        ASSERT_TRUE(session->ChooseFile(title, file)) << session->Describe();
    }

    // Replaces a number edit's text. The keys wait for the edit to show its caret: a window manager
    // that takes the click first (to focus and raise) passes it on after keys sent at once.
    void TypeInto(const ProgramWindow& dialog, QPoint edit, const std::string& text)
    {
        const QRect around(edit - QPoint(30, 8), QSize(60, 16));
        const QImage before = session->Grab(dialog).copy(around);
        session->ClickIn(dialog, edit);
        ProgramSession::WaitUntil([&] { return session->Grab(dialog).copy(around) != before; }, 3s);
        session->Key(XK_Home);
        session->Key(XK_End, {"shift"});
        session->Type(text);
    }

    TempDir folder;
    ProgramOptions options;
    std::unique_ptr<ProgramSession> session;
};

// Whether the program can be given a mount namespace of its own with a small drive in it.
bool PrivateMountsPossible()
{
    const std::string command = std::string("unshare --mount ") + (geteuid() != 0 ? "--user --map-root-user " : "") +
                                "/bin/sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_P(DialogWaysOut, ExportDialog)
{
    if (!PrivateMountsPossible()) GTEST_SKIP() << "no private mount namespace (unshare --mount) for a small drive";
    // A nearly full drive and a read-only one, only the program's. At 1 beat per minute one bar does
    // not fit the small drive and a tenth of a bar does; a pre-roll of 1000 bars takes long enough
    // to be cancelled.
    const std::string small = Path("small"), readOnly = Path("read-only");
    std::filesystem::create_directories(small);
    std::filesystem::create_directories(readOnly);
    options.privateMounts = true;
    options.beforeStart = "mount -t tmpfs -o size=8m tmpfs '" + small + "' && mount -t tmpfs -o ro,size=8m tmpfs '" +
                          readOnly + "'";
    StartSong({.tempo = 1});
    if (HasFatalFailure()) return;

    const std::string dialog = "Export as Wave File...", save = "Save Pattern as...";
    const auto open = [&] { MainKey(XK_e, {"ctrl"}); };
    WayOut("Escape", open, dialog, Escape());
    WayOut("the close button", open, dialog, CloseButton());
    if (GetParam()) WayOut("the title bar's close button", open, dialog, TitleBarCloseButton());
    WayOut("Cancel", open, dialog, Click(kExportCancelButton));
    WayOut("Help, then Cancel", open, dialog, [&](const ProgramWindow& window) {
        session->ClickIn(window, kExportHelpButton);
        EXPECT_TRUE(ProgramSession::WaitUntil([&] { return ReadFile(HelpLog()).find("2002.html") != std::string::npos; }))
            << "the export's help page opens";
        ASSERT_TRUE(session->FindWindow(dialog)) << "the dialog stays" << session->Describe();
        session->ClickIn(window, kExportCancelButton);
    });
    WayOut("Export, then the save dialog cancelled", open, dialog, [&](const ProgramWindow& window) {
        session->ClickIn(window, kExportButton);
        ASSERT_TRUE(WaitForDialog(save)) << session->Describe();
        session->Key(XK_Escape);
    });

    // Not enough space: the message, then the dialog again, and each way out of it.
    const auto notEnoughSpace = [&](const ProgramWindow& window) -> std::optional<ProgramWindow> {
        session->ClickIn(window, kExportButton);
        ChooseFile(save, small + "/x.wav");
        if (!WaitForDialog("Not enough disk space")) {
            ADD_FAILURE() << "the message" << session->Describe();
            return std::nullopt;
        }
        session->Key(XK_Return);
        EXPECT_TRUE(session->WaitForWindowGone("Not enough disk space")) << session->Describe();
        const auto back = WaitForDialog(dialog);
        EXPECT_TRUE(back) << "the dialog comes back" << session->Describe();
        return back;
    };
    const std::vector<std::pair<std::string, std::function<void(const ProgramWindow&)>>> afterNoSpace = {
        {"Cancel", Click(kExportCancelButton)},
        {"Escape", Escape()},
        {"the close button", CloseButton()},
        {"a shorter export", [&](const ProgramWindow& window) {
             TypeInto(window, kRecordEdit, "0.1");
             session->ClickIn(window, kExportButton);
             ChooseFile(save, small + "/x.wav");
         }},
    };
    for (const auto& [how, leave] : afterNoSpace) {
        WayOut("not enough disk space, then " + how, open, dialog, [&, &leave = leave](const ProgramWindow& window) {
            if (const auto back = notEnoughSpace(window)) leave(*back);
        });
        if (HasFailure()) return;
    }
    EXPECT_TRUE(ProgramSession::WaitUntil([&] { return std::filesystem::exists(session->ProgramPath(small + "/x.wav")); }))
        << "the shorter export was written";

    WayOut("a file that cannot be created", open, dialog, [&](const ProgramWindow& window) {
        session->ClickIn(window, kExportButton);
        ChooseFile(save, readOnly + "/x.wav");
        ASSERT_TRUE(WaitForDialog("Tessivox")) << "the error message" << session->Describe();
        session->Key(XK_Return);
    });
    WayOut("a finished export", open, dialog, [&](const ProgramWindow& window) {
        session->ClickIn(window, kExportButton);
        ChooseFile(save, Path("done.wav"));
    });
    EXPECT_GT(std::filesystem::file_size(Path("done.wav")), 44u);

    // The main window's close button pressed as the save dialog goes: the export goes on, the
    // program stays.
    WayOut("the main window's close button as the export starts", open, dialog, [&](const ProgramWindow& window) {
        session->ClickIn(window, kExportButton);
        ChooseFile(save, Path("closing.wav"));
        session->Close(Main());
    });
    ASSERT_TRUE(session->Running()) << "ended with " << session->WaitForExit(0ms).value_or(-1) << session->Output();
    EXPECT_GT(std::filesystem::file_size(Path("closing.wav")), 44u);

    // Cancelled in the progress window, each way.
    const std::vector<std::pair<std::string, std::function<void(const ProgramWindow&)>>> cancels = {
        {"its Cancel button", Click(kProgressCancelButton)},
        {"Escape", Escape()},
        {"its close button", CloseButton()},
    };
    for (const auto& [how, cancel] : cancels) {
        WayOut("an export cancelled by " + how, open, dialog, [&, &cancel = cancel](const ProgramWindow& window) {
            TypeInto(window, kPreRollEdit, "1000");
            session->ClickIn(window, kExportButton);
            ChooseFile(save, Path("long.wav"));
            const auto progress = WaitForDialog("Exporting Wave File...");
            ASSERT_TRUE(progress) << session->Describe();
            // Only the progress window takes input while it shows: the main window does not close.
            session->Close(Main());
            cancel(*progress);
            EXPECT_TRUE(session->WaitForWindowGone("Exporting Wave File...")) << session->Describe();
        });
        if (HasFatalFailure()) return;
        ASSERT_TRUE(session->Running()) << "ended with " << session->WaitForExit(0ms).value_or(-1);
        EXPECT_FALSE(std::filesystem::exists(Path("long.wav")));
    }
}

// A song that sweeps from 220 to 880 Hz and fades from 0.8 to 0.1 over its first two bars, exported
// through the dialog as three bars after a pre-roll of one bar, and again without: both files hold
// the sweep and the fade, alike.
TEST_P(DialogWaysOut, ExportWithPreRollHoldsTheSongsSweepAndFade)
{
    StartSong({.sweepAndFade = true});
    if (HasFatalFailure()) return;
    const auto exportSong = [&](const std::string& preRollBars, const std::string& file) {
        WayOut("an export after a pre-roll of " + preRollBars + " bars", [&] { MainKey(XK_e, {"ctrl"}); },
               "Export as Wave File...", [&](const ProgramWindow& window) {
                   TypeInto(window, kPreRollEdit, preRollBars);
                   TypeInto(window, kRecordEdit, "3");
                   session->ClickIn(window, kExportButton);
                   ChooseFile("Save Pattern as...", file);
               });
    };
    exportSong("1", Path("pre-roll.wav"));
    exportSong("0", Path("plain.wav"));
    const std::vector<double> preRolled = LeftChannel(Path("pre-roll.wav")), plain = LeftChannel(Path("plain.wav"));
    constexpr double kSamplesPerTick = 918.75;  // at 120 beats per minute
    ASSERT_EQ(preRolled.size(), static_cast<size_t>(3 * 96 * kSamplesPerTick));
    ASSERT_EQ(plain.size(), preRolled.size());
    for (const double tick : {12.0, 48.0, 96.0, 144.0, 180.0, 240.0, 280.0}) {
        SCOPED_TRACE(testing::Message() << "at tick " << tick);
        const auto around = [&](const std::vector<double>& x) {
            const auto centre = static_cast<std::ptrdiff_t>(tick * kSamplesPerTick);
            return std::vector<double>(x.begin() + centre - 1024, x.begin() + centre + 1024);
        };
        const double t = std::min(tick, 192.0) / 192.0, frequency = 220.0 + 660.0 * t, level = 0.8 - 0.7 * t;
        for (const auto* x : {&preRolled, &plain}) {
            EXPECT_NEAR(Frequency(around(*x)), frequency, frequency * 0.02);
            EXPECT_NEAR(Rms(around(*x)) * std::sqrt(2.0), level, 0.02);
        }
        EXPECT_NEAR(Frequency(around(preRolled)), Frequency(around(plain)), frequency * 0.005);
        EXPECT_NEAR(Rms(around(preRolled)), Rms(around(plain)), 0.005);
    }
}

// The song exported twice through the dialog, as a user exports it once as it is and once more to
// line up a stem: the two files are the same, sample for sample, and the first begins at the
// TestGen's level (0.25) instead of fading in from the state the program made it in.
TEST_P(DialogWaysOut, TwoExportsOfTheSongAreTheSameFile)
{
    StartSong();
    if (HasFatalFailure()) return;
    for (const std::string name : {"first.wav", "second.wav"}) {
        WayOut("the export into " + name, [&] { MainKey(XK_e, {"ctrl"}); }, "Export as Wave File...",
               [&](const ProgramWindow& window) {
                   TypeInto(window, kPreRollEdit, "0");
                   TypeInto(window, kRecordEdit, "1");
                   session->ClickIn(window, kExportButton);
                   ChooseFile("Save Pattern as...", Path(name));
               });
    }
    const std::vector<double> first = LeftChannel(Path("first.wav")), second = LeftChannel(Path("second.wav"));
    ASSERT_EQ(first.size(), static_cast<size_t>(96 * 918.75)) << "one bar at 120 beats per minute";
    EXPECT_EQ(first, second) << "the second export is the first";
    // The 440 Hz tone's first peak lies a quarter period (25 samples) in.
    EXPECT_NEAR(Peak(std::vector<double>(first.begin(), first.begin() + 50)), 0.25, 0.002) << "no fade-in";
}

TEST_P(DialogWaysOut, SettingsDialog)
{
    StartSong();
    if (HasFatalFailure()) return;
    const auto open = [&] { MainKey(XK_F4); };
    WayOut("OK", open, "Settings", Return());
    WayOut("Cancel", open, "Settings", [&](const ProgramWindow& dialog) {
        session->ClickIn(dialog, QPoint(dialog.geometry.width(), dialog.geometry.height()) - kSettingsCancelFromCorner);
    });
    WayOut("Escape", open, "Settings", Escape());
    WayOut("the close button", open, "Settings", CloseButton());
    if (GetParam()) WayOut("the title bar's close button", open, "Settings", TitleBarCloseButton());
    WayOut("Help, then Escape", open, "Settings", [&](const ProgramWindow&) {
        session->Key(XK_h, {"alt"});
        EXPECT_TRUE(ProgramSession::WaitUntil([&] { return !ReadFile(HelpLog()).empty(); })) << "the help page opens";
        session->Key(XK_Escape);
    });
}

TEST_P(DialogWaysOut, ModulationSetValueAndQuickMapDialogs)
{
    StartSong({.testGenWindowOpen = true});
    if (HasFatalFailure()) return;

    const std::string modulation = "Parameter Modulation";
    const auto fromMainMenu = [&] { MainKey(XK_F3); };
    WayOut("F3, then its Close button", fromMainMenu, modulation, Click(kModulationCloseButton));
    WayOut("F3, then Escape", fromMainMenu, modulation, Escape());
    WayOut("F3, then the close button", fromMainMenu, modulation, CloseButton());
    WayOut("F3, then Help and Escape", fromMainMenu, modulation, [&](const ProgramWindow&) {
        session->Key(XK_h, {"alt"});
        EXPECT_TRUE(ProgramSession::WaitUntil([&] { return !ReadFile(HelpLog()).empty(); })) << "the help page opens";
        session->Key(XK_Escape);
    });

    // The TestGen window's parameter menu: Set Value..., Setup Modulation..., Quick-map MIDI
    // Controller..., chosen by the keyboard.
    const auto fromParameterMenu = [&](int downs) {
        return [this, downs] {
            const size_t before = session->Popups().size();
            session->ClickIn(Main(), kTestGenVolumeKnob, 3);
            ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->Popups().size() > before; }))
                << "the parameter menu opens" << session->Describe();
            for (int i = 0; i < downs; ++i) session->Key(XK_Down);
            session->Key(XK_Return);
        };
    };
    struct Case {
        std::string how;
        std::function<void(const ProgramWindow&)> leave;
    };
    const std::vector<Case> setValue = {{"OK", Return()}, {"Cancel", Click(kSetValueCancelButton)},
                                        {"Escape", Escape()}, {"the close button", CloseButton()}};
    for (const Case& c : setValue) WayOut("Set Value, then " + c.how, fromParameterMenu(1), "Set Value", c.leave);
    const std::vector<Case> setupModulation = {{"its Close button", Click(kModulationCloseButton)},
                                                {"Escape", Escape()},
                                                {"the window's close button", CloseButton()}};
    for (const Case& c : setupModulation)
        WayOut("Setup Modulation, then " + c.how, fromParameterMenu(2), modulation, c.leave);
    const std::vector<Case> quickMap = {{"OK", Click(kQuickMapOkButton)}, {"Cancel", Click(kQuickMapCancelButton)},
                                        {"Escape", Escape()}, {"the close button", CloseButton()}};
    for (const Case& c : quickMap)
        WayOut("Quick-map MIDI, then " + c.how, fromParameterMenu(3), "Quick-Map MIDI Controller", c.leave);
}

TEST_P(DialogWaysOut, UnknownContraptionsAndFileDialogs)
{
    const std::string document = Path("missing.pxh");
    Song missing;
    missing.unknownType = "NoSuchContraption";
    WriteDocument(document, missing);
    const std::string unknown = "Document Contains Unavailable Contraptions";
    // On the command line: the dialog comes as the program starts, and the welcome dialog over it.
    Start({document}, false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session->WaitForWindow(unknown)) << session->Describe();
    ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    WayOut("the command line's document, then OK", [] {}, unknown, Return());

    // File > Open: the open dialog, then the same dialog.
    const auto openDocument = [&] {
        MainKey(XK_o, {"ctrl"});
        // The partly loaded document is a new, changed one: its question comes first.
        if (WaitForDialog("Tessivox", 3s)) session->Key(XK_n, {"alt"});
        ChooseFile("Open", document);
    };
    WayOut("File > Open, then Escape", openDocument, unknown, Escape());
    WayOut("File > Open, then the close button", openDocument, unknown, CloseButton());
    WayOut("File > Open, then the OK button", openDocument, unknown, [&](const ProgramWindow& dialog) {
        session->ClickIn(dialog, QPoint(dialog.geometry.width(), dialog.geometry.height()) - kUnknownOkFromCorner);
    });
    if (GetParam()) WayOut("File > Open, then the title bar's close button", openDocument, unknown, TitleBarCloseButton());

    WayOut("the open dialog cancelled", [&] { MainKey(XK_o, {"ctrl"}); }, "Open", [&](const ProgramWindow&) {
        if (session->FindWindow("Tessivox")) session->Key(XK_n, {"alt"});
        session->Key(XK_Escape);
    });
    WayOut("the save dialog cancelled",
           [&] {
               MenuKeys(XK_f, {XK_a});
           },
           "Save", Escape());
}

TEST_P(DialogWaysOut, ExitQuestion)
{
    const std::string document = Path("song.pxh");
    WriteDocument(document);
    const std::string original = ReadFile(document);
    Start({document});
    if (HasFatalFailure()) return;
    // A change: every contraption deleted in the patcher.
    MoveTestGenNode();

    const auto exitFromMenu = [&] {
        MenuKeys(XK_f, {XK_x});
    };
    WayOut("File > Exit, then Cancel", exitFromMenu, "Tessivox", Escape());
    WayOut("File > Exit, then the question's close button", exitFromMenu, "Tessivox", CloseButton());
    // After other dialogs and menus were used.
    WayOut("Settings, then File > Exit and Cancel",
           [&] {
               MainKey(XK_F4);
               ASSERT_TRUE(WaitForDialog("Settings")) << session->Describe();
               session->Key(XK_Escape);
               ASSERT_TRUE(session->WaitForWindowGone("Settings"));
               MenuKeys(XK_v, {XK_Escape});
               session->Key(XK_Escape);
               exitFromMenu();
           },
           "Tessivox", Escape());
    WayOut("the main window's close button, then Cancel", [&] { session->Close(Main()); }, "Tessivox", Escape());
    if (GetParam()) {
        WayOut("the main window's title bar close button, then Cancel", [&] { session->CloseByTitleBar(Main()); },
               "Tessivox", Escape());
        WayOut("File > Exit, then the question's title bar close button", exitFromMenu, "Tessivox", TitleBarCloseButton());
    }
    WayOut("File > New, then Cancel", [&] { MainKey(XK_n, {"ctrl"}); }, "Tessivox", Escape());

    exitFromMenu();
    ASSERT_TRUE(WaitForDialog("Tessivox")) << session->Describe();
    session->Key(XK_n, {"alt"});
    const auto status = session->WaitForExit();
    ASSERT_TRUE(status) << "No ends the program" << session->Describe();
    EXPECT_EQ(*status, 0) << session->Output();
    EXPECT_EQ(ReadFile(document), original) << "nothing saved";

    // Yes saves the change and ends the program.
    Start({document});
    if (HasFatalFailure()) return;
    MoveTestGenNode();
    exitFromMenu();
    ASSERT_TRUE(WaitForDialog("Tessivox")) << session->Describe();
    session->Key(XK_y, {"alt"});
    const auto saved = session->WaitForExit();
    ASSERT_TRUE(saved) << "Yes ends the program" << session->Describe();
    EXPECT_EQ(*saved, 0) << session->Output();
    EXPECT_NE(ReadFile(document), original) << "the change was saved";

    // A changed document without a name (what loaded of one with a missing contraption): Yes asks for
    // a name, and a cancelled save dialog keeps the program running.
    Song missing;
    missing.unknownType = "NoSuchContraption";
    WriteDocument(Path("missing.pxh"), missing);
    Start({Path("missing.pxh")}, false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session->WaitForWindow("Document Contains Unavailable Contraptions")) << session->Describe();
    ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    ASSERT_TRUE(WaitForDialog("Document Contains Unavailable Contraptions")) << session->Describe();
    session->Key(XK_Return);
    ASSERT_TRUE(session->WaitForWindowGone("Document Contains Unavailable Contraptions")) << session->Describe();
    MoveTestGenNode();
    WayOut("File > Exit, Yes, then the save dialog cancelled", exitFromMenu, "Tessivox", [&](const ProgramWindow&) {
        session->Key(XK_y, {"alt"});
        ASSERT_TRUE(WaitForDialog("Save")) << session->Describe();
        session->Key(XK_Escape);
    });
    exitFromMenu();
    ASSERT_TRUE(WaitForDialog("Tessivox")) << session->Describe();
    session->Key(XK_y, {"alt"});
    ChooseFile("Save", Path("named.pxh"));
    const auto named = session->WaitForExit();
    ASSERT_TRUE(named) << "the program ends once the document is saved" << session->Describe();
    EXPECT_EQ(*named, 0) << session->Output();
    EXPECT_NE(ReadFile(Path("named.pxh")).find("TestGen_1"), std::string::npos);
}

TEST_P(DialogWaysOut, AboutLevelMetersAndWelcome)
{
    StartSong();
    if (HasFatalFailure()) return;
    const auto about = [&] {
        MenuKeys(XK_h, {XK_a});
    };
    WayOut("About, then OK", about, "About Tessivox", Return());
    WayOut("About, then Escape", about, "About Tessivox", Escape());
    WayOut("About, then the close button", about, "About Tessivox", CloseButton());
    if (GetParam()) WayOut("About, then the title bar's close button", about, "About Tessivox", TitleBarCloseButton());
    // View > Toolbars > Configure Level Meters..., the submenu's last item.
    const auto meters = [&] {
        MenuKeys(XK_v, {XK_t, XK_Up});
        session->Key(XK_Return);
    };
    WayOut("Level Meters, then OK", meters, "Level Meters", Click(kLevelMetersOkButton));
    WayOut("Level Meters, then Cancel", meters, "Level Meters", Click(kLevelMetersCancelButton));
    WayOut("Level Meters, then Escape", meters, "Level Meters", Escape());
    WayOut("Level Meters, then the close button", meters, "Level Meters", CloseButton());
    if (GetParam()) WayOut("Level Meters, then the title bar's close button", meters, "Level Meters", TitleBarCloseButton());

    // The welcome dialog of a fresh start, left each other way.
    const std::vector<std::pair<std::string, std::function<void(const ProgramWindow&)>>> welcomes = {
        {"Yes", [&](const ProgramWindow& w) {
             session->ClickIn(w, {8, 8});
             session->Key(XK_y, {"alt"});
         }},
        {"Escape", [&](const ProgramWindow& w) {
             session->ClickIn(w, {8, 8});
             session->Key(XK_Escape);
         }},
        {"the close button", CloseButton()},
    };
    for (const auto& [how, leave] : welcomes) {
        session.reset();
        Start({Path("song.pxh")}, false);
        if (HasFatalFailure()) return;
        WayOut("the welcome dialog, then " + how, [] {}, "Welcome to Tessivox", leave);
    }
}

// Settings > Directories > Add...: the directory dialog over the settings dialog, left each way; the
// settings dialog takes the keys again after it (Escape closes it).
TEST_P(DialogWaysOut, DirectoryDialogFromSettings)
{
    StartSong();
    if (HasFatalFailure()) return;
    const std::string settings = "Settings", directory = "Select A Directory...";
    // The page by its keys, a click into its list, then Tab to Add... and Space, as the focus may
    // be anywhere in the dialog when it shows again.
    const auto open = [&] {
        MainKey(XK_F4);
        const auto dialog = WaitForDialog(settings);
        ASSERT_TRUE(dialog) << session->Describe();
        for (int page = 1; page <= 3; ++page) session->Key(XK_Tab, {"ctrl"});
        session->ClickIn(*dialog, {dialog->geometry.width() / 2, kSettingsDirectoryListMiddle});
        // A window manager that held the click passes it on before the keys.
        session->WaitForPointerFree();
        session->Key(XK_Tab);
        session->Key(XK_space);
    };
    struct Case {
        std::string how;
        std::function<void(const ProgramWindow&)> leave;
    };
    std::vector<Case> cases = {{"OK", Click(kDirectoryOkButton)}, {"Return", Return()},
                               {"Cancel", Click(kDirectoryCancelButton)}, {"Escape", Escape()},
                               {"the close button", CloseButton()}};
    if (GetParam()) cases.push_back({"the title bar's close button", TitleBarCloseButton()});
    for (const Case& c : cases) {
        WayOut("Add..., then " + c.how, open, directory, [&](const ProgramWindow& window) {
            c.leave(window);
            ASSERT_TRUE(session->WaitForWindowGone(directory)) << session->Describe();
            ASSERT_TRUE(WaitForDialog(settings)) << "the settings dialog has the keys again" << session->Describe();
            session->Key(XK_Escape);
        });
        if (HasFatalFailure()) return;
    }
}

// Settings with an output buffer larger than the input's: OK corrects the input's and says so in a
// message; each way out of the message ends the dialog. Each case on a fresh start, where the
// input buffer is still the smaller.
TEST_P(DialogWaysOut, SettingsBufferSizeMessage)
{
    const std::string message = "Invalid Audio Input Buffer Size";
    // A click on a slot of the output grid, Tab past its device editor to the buffer size box, End
    // for its largest size, and Return for OK.
    const auto open = [&] {
        MainKey(XK_F4);
        const auto dialog = WaitForDialog("Settings");
        ASSERT_TRUE(dialog) << session->Describe();
        session->ClickIn(*dialog, kSettingsOutputSlot);
        session->WaitForPointerFree();
        session->Key(XK_Tab);
        session->Key(XK_Tab);
        session->Key(XK_End);
        session->Key(XK_Return);
    };
    std::vector<std::pair<std::string, std::function<void(const ProgramWindow&)>>> cases = {
        {"OK", Return()}, {"Escape", Escape()}, {"the close button", CloseButton()}};
    if (GetParam()) cases.push_back({"the title bar's close button", TitleBarCloseButton()});
    for (const auto& [how, leave] : cases) {
        session.reset();
        StartSong();
        if (HasFatalFailure()) return;
        WayOut("the buffer message, then " + how, open, message, leave);
        if (HasFatalFailure()) return;
    }
}

// The notes window (View > Notes) closed each way; and while it shows, with the keyboard focus
// and Escape pressed in it, the main window takes input beside it.
TEST_P(DialogWaysOut, NotesWindow)
{
    StartSong();
    if (HasFatalFailure()) return;
    // View > Notes: the fifth item down from the menu's first.
    const auto notesItem = [&] {
        MenuKeys(XK_v, {XK_Down});
        for (int item = 2; item <= 5; ++item) session->Key(XK_Down);
        session->Key(XK_Return);
    };
    WayOut("the close button", notesItem, "Notes", CloseButton(), false);
    if (GetParam()) WayOut("the title bar's close button", notesItem, "Notes", TitleBarCloseButton(), false);
    WayOut("View > Notes again", notesItem, "Notes", [&](const ProgramWindow&) { notesItem(); }, false);
    if (HasFatalFailure()) return;

    notesItem();
    const auto notes = session->WaitForSteadyWindow("Notes", false);
    ASSERT_TRUE(notes) << session->Describe();
    session->ClickIn(*notes, {notes->geometry.width() / 2, notes->geometry.height() / 2});
    ASSERT_TRUE(session->WaitForFocus("Notes")) << session->Describe();
    session->Key(XK_Escape);
    ExpectMainWindowTakesInput("Escape in the notes window");
    EXPECT_TRUE(session->FindWindow("Notes")) << "the notes window stays" << session->Describe();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, DialogWaysOut, testing::Bool(), WindowManagerCaseName());

}  // namespace
