#pragma once

// The real tessivox executable as a user meets it: on an X server of its own (Xvfb at a real screen
// size), with or without a window manager (openbox), with fresh settings and desktop-data folders,
// driven by real pointer and key events (the XTest extension) and observed from outside: the
// windows it maps, their titles, places and pixels, the files it writes and how it exits.
//
// Nothing of the program's state is set up beforehand: what a test asserts is what the program made
// of its command line and of the input the test gave it.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

struct _XDisplay;

struct ProgramOptions {
    QSize screen{1600, 1000};
    bool windowManager = false;              // openbox, with its default configuration
    std::vector<std::string> arguments;      // after the executable: a document, switches
    std::vector<std::string> environment;    // "NAME=value" entries added to (or replacing) the test's own
    // Runs before the program in the same shell line, e.g. "mount -t tmpfs ..."; the program is started
    // through `unshare --mount` (with a user namespace when not root) when `privateMounts` is set.
    std::string beforeStart;
    bool privateMounts = false;
};

// One top-level window as the X server has it: its client window (below any window-manager frame).
struct ProgramWindow {
    unsigned long id = 0;
    std::string title;
    QRect geometry;  // the client area, in screen pixels
};

// Names the cases of a session test run with (true) and without (false) a window manager, for
// INSTANTIATE_TEST_SUITE_P over testing::Bool().
struct WindowManagerCaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param ? "Openbox" : "NoWindowManager";
    }
};

// The patcher pane in a picture of the main window's client area: the first white run of 100 rows
// down the client's left side (10 pixels in), as far as its white reaches left, right and down.
// Nothing when the picture has none.
std::optional<QRect> FindPatcherPane(const QImage& client);

class ProgramSession {
public:
    using Milliseconds = std::chrono::milliseconds;

    explicit ProgramSession(ProgramOptions options = {});
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;
    ~ProgramSession();

    // The server is up and the program was started; otherwise Problem() says why.
    bool Started() const { return problem.empty(); }
    const std::string& Problem() const { return problem; }

    // The session's private folders: a home with config/ (XDG_CONFIG_HOME) and data/ (XDG_DATA_HOME).
    std::string Home() const { return home.path(); }
    std::string ConfigHome() const { return home.path() + "/config"; }
    std::string SettingsFile() const { return ConfigHome() + "/Vellomark/Tessivox-0.8.conf"; }
    // Where the test finds a file the program sees at `path`: through the program's own mount
    // namespace when it has private mounts (/proc/<pid>/root), else `path` itself.
    std::string ProgramPath(const std::string& path) const;
    // The display's name (":N"), for other X clients a test starts.
    std::string DisplayName() const { return displayName; }
    // What the program printed on its standard output and error so far.
    std::string Output() const;

    // The mapped windows and popups, one a line, for a failure's message.
    std::string Describe();

    // Waits until `done` holds, handling nothing in between; false when `limit` passed first.
    static bool WaitUntil(const std::function<bool()>& done, Milliseconds limit = Milliseconds(20000));

    // Mapped top-level windows (client windows, also those inside a window manager's frames) with a
    // title, in stacking order, bottom first.
    std::vector<ProgramWindow> Windows();
    std::optional<ProgramWindow> FindWindow(const std::string& title);
    std::optional<ProgramWindow> WaitForWindow(const std::string& title, Milliseconds limit = Milliseconds(20000));
    bool WaitForWindowGone(const std::string& title, Milliseconds limit = Milliseconds(20000));
    // The main window: the mapped window whose title ends in " - Tessivox".
    std::optional<ProgramWindow> MainWindow();
    std::optional<ProgramWindow> WaitForMainWindow(Milliseconds limit = Milliseconds(30000));
    // Mapped override-redirect windows of any client: menus, popups, tool tips.
    std::vector<QRect> Popups();
    // The window that has the keyboard focus, and its title (as the server has it).
    std::string FocusedTitle();
    // Waits until the window titled `title` has the keyboard focus, so that keys sent next reach it.
    bool WaitForFocus(const std::string& title, Milliseconds limit = Milliseconds(10000));
    // Waits for a window titled `title` to show at its final place (a window manager places it after
    // it maps), with the keyboard focus when `focused`, unchanged for `steady`, as a user waits to
    // see it before acting on it. The window as it is then, or nothing when it did not come.
    std::optional<ProgramWindow> WaitForSteadyWindow(const std::string& title, bool focused = true,
                                                     Milliseconds steady = Milliseconds(200),
                                                     Milliseconds limit = Milliseconds(20000));
    // Where a window is in the stacking order among the root's children (higher is above); -1 when
    // unknown. With a window manager, that of the frame around it.
    int StackingIndex(unsigned long window);

    // Input as a user gives it. Points are in screen pixels, or relative to a window's client area.
    void Move(QPoint at);
    void Click(QPoint at, int button = 1);
    void DoubleClick(QPoint at);
    void Press(QPoint at, int button = 1);
    void Release(QPoint at, int button = 1);
    void ClickIn(const ProgramWindow& window, QPoint local, int button = 1);
    // Waits until no client holds the pointer grabbed. A window manager that takes a click to focus
    // the window under it (openbox) holds the click in a grab and replays it to the program a moment
    // later; keys sent meanwhile reach the program before the click. False when `limit` passed.
    bool WaitForPointerFree(Milliseconds limit = Milliseconds(5000));
    // A key with modifiers held ("ctrl", "shift", "alt" in `modifiers`), e.g. Key(XK_s, {"ctrl"}).
    void Key(unsigned long keysym, const std::vector<std::string>& modifiers = {});
    // A key to the main window once it has the keyboard focus (a click into its status bar gives it
    // the focus where no window manager does).
    void KeyToMainWindow(unsigned long keysym, const std::vector<std::string>& modifiers = {});
    // Types printable ASCII text key by key.
    void Type(const std::string& text);
    // Types a file's path into the save or open dialog titled `title` and takes it with Return, as a
    // user does: a completion list open under the name takes the key, so the user first closes it
    // with a click on the name, and presses Return again when the dialog did not take it. False when
    // the dialog did not show.
    bool ChooseFile(const std::string& title, const std::string& file);
    // What a window manager sends when the user closes a window.
    void Close(const ProgramWindow& window);
    // A click on the close button at the right end of the window manager's title bar over the
    // window; without a window manager, what one sends for it (Close).
    void CloseByTitleBar(const ProgramWindow& window);

    // The window's pixels as the server has them, and the whole screen.
    QImage Grab(const ProgramWindow& window);
    QImage GrabScreen();
    // Saves the screen under the test's screenshot folder as `name`.png, for a person to look at.
    void SaveScreen(const std::string& name);

    // Answers the welcome dialog that a fresh start shows with "No", as a user does with the keyboard.
    bool DismissWelcome(Milliseconds limit = Milliseconds(20000));

    // The program's exit status once it ended, or nothing while it still runs after `limit`.
    std::optional<int> WaitForExit(Milliseconds limit = Milliseconds(30000));
    bool Running();
    // Starts the program again, as the user does after it ended: on the same server, under the
    // same window manager, with the settings and data its last run left. False while it still runs.
    bool StartAgain();

private:
    void StartServer();
    void StartWindowManager();
    void StartProgram();
    void Sync();
    // The root's child that holds the window: a window manager's frame around it, or itself; 0
    // when unknown.
    unsigned long TopLevel(unsigned long window);

    ProgramOptions options;
    TempDir home;
    std::string problem;
    std::string displayName;
    pid_t server = -1, manager = -1, program = -1;
    bool programEnded = false;
    int programStatus = 0;
    _XDisplay* display = nullptr;
};
