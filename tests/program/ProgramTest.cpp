// The real program, started as a user starts it: on a private X display, with a private settings
// and desktop-data folder, the example document and "/STARTDACS /STARTCLOCK" on its command line.
// What it plays reaches the clocked JACK dummy device through an ALSA "file" PCM, which also writes
// it to a file that this test measures.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QImage>
#include <QString>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KWAudioDevice.h"
#include "ProgramDocuments.h"
#include "Registry.h"
#include "SignalMeasures.h"
#include "TempDir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kCaptureDevice = "Tessivox Capture";
constexpr const char* kExpectedTitle = "first-patch - Tessivox";
constexpr int kRate = 44100;

// A program started with its own environment; killed if the test ends while it still runs.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    {
        std::vector<char*> argv, envp;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    }
    ~Child()
    {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Started() const { return pid > 0; }
    // The exit status, or nothing when it did not end in time.
    std::optional<int> Wait(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

private:
    pid_t pid = -1;
    bool exited = false;
};

// The X server the launcher started.
class Display {
public:
    Display() : connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection)) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        utf8 = Atom("UTF8_STRING");
        netWmName = Atom("_NET_WM_NAME");
        wmProtocols = Atom("WM_PROTOCOLS");
        wmDelete = Atom("WM_DELETE_WINDOW");
    }
    ~Display() { xcb_disconnect(connection); }
    bool Ok() const { return root != 0; }

    // The mapped top-level window with this title.
    std::optional<xcb_window_t> FindWindow(const std::string& title)
    {
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree) return std::nullopt;
        std::optional<xcb_window_t> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (mapped && Title(children[i]) == title) found = children[i];
        }
        free(tree);
        return found;
    }

    std::string Title(xcb_window_t window)
    {
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, netWmName, utf8, 0, 1024), nullptr);
        std::string text;
        if (reply) {
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<size_t>(xcb_get_property_value_length(reply)));
            free(reply);
        }
        return text;
    }

    QImage Grab(xcb_window_t window)
    {
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (!geometry) return {};
        const int w = geometry->width, h = geometry->height;
        free(geometry);
        auto* image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(w),
                                      static_cast<uint16_t>(h), ~0u),
            nullptr);
        if (!image) return {};
        QImage copy = QImage(xcb_get_image_data(image), w, h, w * 4, QImage::Format_RGB32).copy();
        free(image);
        return copy;
    }

    // What a window manager sends when the user closes the window.
    void Close(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = wmProtocols;
        event.data.data32[0] = wmDelete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        free(reply);
        return atom;
    }

    xcb_connection_t* connection;
    xcb_window_t root = 0;
    xcb_atom_t utf8 = 0, netWmName = 0, wmProtocols = 0, wmDelete = 0;
};

// The share of a block's energy at one frequency: 1 for a pure tone of that frequency.
double ToneShare(const std::vector<double>& x, double frequency)
{
    const double rms = Rms(x);
    const double level = ToneLevel(x, frequency);
    return rms > 0.0 ? level * level / (2.0 * rms * rms) : 0.0;
}

}  // namespace

