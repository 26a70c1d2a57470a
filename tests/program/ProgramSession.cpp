/*
 * Runs the real program inside a private X session and drives it as a user would. The constructor
 * starts an Xvfb server, optionally openbox, then the program, all with a temporary home; each
 * step stops at the first problem, which Problem() then reports. Tests read the window tree
 * (Windows, Popups, FocusedTitle) and send input through XTEST (Move, Key, Click), and nearly
 * every wait polls through WaitUntil. WaitForExit reaps the program once and caches its status, so
 * the destructor and StartAgain know not to end or reap it again. Teardown runs in the reverse
 * order of starting: program, window manager, connection, server.
 */
#include "ProgramSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `arguments[0]` with exactly `environment`. Its stdin is /dev/null, and stdout and stderr
// are appended to `output` (or discarded). `keepOpen`, if given, becomes its fd 3. Returns -1 when
// spawning fails.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& output = {}, int keepOpen = -1)
{
    std::vector<char*> argv, envp;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const char* sink = output.empty() ? "/dev/null" : output.c_str();
    posix_spawn_file_actions_addopen(&actions, 1, sink, O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr shares stdout's file, so the log keeps both streams in the order they were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // dup2 leaves the new descriptor without close-on-exec, so fd 3 survives into the child even
    // when the caller's pipe end was opened O_CLOEXEC.
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, 3);
    // Its own process group, so that what it starts ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's group id its own pid, which lets End signal the whole group with
    // -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const char* program = argv[0];
    if (posix_spawnp(&pid, program, &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a process group politely, then for good.
void End(pid_t& pid)
{
    // A pid of 0 or below means nothing was started or it was already reaped; End sets `pid` to -1
    // on every path so a second call does nothing.
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    // Waits up to 100 × 20 ms, about 2 seconds, for the leader to exit after SIGTERM before
    // killing the group.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The environment of the test, with `changes` ("NAME=value") replacing entries of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& changes)
{
    // Keyed by the text before '=', so a later entry with the same name replaces the earlier one.
    // The result comes out sorted by name.
    std::map<std::string, std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        entries[entry.substr(0, entry.find('='))] = entry;
    }
    // Changes are applied in order, so in StartProgram a test's own `options.environment` entries
    // (appended last) win over the session's defaults, e.g. its PATH.
    for (const auto& entry : changes) entries[entry.substr(0, entry.find('='))] = entry;
    std::vector<std::string> result;
    for (auto& [name, entry] : entries) result.push_back(entry);
    return result;
}

// Prefers the UTF-8 _NET_WM_NAME and reads at most 1024 32-bit units of it. When that is absent or
// empty, it falls back to WM_NAME. Returns empty when neither is set.
std::string Title(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        // With format 8, `items` is the byte count, so the text is taken without relying on a
        // terminator.
        text.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data) XFree(data);
    if (!text.empty()) return text;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

// Asks for zero length, so only the property's existence is fetched; a type of None (0) means it
// is not set.
bool HasProperty(Display* display, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data) == Success &&
                     type != 0;
    if (data) XFree(data);
    return has;
}

// Children in the server's stacking order, bottom first; empty if the window is gone.
std::vector<Window> Children(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        result.assign(children, children + count);
        if (children) XFree(children);
    }
    return result;
}

// The client window inside a window manager's frame: the first window below that carries WM_STATE.
Window ClientOf(Display* display, Window frame, int depth = 0)
{
    // Without a window manager no window carries WM_STATE, so this returns 0 and the callers fall
    // back to the top-level window itself.
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    if (HasProperty(display, frame, wmState)) return frame;
    // The property is checked at depths 0 to 5; deeper windows are not searched.
    if (depth > 4) return 0;
    for (Window child : Children(display, frame))
        if (Window client = ClientOf(display, child, depth + 1)) return client;
    return 0;
}

// The window's own size, with its origin translated to root coordinates. For a client inside a
// frame this is the client area, not the frame.
QRect ScreenGeometry(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

QImage ImageOf(Display* display, Window window, int width, int height)
{
    if (width <= 0 || height <= 0) return {};
    // Fetches the window's pixels from 0,0 over the given size. Each pixel value is ORed with an
    // opaque alpha byte for Format_RGB32.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    QImage copy(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) copy.setPixel(x, y, 0xff000000u | static_cast<unsigned>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return copy;
}

// Windows come and go between a query and the next request about them: such errors are expected.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// `home` is the temporary folder that stands in as HOME. Without it nothing is started and
// `problem` says why.
ProgramSession::ProgramSession(ProgramOptions options_) : options(std::move(options_))
{
    if (!home.isValid()) {
        problem = "no temporary folder";
        return;
    }
    for (const char* folder : {"/config", "/data", "/runtime"}) std::filesystem::create_directories(home.path() + folder);
    // XDG_RUNTIME_DIR must be private to its owner under the XDG base directory rules.
    chmod((home.path() + "/runtime").c_str(), 0700);
    StartServer();
    if (!problem.empty()) return;
    if (options.windowManager) StartWindowManager();
    if (!problem.empty()) return;
    StartProgram();
}

ProgramSession::~ProgramSession()
{
    // After WaitForExit has reaped the program its pid must not be signalled or waited for again.
    if (!programEnded) End(program);
    End(manager);
    // The connection is closed before the server is ended, so no X call runs against a dead
    // server.
    if (display) XCloseDisplay(display);
    End(server);
}

// Finds the first run of 100 white pixels down column 10. For example, white starting at y 50
// completes its run at y 149, giving a top of 50. From there it widens left and right along row
// top+10 and downward along column 10. Returns the white rectangle in client coordinates, or
// nothing when there is no such run.
std::optional<QRect> FindPatcherPane(const QImage& client)
{
    const auto white = [&](int x, int y) { return (client.pixel(x, y) & 0xffffff) == 0xffffff; };
    if (client.width() <= 10) return std::nullopt;
    int top = -1;
    for (int y = 0, run = 0; y < client.height() && top < 0; ++y) {
        run = white(10, y) ? run + 1 : 0;
        if (run == 100) top = y - 99;
    }
    if (top < 0) return std::nullopt;
    int left = 10, right = 10, bottom = top;
    while (left > 0 && white(left - 1, top + 10)) --left;
    while (right + 1 < client.width() && white(right + 1, top + 10)) ++right;
    while (bottom + 1 < client.height() && white(10, bottom + 1)) ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void ProgramSession::StartServer()
{
    int pipeEnds[2];
    // O_CLOEXEC keeps the read end out of Xvfb; Spawn's dup2 hands Xvfb only the write end, as fd
    // 3.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        problem = "no pipe";
        return;
    }
    const std::string size =
        std::to_string(options.screen.width()) + "x" + std::to_string(options.screen.height()) + "x24";
    // -displayfd picks a free display number and reports it, so parallel sessions never collide.
    server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, Environment({}),
                   {}, pipeEnds[1]);
    // The parent drops its write end, so a read returns 0 (end of file) once Xvfb exits without
    // reporting.
    close(pipeEnds[1]);
    if (server <= 0) {
        close(pipeEnds[0]);
        problem = "Xvfb could not be started (Debian package xvfb)";
        return;
    }
    std::string number;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    const auto end = Clock::now() + std::chrono::seconds(20);
    // Xvfb writes the display number followed by a newline. The loop reads in chunks, polling
    // every 100 ms, for up to 20 seconds until a newline arrives.
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        if (poll(&wait, 1, 100) > 0) {
            char buffer[16];
            const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
    }
    close(pipeEnds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        problem = "Xvfb did not report its display";
        return;
    }
    // For example, "1\n" gives the display name ":1".
    displayName = ":" + number.substr(0, number.find('\n'));
    // The handler is process-wide and set before the first connection, so errors about vanished
    // windows do not end the test process.
    XSetErrorHandler(IgnoreError);
    display = XOpenDisplay(displayName.c_str());
    if (!display) {
        problem = "cannot connect to " + displayName;
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) problem = "the X server lacks XTEST";
}

void ProgramSession::StartWindowManager()
{
    // HOME points at the session's folder, so openbox reads no user configuration; its output goes
    // to openbox.log.
    manager = Spawn({"openbox", "--sm-disable"}, Environment({"DISPLAY=" + displayName, "HOME=" + home.path()}),
                    home.path() + "/openbox.log");
    if (manager <= 0) {
        problem = "openbox could not be started (Debian package openbox)";
        return;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // openbox sets this property on the root window once it manages the screen; that is the sign
    // it is ready.
    if (!WaitUntil([&] { return HasProperty(display, DefaultRootWindow(display), check); }))
        problem = "openbox did not come up";
}

void ProgramSession::StartProgram()
{
    // Every folder the program might write settings or runtime files into points inside `home`, so
    // each session starts fresh and leaves the user's own files alone.
    std::vector<std::string> changes = {"DISPLAY=" + displayName,
                                        "HOME=" + home.path(),
                                        "XDG_CONFIG_HOME=" + ConfigHome(),
                                        "XDG_DATA_HOME=" + home.path() + "/data",
                                        "XDG_RUNTIME_DIR=" + home.path() + "/runtime",
                                        // Plug-ins from a folder of the session's own (none unless a test
                                        // puts some there), whatever the machine has installed.
                                        "TESSIVOX_VST_FOLDERS=" + home.path() + "/vst",
                                        "QT_QPA_PLATFORM=xcb",
                                        // In a build with the leak checker: what the X platform keeps of
                                        // the D-Bus library until the end is not the program's leak.
                                        "LSAN_OPTIONS=suppressions=" TESSIVOX_LSAN_SUPPRESSIONS};
    changes.insert(changes.end(), options.environment.begin(), options.environment.end());
    std::vector<std::string> arguments;
    if (options.privateMounts) {
        arguments = {"unshare", "--mount"};
        // A user who is not root needs a user namespace mapped to root to be allowed a mount
        // namespace.
        if (geteuid() != 0) arguments.insert(arguments.end(), {"--user", "--map-root-user"});
        // The shell runs `beforeStart` and only if it succeeds execs the program, which it
        // receives as $0 and its arguments as $@. The exec keeps the same pid, so waitpid, End and
        // ProgramPath act on the program itself.
        arguments.insert(arguments.end(), {"/bin/sh", "-c",
                                           (options.beforeStart.empty() ? "" : options.beforeStart + " && ") +
                                               "exec \"$0\" \"$@\""});
    } else if (!options.beforeStart.empty()) {
        arguments = {"/bin/sh", "-c", options.beforeStart + " && exec \"$0\" \"$@\""};
    }
    // The executable is appended after any wrapper, so with no wrapper it is argv[0] and is
    // spawned directly.
    arguments.push_back(TESSIVOX_EXECUTABLE);
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    program = Spawn(arguments, Environment(changes), home.path() + "/program.log");
    if (program <= 0) problem = "the program could not be started";
}

std::string ProgramSession::ProgramPath(const std::string& path) const
{
    // /proc/<pid>/root shows the files as seen inside the program's own mount namespace. It is
    // only used with private mounts and a started program.
    if (!options.privateMounts || program <= 0) return path;
    return "/proc/" + std::to_string(program) + "/root" + path;
}

std::string ProgramSession::Output() const
{
    // Holds both stdout and stderr of the program; empty when nothing was written yet.
    std::ifstream in(home.path() + "/program.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks `done` before looking at the clock, so a zero limit still makes exactly one check.
// Between checks it sleeps 20 ms.
bool ProgramSession::WaitUntil(const std::function<bool()>& done, Milliseconds limit)
{
    const auto end = Clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<ProgramWindow> ProgramSession::Windows()
{
    std::vector<ProgramWindow> windows;
    if (!display) return windows;
    // The root's children, bottom first, so the result is ordered bottom to top.
    for (Window top : Children(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes;
        // Override-redirect windows are menus and popups, which Popups reports instead.
        if (!XGetWindowAttributes(display, top, &attributes) || attributes.map_state != IsViewable ||
            attributes.override_redirect)
            continue;
        Window client = ClientOf(display, top);
        if (!client) client = top;
        std::string title = Title(display, client);
        // Untitled windows are left out, so callers only see windows they can name.
        if (title.empty()) continue;
        // The id is the client window, which is what Close and Grab address.
        windows.push_back({client, std::move(title), ScreenGeometry(display, client)});
    }
    return windows;
}

std::string ProgramSession::Describe()
{
    std::string text = "\nwindows on " + displayName + ", bottom first:\n";
    const auto place = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
               std::to_string(r.y());
    };
    for (const auto& window : Windows()) text += "  \"" + window.title + "\" " + place(window.geometry) + "\n";
    for (const auto& popup : Popups()) text += "  popup " + place(popup) + "\n";
    text += "focus: \"" + FocusedTitle() + "\"\n";
    return text;
}

std::optional<ProgramWindow> ProgramSession::FindWindow(const std::string& title)
{
    for (auto& window : Windows())
        if (window.title == title) return window;
    return std::nullopt;
}

std::optional<ProgramWindow> ProgramSession::WaitForWindow(const std::string& title, Milliseconds limit)
{
    std::optional<ProgramWindow> found;
    WaitUntil([&] { return (found = FindWindow(title)).has_value(); }, limit);
    return found;
}

bool ProgramSession::WaitForWindowGone(const std::string& title, Milliseconds limit)
{
    return WaitUntil([&] { return !FindWindow(title); }, limit);
}

std::optional<ProgramWindow> ProgramSession::MainWindow()
{
    // Matches document windows such as "Untitled - Tessivox" but not a message titled just
    // "Tessivox", since the title must be longer than the suffix. The lowest matching window in
    // the stack wins.
    static const std::string suffix = " - Tessivox";
    for (auto& window : Windows())
        if (window.title.size() > suffix.size() &&
            window.title.compare(window.title.size() - suffix.size(), suffix.size(), suffix) == 0)
            return window;
    return std::nullopt;
}

std::optional<ProgramWindow> ProgramSession::WaitForMainWindow(Milliseconds limit)
{
    std::optional<ProgramWindow> found;
    WaitUntil([&] { return (found = MainWindow()).has_value(); }, limit);
    return found;
}

std::vector<QRect> ProgramSession::Popups()
{
    std::vector<QRect> popups;
    if (!display) return popups;
    for (Window top : Children(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes;
        // Menus and popups are override-redirect. Windows of 1×1 or smaller are left out of the
        // count.
        if (XGetWindowAttributes(display, top, &attributes) && attributes.map_state == IsViewable &&
            attributes.override_redirect && attributes.width > 1 && attributes.height > 1)
            popups.push_back(ScreenGeometry(display, top));
    }
    return popups;
}

std::string ProgramSession::FocusedTitle()
{
    if (!display) return {};
    Window focus = 0;
    int revert = 0;
    // The focus may be None (0) or PointerRoot (1); only real windows, which have larger ids, are
    // followed.
    XGetInputFocus(display, &focus, &revert);
    // Walks up from the focused window, which may be an untitled child, to the first ancestor with
    // a title. It stops at a direct child of the root or after 16 levels.
    for (int depth = 0; focus > PointerRoot && depth < 16; ++depth) {
        std::string title = Title(display, focus);
        if (!title.empty()) return title;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) break;
        focus = parent;
    }
    return {};
}

bool ProgramSession::WaitForFocus(const std::string& title, Milliseconds limit)
{
    return WaitUntil([&] { return FocusedTitle() == title; }, limit);
}

// The ancestor directly below the root. Under a window manager that is the frame; otherwise it is
// the window itself. Returns 0 when a query fails, for example because the window is gone.
unsigned long ProgramSession::TopLevel(unsigned long window)
{
    if (!display) return 0;
    const Window root = DefaultRootWindow(display);
    Window top = window;
    for (int depth = 0; depth < 16; ++depth) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &r, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    return top;
}

// Position among the root's children, counted from 0 at the bottom; -1 when the window is not
// found.
int ProgramSession::StackingIndex(unsigned long window)
{
    const Window top = TopLevel(window);
    if (!top) return -1;
    const std::vector<Window> stack = Children(display, DefaultRootWindow(display));
    for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i] == top) return static_cast<int>(i);
    return -1;
}

std::optional<ProgramWindow> ProgramSession::WaitForSteadyWindow(const std::string& title, bool focused,
                                                                Milliseconds steady, Milliseconds limit)
{
    // `limit` covers only the wait for the window to appear; waiting for it to settle is capped
    // separately at 10 seconds.
    std::optional<ProgramWindow> window = WaitForWindow(title, limit);
    if (!window) return window;
    auto steadySince = Clock::now();
    WaitUntil(
        [&] {
            const std::optional<ProgramWindow> now = FindWindow(title);
            // Any move, resize, disappearance or, if `focused` is set, loss of focus restarts the
            // quiet period.
            if (!now || now->geometry != window->geometry || (focused && FocusedTitle() != title)) {
                if (now) window = now;
                steadySince = Clock::now();
            }
            return Clock::now() - steadySince > steady;
        },
        Milliseconds(10000));
    // Looked up again, so the caller gets the settled geometry, or nothing if the window went away
    // meanwhile.
    return FindWindow(title);
}

void ProgramSession::Sync()
{
    // XSync waits until the server has handled every request, so a faked event has taken effect
    // before the next query.
    if (display) XSync(display, False);
}

void ProgramSession::Move(QPoint at)
{
    if (!display) return;
    // Screen -1 means the current screen; the coordinates are root coordinates.
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    Sync();
}

void ProgramSession::Press(QPoint at, int button)
{
    // The pointer is moved first so the button event lands at `at`.
    Move(at);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    Sync();
}

void ProgramSession::Release(QPoint at, int button)
{
    Move(at);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void ProgramSession::Click(QPoint at, int button)
{
    Press(at, button);
    Release(at, button);
}

void ProgramSession::DoubleClick(QPoint at)
{
    // Two clicks with no pause between them, so they fall within the double-click interval.
    Click(at);
    Click(at);
}

void ProgramSession::ClickIn(const ProgramWindow& window, QPoint local, int button)
{
    // `local` is relative to the client area's top left, not the frame's.
    Click(window.geometry.topLeft() + local, button);
}

bool ProgramSession::WaitForPointerFree(Milliseconds limit)
{
    if (!display) return false;
    return WaitUntil(
        [&] {
            // A grab of this connection's own succeeds only while nobody else holds one.
            const Window root = DefaultRootWindow(display);
            const int result = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
            // The test's own grab is dropped at once, so this check never keeps the pointer held.
            if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
            Sync();
            return result == GrabSuccess;
        },
        limit);
}

void ProgramSession::Key(unsigned long keysym, const std::vector<std::string>& modifiers)
{
    if (!display) return;
    std::vector<KeyCode> held;
    for (const auto& name : modifiers) {
        // Any name other than "ctrl" or "shift" presses Alt.
        const KeySym modifier = name == "ctrl" ? XK_Control_L : name == "shift" ? XK_Shift_L : XK_Alt_L;
        const KeyCode code = XKeysymToKeycode(display, modifier);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        held.push_back(code);
    }
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // A keysym that needs Shift on this keyboard (capitals, most punctuation) gets it.
    const bool shift = code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != keysym &&
                       XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    // Modifiers are released in the reverse order of pressing.
    for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    Sync();
}

void ProgramSession::KeyToMainWindow(unsigned long keysym, const std::vector<std::string>& modifiers)
{
    if (const std::optional<ProgramWindow> main = MainWindow()) {
        // If focus does not reach the main window within 2 seconds, a click 8 pixels above the
        // bottom of its client area, at the middle, gives it the keys. The key is sent whether or
        // not focus arrives.
        if (!WaitUntil([&] { return FocusedTitle() == main->title; }, Milliseconds(2000))) {
            ClickIn(*main, {main->geometry.width() / 2, main->geometry.height() - 8});
            WaitUntil([&] { return FocusedTitle() == main->title; }, Milliseconds(5000));
        }
    }
    Key(keysym, modifiers);
}

void ProgramSession::Type(const std::string& text)
{
    // Characters other than newline and printable ASCII are skipped.
    for (unsigned char c : text) {
        if (c == '\n')
            Key(XK_Return);
        else if (c >= 0x20 && c < 0x7f)
            Key(c);  // printable ASCII keysyms are the characters' codes
    }
}

bool ProgramSession::ChooseFile(const std::string& title, const std::string& file)
{
    if (!WaitForSteadyWindow(title)) return false;
    // Selects the name already in the field, so the typed path replaces it.
    Key(XK_a, {"ctrl"});
    Type(file);
    // Up to five tries while the dialog is still open. Each try first clicks away any popups until
    // none has shown for 300 ms, then presses Return and waits up to 3 seconds for the dialog to
    // go.
    for (int attempt = 0; attempt < 5 && FindWindow(title); ++attempt) {
        auto quietSince = Clock::now();
        WaitUntil(
            [&] {
                const std::vector<QRect> popups = Popups();
                if (popups.empty()) return Clock::now() - quietSince > std::chrono::milliseconds(300);
                // The click falls 8 pixels above the popup's top edge and 20 pixels in from its
                // left.
                Click(popups.front().topLeft() + QPoint(20, -8));
                quietSince = Clock::now();
                return false;
            },
            Milliseconds(10000));
        Key(XK_Return);
        WaitForWindowGone(title, Milliseconds(3000));
    }
    // Returns true whenever the dialog appeared, even if it is still open after the tries.
    return true;
}

void ProgramSession::Close(const ProgramWindow& window)
{
    if (!display) return;
    // Sends the same WM_DELETE_WINDOW request a window manager sends, straight to the client, so
    // it also works without a window manager.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window.id, False, NoEventMask, &event);
    Sync();
}

void ProgramSession::CloseByTitleBar(const ProgramWindow& window)
{
    const Window frame = TopLevel(window.id);
    const QRect around = frame ? ScreenGeometry(display, frame) : QRect();
    // Example: a frame at top 0 with its client at top 24 gives a 24-pixel title bar, so the click
    // goes to (right − 12, 12).
    const int titleBar = window.geometry.top() - around.top();
    if (!options.windowManager || around.isEmpty() || titleBar <= 0) {
        Close(window);
        return;
    }
    // The button is a square as high as the title bar's middle, at its right end.
    Click({around.right() - titleBar / 2, around.top() + titleBar / 2});
}

QImage ProgramSession::Grab(const ProgramWindow& window)
{
    if (!display) return {};
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window.id, &attributes)) return {};
    // Captured at the window's current size, from its own origin.
    return ImageOf(display, window.id, attributes.width, attributes.height);
}

QImage ProgramSession::GrabScreen()
{
    if (!display) return {};
    // Covers the whole root window at the screen size the server was started with.
    return ImageOf(display, DefaultRootWindow(display), options.screen.width(), options.screen.height());
}

void ProgramSession::SaveScreen(const std::string& name)
{
    // The file is named `name`.png in the screenshot folder.
    GrabScreen().save(QString::fromStdString(std::string(TESSIVOX_SCREENSHOT_DIR) + "/" + name + ".png"));
}

bool ProgramSession::DismissWelcome(Milliseconds limit)
{
    const auto welcome = WaitForWindow("Welcome to Tessivox", limit);
    if (!welcome) return false;
    // Its text sends the focus to the buttons; Alt+N is "&No", once the dialog has the keyboard.
    ClickIn(*welcome, {8, 8});
    // The result is not checked; Alt+N is sent either way and only the window's going away decides
    // the answer.
    WaitForFocus(welcome->title, limit);
    Key(XK_n, {"alt"});
    return WaitForWindowGone("Welcome to Tessivox", limit);
}

std::optional<int> ProgramSession::WaitForExit(Milliseconds limit)
{
    if (programEnded) return programStatus;
    if (program <= 0) return std::nullopt;
    WaitUntil(
        [&] {
            int status = 0;
            // Reaps the program at most once; after that `programEnded` keeps later calls and the
            // destructor from waiting on the pid again.
            if (waitpid(program, &status, WNOHANG) != program) return false;
            programEnded = true;
            // A program killed by a signal reports 128 plus its number, for example 139 for
            // SIGSEGV (11).
            programStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        limit);
    if (!programEnded) return std::nullopt;
    return programStatus;
}

// A zero limit makes this a single non-blocking check.
bool ProgramSession::Running() { return !WaitForExit(Milliseconds(0)).has_value(); }

bool ProgramSession::StartAgain()
{
    // A new start needs the last run ended and the session intact. The new run keeps the same
    // server, window manager and home, so settings written by the last run stay in place.
    if (Running() || !problem.empty()) return false;
    programEnded = false;
    programStatus = 0;
    program = -1;
    StartProgram();
    return problem.empty();
}
