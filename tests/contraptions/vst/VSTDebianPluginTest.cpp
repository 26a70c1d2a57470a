/*
 * Runs real VST plug-ins from Debian packages, linked into the test's scanned plug-in folder, and
 * skips each test whose package's library is absent. The tests check the menu the scan builds,
 * that a bundle's core library without an entry point is left out, and that the equaliser
 * processes a sine, names its parameters, gets them back from a saved document and follows MIDI
 * and automation. The reverb must turn an impulse into a decaying tail. Every test goes through
 * the fixture's helpers: Make creates the contraption, Processor reaches its processor, Source and
 * Connect feed it, and Block runs one block.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <sstream>

#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "VSTTestSupport.h"

namespace {

using namespace vsttest;
namespace fs = std::filesystem;

// True when the library file exists; otherwise prints which package would provide it and returns
// false.
bool Installed(const char* path, const char* package)
{
    if (fs::exists(path)) return true;
    std::printf("%s is not installed (Debian package %s): skipped\n", path, package);
    return false;
}

// GTEST_SKIP returns from the test body, so this must stand as a statement at the top of a test,
// before anything the test needs the plug-in for.
#define NEEDS(path, package) \
    if (!Installed(path, package)) GTEST_SKIP() << package << " is not installed"

constexpr const char* kEqualiser = "/usr/lib/vst/3BandEQ-vst.so";
constexpr const char* kReverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
// The type looked up in CoreLibraryWithoutEntryPointIsLeftOut writes this file name's dots as
// underscores.
constexpr const char* kLspCore = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";

using VSTDebianPluginTest = VSTDocumentTest;

// Squares are summed in double; n must not be zero. A sine of amplitude 0.5 gives about 0.3536.
double Rms(const float* s, uint32_t n)
{
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / n);
}

TEST_F(VSTDebianPluginTest, ScanListsFoldersThenPluginsInOrder)
{
    NEEDS(kEqualiser, "dpf-plugins-vst");
    NEEDS(kReverb, "dragonfly-reverb-vst");
    NEEDS(kLspCore, "lsp-plugins-vst");
    const VSTPluginMenu& menu = Plugins().menu;
    EXPECT_TRUE(Plugins().found);
    EXPECT_EQ(menu.caption, "VST Plugins");
    // The scanned folder is the test's own (VSTTestSupport.h): the Debian plug-ins linked into it
    // stand among the fake ones, each checked against the others in the order they stand in.
    const auto ofOurs = [](const std::vector<std::string>& all, const std::vector<std::string>& ours) {
        std::vector<std::string> kept;
        std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                     [&](const std::string& c) { return std::find(ours.begin(), ours.end(), c) != ours.end(); });
        return kept;
    };
    // Compares after tolower, so "lsp-plugins" sorts before "ProM.vst" although 'P' is below 'l'
    // in ASCII.
    const auto lessIgnoringCase = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    };
    std::vector<std::string> folders;
    for (const auto& m : menu.submenus) folders.push_back(m.caption);
    EXPECT_TRUE(std::is_sorted(folders.begin(), folders.end(), lessIgnoringCase));
    // The fake folder's empty "more" gives no submenu.
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "more"), folders.end());
    // Both folders are listed, in this order.
    EXPECT_EQ(ofOurs(folders, {"lsp-plugins", "ProM.vst"}), (std::vector<std::string>{"lsp-plugins", "ProM.vst"}));
    std::vector<std::string> items;
    for (const auto& item : menu.items) items.push_back(item.caption);
    // The plug-ins of every folder in one sorted list after the folders (case ignored).
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), lessIgnoringCase));
    const std::vector<std::string> ours = {"3BandEQ-vst", "DragonflyRoomReverb-vst", "FakeVST", "MVerb-vst", "x"};
    EXPECT_EQ(ofOurs(items, ours), ours);
    // The caption must be present: the find_if result is dereferenced without a check.
    const auto folder = [&](const char* caption) -> const VSTPluginMenu& {
        return *std::find_if(menu.submenus.begin(), menu.submenus.end(),
                             [&](const VSTPluginMenu& m) { return m.caption == caption; });
    };
    const auto& lsp = folder("lsp-plugins").items;
    EXPECT_TRUE(std::any_of(lsp.begin(), lsp.end(), [](const auto& i) { return i.caption == "para-equalizer-x16-mono"; }));
    // at(0) throws when the folder has no items, which fails the test.
    EXPECT_EQ(folder("ProM.vst").items.at(0).caption, "ProM");
}

// The bundle's shared core library defines no entry point: it is no type and no menu item, and
// the bundle's plug-ins beside it are.
TEST_F(VSTDebianPluginTest, CoreLibraryWithoutEntryPointIsLeftOut)
{
    NEEDS(kLspCore, "lsp-plugins-vst");
    // The core library must not have become a contraption type.
    EXPECT_EQ(PXContraptionFactory::Instance().FindMaker("lsp-plugins-vst2-1_2_5"), nullptr);
    const auto& folders = Plugins().menu.submenus;
    const auto lsp = std::find_if(folders.begin(), folders.end(), [](const auto& m) { return m.caption == "lsp-plugins"; });
    ASSERT_NE(lsp, folders.end());
    std::vector<std::string> items;
    for (const auto& item : lsp->items) items.push_back(item.caption);
    EXPECT_EQ(std::count(items.begin(), items.end(), "lsp-plugins-vst2-1_2_5"), 0);
    // A plug-in of the same bundle is listed exactly once beside it.
    EXPECT_EQ(std::count(items.begin(), items.end(), "compressor-mono"), 1);
}

TEST_F(VSTDebianPluginTest, EqualiserProcessesASineAndNamesItsParameters)
{
    NEEDS(kEqualiser, "dpf-plugins-vst");
    PXContraption* c = Make("3BandEQ-vst");
    ASSERT_NE(c, nullptr) << (messages.empty() ? "" : messages[0].first);
    VSTSignalProcessor& p = Processor(c);
    ASSERT_GE(p.InletCount(), 1);
    ASSERT_GE(p.OutletCount(), 1);
    // At least one parameter per band.
    ASSERT_GE(p.GetParameterCount(), 3);
    for (int i = 0; i < p.GetParameterCount(); ++i) {
        const std::string name = p.GetPropertyTable()->GetPropertyInfo(i)->GetName();
        EXPECT_FALSE(name.empty()) << i;
        // Names are expected to fit in eight characters.
        EXPECT_LE(name.size(), 8u);
        EXPECT_FALSE(p.GetParameterDisplay(i).empty()) << name;
    }

    SourcePipe& source = Source(1000.0, 0.5f);
    // Every inlet gets the same sine.
    for (int k = 0; k < p.InletCount(); ++k) Connect(source, p, k);
    std::vector<float> out;
    // Forty blocks are kept, and only the second half is measured, so the plug-in's start-up is
    // left out.
    for (int b = 0; b < 40; ++b) {
        Block(source, p);
        out.insert(out.end(), p.OutletBuffer(0).Samples(), p.OutletBuffer(0).Samples() + DQBlockSize);
    }
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
    // Flat by default: the 1 kHz sine comes through at its level (0.5 / sqrt 2).
    const double rms = Rms(out.data() + out.size() / 2, static_cast<uint32_t>(out.size() / 2));
    // A 1 kHz sine of amplitude 0.5 has an RMS of about 0.354; the tolerance is 0.05.
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.05);

    // Turning the mid band (1 kHz lies in it) down lowers the level.
    const int mid = p.GetPropertyTable()->IndexOf("Mid");
    ASSERT_GE(mid, 0);
    p.GetParameterProperty(mid).Set(0.0);
    out.clear();
    for (int b = 0; b < 40; ++b) {
        Block(source, p);
        out.insert(out.end(), p.OutletBuffer(0).Samples(), p.OutletBuffer(0).Samples() + DQBlockSize);
    }
    // Cutting the mid band must more than halve the level.
    EXPECT_LT(Rms(out.data() + out.size() / 2, static_cast<uint32_t>(out.size() / 2)), rms * 0.5);
}

TEST_F(VSTDebianPluginTest, EveryParameterComesBackFromTheDocument)
{
    NEEDS(kEqualiser, "dpf-plugins-vst");
    PXContraption* c = Make("3BandEQ-vst");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    const int n = p.GetParameterCount();
    // Each parameter gets the fractional part of i x 0.377 + 0.123: 0.123, 0.5, 0.877 and then
    // 0.254 for i = 3, so neighbouring parameters get different values in 0..1.
    for (int i = 0; i < n; ++i) p.SetParameterFromWindow(i, (i * 0.377 + 0.123) - std::floor(i * 0.377 + 0.123));
    std::vector<float> values;
    std::vector<std::string> displays;
    for (int i = 0; i < n; ++i) {
        values.push_back(p.GetParameterValue(i));
        displays.push_back(p.GetParameterDisplay(i));
    }
    // A new patch, then the saved one read back: a new plug-in instance.
    VSTSignalProcessor* read = SavedAndReadBack(c);
    ASSERT_NE(read, nullptr);
    VSTSignalProcessor& q = *read;
    for (int i = 0; i < n; ++i) {
        const float v = q.GetParameterValue(i);
        // memcmp compares the float bit patterns, so the value must come back exactly, not just
        // nearly.
        EXPECT_EQ(std::memcmp(&v, &values[static_cast<size_t>(i)], sizeof v), 0) << i;
        EXPECT_EQ(q.GetParameterDisplay(i), displays[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(VSTDebianPluginTest, MidiAndAutomationDriveAParameter)
{
    NEEDS(kEqualiser, "dpf-plugins-vst");
    PXContraption* c = Make("3BandEQ-vst");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    SourcePipe& source = Source(1000.0, 0.5f);
    Connect(source, p, 0);
    auto* controller = dynamic_cast<PXDoublePropertyController*>(c->GetControllerTable().Controller(0));
    ASSERT_NE(controller, nullptr);

    // 16383 is the top of a 14-bit MIDI value; the parameter is expected to reach its maximum,
    // 1.0.
    controller->OnMidiValue(16383);
    // The controller's value reaches the parameter only through UpdateAll, before the block is
    // run.
    c->GetControllerTable().UpdateAll(0.0, 0);
    Block(source, p);
    EXPECT_EQ(p.GetParameterValue(0), 1.0f);
    const std::string high = p.GetParameterDisplay(0);

    // At time 48, halfway between the points at 0 and 96, the value expected is 0.5, halfway
    // between 0.25 and 0.75.
    controller->points = {{0.0, 0.25}, {96.0, 0.75}};
    controller->mode = PXPropertyController::kModePlaying;
    c->GetControllerTable().UpdateAll(48.0, PXPropertyController::kTransportRunning);
    Block(source, p);
    // A different display from the one at 1.0 shows that the display follows the value.
    EXPECT_FLOAT_EQ(p.GetParameterValue(0), 0.5f);
    EXPECT_NE(p.GetParameterDisplay(0), high);
}

TEST_F(VSTDebianPluginTest, ReverbTurnsAnImpulseIntoADecayingTail)
{
    NEEDS(kReverb, "dragonfly-reverb-vst");
    PXContraption* c = Make("DragonflyRoomReverb-vst");
    ASSERT_NE(c, nullptr) << (messages.empty() ? "" : messages[0].first);
    VSTSignalProcessor& p = Processor(c);
    SourcePipe& source = Source(0.0, 1.0f, true);
    for (int k = 0; k < p.InletCount(); ++k) Connect(source, p, k);
    std::vector<float> out;
    // Three seconds of blocks, rounded down.
    const int blocks = static_cast<int>(3.0 * DQSampleRate / DQBlockSize);
    for (int b = 0; b < blocks; ++b) {
        Block(source, p);
        out.insert(out.end(), p.OutletBuffer(0).Samples(), p.OutletBuffer(0).Samples() + DQBlockSize);
    }
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
    // Energy in quarter-second windows after the first: present, and falling.
    const uint32_t window = static_cast<uint32_t>(DQSampleRate / 4);
    std::vector<double> energy;
    for (size_t start = window; start + window <= out.size(); start += window)
        energy.push_back(Rms(out.data() + start, window));
    ASSERT_GE(energy.size(), 8u);
    EXPECT_GT(energy[0], 1e-5) << "a tail after the impulse";
    // The eighth window, two seconds in, must hold less than half the first window's RMS.
    EXPECT_LT(energy[7], energy[0] * 0.5) << "that decays";
    EXPECT_GT(energy[1], 0.0);
}

}  // namespace