TEST(Program, PlaysTheExampleDocumentFromTheCommandLine)
{
    Display display;
    ASSERT_TRUE(display.Ok()) << "no X display";
    TempDir home;
    ASSERT_TRUE(home.isValid());
    const std::string config = home.path() + "/config", data = home.path() + "/data";
    const std::string capture = home.path() + "/capture.raw";
    const std::string document = home.path() + "/first-patch.pxh";
    std::filesystem::copy_file(TESSIVOX_EXAMPLE_DOCUMENT, document);

    // An ALSA "file" PCM in front of the JACK dummy device: it plays on, clocked, and keeps a copy.
    const std::string captureConfig = home.path() + "/asound-capture.conf";
    std::ofstream(captureConfig) << "pcm.tessivox_capture {\n"
                                    "    type file\n"
                                    "    slave.pcm \"tessivox_test_jack\"\n"
                                    "    file \"" << capture << "\"\n"
                                    "    format \"raw\"\n"
                                    "    hint { show on description \"" << kCaptureDevice << "\" }\n"
                                    "}\n";
    const std::string alsaConfig = std::string(TESSIVOX_ALSA_TEST_CONFIG) + ":" + captureConfig;
    setenv("ALSA_CONFIG_PATH", alsaConfig.c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", TESSIVOX_JACK_SERVER, 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Plug-ins from a folder of the test's own (none), whatever the machine has installed.
    setenv("TESSIVOX_VST_FOLDERS", (home.path() + "/vst").c_str(), 1);

    // The user's settings: SoundOut on the capture device, no welcome dialog, a window that fits.
    int device = -1;
    const auto devices = KWListAudioDevices(KWAudioDirection::Output);
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == kCaptureDevice) device = static_cast<int>(i) + 1;  // 0 is "(None)"
    ASSERT_GT(device, 0) << "the capture PCM is listed";
    {
        RegistryKey::Open("Don't Request Initial Help", true);
        auto wave = RegistryKey::Open("WaveStream", true);
        wave->WriteInteger("OutDevice0", device);
        auto window = RegistryKey::Open("Main Window", true);
        window->WriteInteger("Left", 0);
        window->WriteInteger("Top", 0);
        window->WriteInteger("Width", 1000);
        window->WriteInteger("Height", 640);
        window->WriteInteger("Maximized", 0);
        window->Flush();
        wave->Flush();
    }
    std::filesystem::remove(capture);

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    Child program({TESSIVOX_EXECUTABLE, document, "/STARTDACS", "/STARTCLOCK"}, environment);
    ASSERT_TRUE(program.Started());

    std::optional<xcb_window_t> window;
    for (auto end = Clock::now() + 30s; !window && Clock::now() < end; std::this_thread::sleep_for(50ms))
        window = display.FindWindow(kExpectedTitle);
    ASSERT_TRUE(window) << "a window titled \"" << kExpectedTitle << "\"";

    // Three seconds of sound reach the device.
    constexpr size_t kBytesPerSecond = kRate * 2 * 2;
    const auto end = Clock::now() + 30s;
    std::error_code error;
    while (Clock::now() < end && (!std::filesystem::exists(capture, error) ||
                                  std::filesystem::file_size(capture, error) < 3 * kBytesPerSecond))
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);  // the splash has gone by now
    const QImage shot = display.Grab(*window);
    EXPECT_FALSE(shot.isNull());
    shot.save(QString(TESSIVOX_SCREENSHOT_DIR) + "/running-main-window.png");

    display.Close(*window);
    const auto status = program.Wait(30s);
    ASSERT_TRUE(status) << "the program ends when its window is closed";
    EXPECT_EQ(*status, 0);

    // The tone: 440 Hz at a quarter of full scale on both channels.
    const std::string raw = ReadFile(capture);
    ASSERT_GE(raw.size(), 3 * kBytesPerSecond);
    const auto* samples = reinterpret_cast<const int16_t*>(raw.data());
    const size_t frames = raw.size() / 4;
    std::vector<double> left;
    double peak = 0, differences = 0;
    for (size_t f = frames - 2 * kRate; f < frames - kRate; ++f) {  // one second late in the run
        const double l = samples[2 * f] / 32768.0, r = samples[2 * f + 1] / 32768.0;
        left.push_back(l);
        peak = std::max(peak, std::abs(l));
        differences += std::abs(l - r);
    }
    EXPECT_NEAR(peak, 0.25, 0.01);
    EXPECT_LT(differences, 1e-9) << "both channels carry the same tone";
    EXPECT_GT(ToneShare(left, 440.0), 0.95);
    EXPECT_LT(ToneShare(left, 430.0), 0.02);
    EXPECT_LT(ToneShare(left, 450.0), 0.02);
    int crossings = 0;
    for (size_t i = 1; i < left.size(); ++i) crossings += left[i - 1] < 0 && left[i] >= 0;
    EXPECT_NEAR(crossings, 440, 1);

    // The settings file was written at the end, the desktop files at the start.
    const std::string settings = ReadFile(config + "/Vellomark/Tessivox-0.8.conf");
    EXPECT_NE(settings.find("Main%20Window"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Closed%20Files"), std::string::npos);
    const auto entry = std::filesystem::path(data) / "applications/tessivox.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "mime/packages/tessivox.xml"));
    EXPECT_NE(ReadFile(entry).find(std::string("Exec=") + TESSIVOX_EXECUTABLE + " %f"), std::string::npos);
    if (system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const std::string validate = "desktop-file-validate '" + entry.string() + "'";
        EXPECT_EQ(system(validate.c_str()), 0);
    }
}
