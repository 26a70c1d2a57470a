/*
 * Tests the VST host layer against test plug-in libraries whose behaviour each test sets with
 * ConfigureFake before Make loads them. It covers the host callback, name trimming, parameter
 * tables and their text, refused plug-ins, automation posted from other threads and applied by
 * DeliverAutomation, documents that cannot remake a plug-in, the floating-point mode, export
 * resets, and the folder scan. The fixture builds on VSTDocumentTest, whose document, messages and
 * lastFlags the tests read. Its TearDown returns every configured library to its default
 * configuration, so one test's settings never reach the next.
 */
#include <xmmintrin.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

#include "DQFlushToZeroGuard.h"
#include "DQPreset.h"
#include "PXEngineNotifyTarget.h"
#include "PXOfflineExport.h"
#include "VSTHostCallback.h"
#include "VSTTestSupport.h"

namespace {

using namespace vsttest;

// Counts only kPluginAutomated posts. The counter is atomic because posts come from the audio
// thread or a plug-in's own thread while the test thread reads it.
struct CountingTarget : PXEngineNotifyTarget {
    void PostEngineMessage(uint32_t message) noexcept override
    {
        if (message == kPluginAutomated) ++posts;
    }
    std::atomic<int> posts{0};
};

class VSTFakePluginTest : public VSTDocumentTest {
protected:
    void TearDown() override
    {
        // Targets are locals of the test body and are already gone at this point, so the host must
        // not keep a pointer to one.
        VSTHost::SetNotifyTarget(nullptr);
        VSTDocumentTest::TearDown();
        // Each name the tests configure goes back to defaults after the base teardown, so the next
        // test loads a plug-in that behaves normally.
        for (const char* name : {"FakeVST", "FakeLiar", "FakeAutomate", "FakeFloat", "FakeAdding", "FakeRefused",
                                 "FakeNoIdentity", "FakeTexts", "FakeLong", "FakeUnasked"})
            ConfigureFake(name, FakeVSTConfig{});
    }
    // An edit in the fake plug-in's editor: the host hears `reported`, then the plug-in takes `value`.
    static void EditorEdit(const char* fake, VSTSignalProcessor& p, int index, float value, float reported)
    {
        // Looks up the library's FakeVSTEdit export and calls it on this processor's effect, as
        // the plug-in's editor would.
        FakeFunction<FakeVSTEditFunction>(fake, "FakeVSTEdit")(p.GetEffect().Get(), index, value, reported);
    }
};

// The callback must give fixed answers whether the effect is null or a pointer the host never
// made.
TEST(VSTHostCallbackTest, AnswersAnyEffectFromAnyThread)
{
    int fake = 0;
    // An int posing as an effect: any write through this pointer would change `fake` from 0, which
    // the check below catches.
    auto* unknown = reinterpret_cast<AEffect*>(&fake);
    for (AEffect* effect : {static_cast<AEffect*>(nullptr), unknown}) {
        EXPECT_EQ(VSTHostCallback(effect, audioMasterVersion, 0, 0, nullptr, 0.0f), 2);
        EXPECT_EQ(VSTHostCallback(effect, audioMasterIdle, 0, 0, nullptr, 0.0f), 0);
        EXPECT_EQ(VSTHostCallback(effect, audioMasterPinConnected, 0, 0, nullptr, 0.0f), 1);
        // The same 44100 that the plug-in later reports having received from the host.
        EXPECT_EQ(VSTHostCallback(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
        EXPECT_EQ(VSTHostCallback(effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 256);
        EXPECT_EQ(VSTHostCallback(effect, audioMasterAutomate, 0, 0, nullptr, 0.5f), 0);
        // An opcode the host does not know is answered with 0.
        EXPECT_EQ(VSTHostCallback(effect, 9999, 0, 0, nullptr, 0.0f), 0);
    }
    EXPECT_EQ(fake, 0) << "an unknown effect is never read or written";
    // The same answer on a thread the host never set up.
    std::thread other([] { EXPECT_EQ(VSTHostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2); });
    other.join();
}

TEST(VSTPluginNameTest, TrimsLikeTheInterfaceLimits)
{
    // Worked trims: the name is cut to the maximum first, then blanks are removed, so "
    // abcdef" cut to 8 is "     abc" and trims to "abc".
    EXPECT_EQ(TrimParameterName("  Gain  ", 8), "Gain");
    EXPECT_EQ(TrimParameterName("Frequency", 8), "Frequenc");
    EXPECT_EQ(TrimParameterName("   ", 8), "");
    EXPECT_EQ(TrimParameterName("12345678901", 9), "123456789");
    EXPECT_EQ(TrimParameterName("     abcdef", 8), "abc") << "leading blanks count towards the maximum";
    // The type name drops the folder and ".so"; spaces, dots and '+' become '_', while '-' stays,
    // so "a.b+c.so" gives "a_b_c".
    EXPECT_EQ(VSTTypeName("/x/My Verb.so"), "My_Verb");
    EXPECT_EQ(VSTTypeName("/x/3BandEQ-vst.so"), "3BandEQ-vst");
    EXPECT_EQ(VSTTypeName("/x/a.b+c.so"), "a_b_c");
}

TEST_F(VSTFakePluginTest, MakesProcessesAndNamesItsParameters)
{
    PXContraption* c = Make("FakeVST");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_STREQ(c->GetMaker()->GetCategory(), "VST Plugins");
    EXPECT_EQ(c->GetMaker()->GetHelpContext(), 1025);
    // The first instance of a type is named with "_1".
    EXPECT_EQ(c->GetName(), "FakeVST_1");
    VSTSignalProcessor& p = Processor(c);
    EXPECT_EQ(p.InletCount(), 2);
    EXPECT_EQ(p.OutletCount(), 2);
    ASSERT_EQ(p.GetParameterCount(), 4);
    const DQPropertyTable& table = *p.GetPropertyTable();
    EXPECT_STREQ(table.GetPropertyInfo(0)->GetName(), "Param0");
    EXPECT_STREQ(table.GetPropertyInfo(1)->GetName(), "Gain");
    EXPECT_EQ(table.IndexOf("Gain"), 1);
    EXPECT_EQ(table.IndexOf("Nothing"), -1);
    // Index 4 is one past the four parameters, so no info is returned.
    EXPECT_EQ(table.GetPropertyInfo(4), nullptr);
    EXPECT_EQ(table.GetPropertyInfo(2)->GetMaximum(), 1.0);
    // Values read from the plug-in at creation are not marked as changed, so nothing is sent back
    // to it.
    EXPECT_FALSE(table.GetProperty(2)->IsChanged()) << "the plug-in's own values, taken as they are";
    EXPECT_DOUBLE_EQ(p.GetParameterProperty(2).Get(), 0.2f);
    EXPECT_EQ(p.GetParameterDisplay(2), "0.2000");
    EXPECT_EQ(p.GetParameterLabel(2), "dB");
    EXPECT_EQ(FakeFunction<FakeVSTIdFunction>("FakeVST", "FakeVSTIdSeenAtEntry")(), 0);
    // The sample rate the plug-in asked for during opening, as the callback answers it.
    EXPECT_EQ(FakeFunction<FakeVSTIdFunction>("FakeVST", "FakeVSTSampleRateAnswer")(), 44100);

    // Output = input x 2 x parameter 0; the plug-in scribbles on its inputs, which are copies.
    SourcePipe& source = Source(1000.0, 0.5f);
    Connect(source, p, 0);
    // With parameter 0 at 0.25, output = input × 2 × 0.25 = input × 0.5.
    p.GetParameterProperty(0).Set(0.25);
    Block(source, p);
    for (uint32_t i = 1; i < DQBlockSize; ++i) EXPECT_FLOAT_EQ(p.OutletBuffer(0)[i], source.OutletBuffer(0)[i] * 0.5f);
    // The source's own buffer keeps its samples although the plug-in writes to its inputs, so the
    // plug-in received a copy.
    EXPECT_NE(source.OutletBuffer(0)[0], 12345.0f);
    // Inlet 1 is unconnected; the shared silent buffer must stay zero even though the plug-in
    // writes to that input.
    EXPECT_EQ(DQSilentSignal[0], 0.0f);
    EXPECT_FLOAT_EQ(p.GetParameterValue(0), 0.25f);

    // Two instances: two plug-in instances of one loaded library; both closed at deletion.
    PXContraption* second = Make("FakeVST");
    ASSERT_NE(second, nullptr);
    auto live = FakeFunction<FakeVSTCountFunction>("FakeVST", "FakeVSTLiveInstances");
    EXPECT_EQ(live(), 2);
    {
        // Contraptions are deleted under the document context's lock.
        std::lock_guard guard(document->GetContext()->GetLock());
        delete second;
        delete c;
    }
    // Both plug-in instances were closed; the count is read through the still-loaded library.
    EXPECT_EQ(live(), 0);
}

TEST_F(VSTFakePluginTest, AccumulatingPluginGetsClearedOutputs)
{
    FakeVSTConfig config;
    // With flags 0 the plug-in accumulates into its outputs instead of replacing them.
    config.flags = 0;
    ConfigureFake("FakeAdding", config);
    PXContraption* c = Make("FakeAdding");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    SourcePipe& source = Source(0.0, 0.0f, true);
    p.GetParameterProperty(0).Set(0.5);
    Connect(source, p, 0);
    source.amplitude = 1.0f;
    for (int b = 0; b < 3; ++b) {
        Block(source, p);
        // Sample 0 is 1 only in block 0. In later blocks it reads 0, so the host cleared the
        // outputs before each call rather than letting the plug-in add onto the last block.
        EXPECT_EQ(p.OutletBuffer(0)[0], b == 0 ? 1.0f : 0.0f) << "block " << b;
        EXPECT_EQ(p.OutletBuffer(0)[5], 0.0f);
    }
}

TEST_F(VSTFakePluginTest, TableTextKeepsFloatsAndFollowsTheTableRules)
{
    PXContraption* c = Make("FakeVST");
    VSTSignalProcessor& p = Processor(c);
    DQPropertyTable& table = *p.GetPropertyTable();
    std::ostringstream out;
    table.Write(out);
    // Floats are written with nine significant digits so they read back exactly: 0.1f appears as
    // 0.100000001.
    EXPECT_EQ(out.str(), "{ 0, 0.100000001, 0.200000003, 0.300000012 }");

    // One value sets parameter 0 alone; the next group stays for its reader.
    std::istringstream in("{ 0.5 } { 0.75 }");
    // A group shorter than the parameter count sets only the leading parameters; parameter 1 keeps
    // 0.1.
    p.ReadProperties(in);
    EXPECT_TRUE(in);
    EXPECT_FLOAT_EQ(p.GetParameterValue(0), 0.5f);
    EXPECT_FLOAT_EQ(p.GetParameterValue(1), 0.1f);
    char next = 0;
    in >> next;
    EXPECT_EQ(next, '{');

    std::istringstream empty("{  } x");
    // An empty group is consumed whole and leaves the stream good.
    p.ReadProperties(empty);
    EXPECT_TRUE(empty);
    std::string rest;
    empty >> rest;
    EXPECT_EQ(rest, "x");

    // Values outside 0..1 and NaN stay in the property (documents round-trip) but reach the
    // plug-in as finite 0..1.
    std::istringstream wild("{ 7, -1, nan, 0.3, 0.9, 0.9 }");
    // Six values for four parameters: the extra two are ignored. Clamping to the plug-in gives 7 →
    // 1, -1 → 0, and NaN → 0.
    p.ReadProperties(wild);
    EXPECT_TRUE(wild);
    EXPECT_EQ(p.GetParameterProperty(0).Get(), 7.0);
    EXPECT_EQ(p.GetParameterValue(0), 1.0f);
    EXPECT_EQ(p.GetParameterValue(1), 0.0f);
    EXPECT_EQ(p.GetParameterValue(2), 0.0f);
    EXPECT_FLOAT_EQ(p.GetParameterValue(3), 0.3f);

    // Without the opening brace the read fails the stream.
    std::istringstream bad("0.5 }");
    p.ReadProperties(bad);
    EXPECT_FALSE(bad);

    // Presets keep nine digits too.
    c->StorePreset(0);
    // The preset holds the property values, not the clamped ones, so 7, -1 and NaN survive.
    std::ostringstream preset;
    c->GetPreset(0).Write(preset);
    EXPECT_EQ(preset.str(), "{ 7, -1, nan, 0.3 }");
    p.GetParameterProperty(1).Set(1.0 / 3.0);
    c->StorePreset(1);
    std::ostringstream third;
    c->GetPreset(1).Write(third);
    // 1/3 is held as a double, so nine digits give 0.333333333.
    EXPECT_EQ(third.str(), "{ 7, 0.333333333, nan, 0.3 }");
}

TEST_F(VSTFakePluginTest, LyingCountsAreClampedOrRefused)
{
    FakeVSTConfig config;
    // Negative counts from the plug-in are clamped to zero, which writes an empty group.
    config.numParams = -5;
    config.numInputs = -3;
    ConfigureFake("FakeLiar", config);
    PXContraption* c = Make("FakeLiar");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Processor(c).GetParameterCount(), 0);
    EXPECT_EQ(Processor(c).InletCount(), 0);
    std::ostringstream out;
    Processor(c).WriteProperties(out);
    EXPECT_EQ(out.str(), "{  }");

    // Too many channels for the host's pointer arrays: refused, with both messages.
    config = FakeVSTConfig{};
    // 2^30 outputs exceed the host's 32-entry pointer arrays.
    config.numOutputs = 1 << 30;
    ConfigureFake("FakeRefused", config);
    EXPECT_EQ(Make("FakeRefused"), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, "The plug-in has more than 32 inputs or outputs.");
    EXPECT_EQ(messages[1], kGeneralFailure);
    EXPECT_EQ(lastFlags, 0x30);
    // The refused instance is closed, not leaked.
    EXPECT_EQ(FakeFunction<FakeVSTCountFunction>("FakeRefused", "FakeVSTLiveInstances")(), 0) << "closed";

    // A second instance that reports other counts than the first is refused.
    messages.clear();
    config = FakeVSTConfig{};
    // The second instance reports 3 parameters where the first reported 4; the first instance is
    // kept and the second is refused.
    config.paramsAfterFirst = 3;
    ConfigureFake("FakeTexts", config);
    ASSERT_NE(Make("FakeTexts"), nullptr);
    EXPECT_EQ(Make("FakeTexts"), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], kGeneralFailure);
}

TEST_F(VSTFakePluginTest, LongTextsAreCutInsideTheHostsBuffer)
{
    FakeVSTConfig config;
    config.longTexts = true;
    ConfigureFake("FakeLong", config);
    PXContraption* c = Make("FakeLong");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    // Names are cut to 8 characters, even when the plug-in writes more.
    EXPECT_STREQ(p.GetPropertyTable()->GetPropertyInfo(0)->GetName(), "WWWWWWWW");
    EXPECT_EQ(p.GetParameterDisplay(1), "WWWWWWWWW");
    // With a larger maximum, the name is cut at that maximum instead.
    EXPECT_EQ(p.GetParameterName(1, 255).size(), 255u);
    EXPECT_EQ(p.GetParameterLabel(9), "") << "index outside the count never reaches the plug-in";
    // Every parameter has the same cut name; IndexOf returns the lowest index.
    EXPECT_EQ(p.GetPropertyTable()->IndexOf("WWWWWWWW"), 0) << "a repeated name keeps its first index";
}

TEST_F(VSTFakePluginTest, FailuresShowTheirMessagesAndMakeNothing)
{
    struct Case {
        const char* what;
        FakeVSTConfig config;
        std::pair<std::string, std::string> message;
    };
    FakeVSTConfig noEffect, noDispatcher, badMagic, badId;
    // A null effect and a null dispatcher lead to the same message.
    noEffect.returnNull = true;
    noDispatcher.nullDispatcher = true;
    badMagic.magic = 0x12345678;
    badId.identity = 7;
    const Case cases[] = {{"no effect", noEffect, {"no dispatcher", ""}},
                          {"no dispatcher", noDispatcher, {"no dispatcher", ""}},
                          {"bad magic", badMagic, {"bad magic", ""}},
                          {"bad identity", badId, {"bad id", ""}}};
    for (const Case& k : cases) {
        messages.clear();
        ConfigureFake("FakeRefused", k.config);
        EXPECT_EQ(Make("FakeRefused"), nullptr) << k.what;
        ASSERT_EQ(messages.size(), 2u) << k.what;
        EXPECT_EQ(messages[0], k.message) << k.what;
        EXPECT_EQ(messages[1], kGeneralFailure) << k.what;
        // The library records any dispatcher call made on its bad structure; zero means the host
        // stopped before calling.
        EXPECT_EQ(FakeFunction<FakeVSTBadStructureFunction>("FakeRefused", "FakeVSTBadStructure")().dispatcherCalls, 0)
            << k.what << ": a structure with a wrong magic number is never called";
    }
    EXPECT_EQ(FakeFunction<FakeVSTCountFunction>("FakeRefused", "FakeVSTLiveInstances")(), 0);

    // An identify answer of 0 is accepted.
    messages.clear();
    FakeVSTConfig silent;
    // Only a nonzero identity that does not match is refused.
    silent.identity = 0;
    ConfigureFake("FakeNoIdentity", silent);
    EXPECT_NE(Make("FakeNoIdentity"), nullptr);
    EXPECT_TRUE(messages.empty());

    // Not a library.
    messages.clear();
    // "x.so" in the plug-in folder is not a loadable library. The first message pairs its full
    // path with the loader's text.
    EXPECT_EQ(Make("x"), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::make_pair(Plugins().folder.path() + "/x.so", std::string("bad dll handle")));
    EXPECT_EQ(messages[1], kGeneralFailure);
}

TEST_F(VSTFakePluginTest, AutomationFromTheAudioThreadIsTakenAndPostedOnce)
{
    FakeVSTConfig config;
    config.automateInProcess = true;
    // Reports arrive scaled: a plug-in value of 0.625 is reported as 0.625 × 24 = 15.
    config.automateScale = 24.0f;  // reported in the control's own units
    ConfigureFake("FakeAutomate", config);
    CountingTarget target;
    VSTHost::SetNotifyTarget(&target);
    PXContraption* c = Make("FakeAutomate");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    c->StorePreset(3);
    SourcePipe& source = Source(100.0, 0.1f);
    Connect(source, p, 0);

    // Four blocks on another thread, each of which reports automation from inside processing.
    std::thread audio([&] {
        for (int b = 0; b < 4; ++b) Block(source, p);
    });
    audio.join();
    // One post covers all pending reports until DeliverAutomation takes them.
    EXPECT_EQ(target.posts.load(), 1) << "one message however many calls";
    EXPECT_EQ(c->GetCurrentPreset(), 3);

    // On the test thread, delivery reads each reported parameter's value back from the plug-in
    // instead of trusting the report.
    VSTHost::DeliverAutomation();
    EXPECT_FLOAT_EQ(p.GetParameterProperty(1).Get(), 0.625f) << "the plug-in's own value, not the 15 it reported";
    EXPECT_FALSE(p.GetParameterProperty(1).IsChanged()) << "the plug-in holds the value already";
    EXPECT_FLOAT_EQ(p.GetParameterProperty(2).Get(), 0.2f) << "a NaN report leaves the plug-in's value";
    // The preset stored before is no longer current once the plug-in edits a value.
    EXPECT_EQ(c->GetCurrentPreset(), -1) << "a plug-in edit is a user edit";
    EXPECT_TRUE(document->IsModified());
    Block(source, p);
    EXPECT_EQ(target.posts.load(), 2) << "posts again after a delivery";
}

TEST_F(VSTFakePluginTest, EditorEditsAreSavedAtThePluginsOwnValue)
{
    PXContraption* c = Make("FakeVST");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    c->StorePreset(2);

    // Reports in the control's own units, made before the plug-in takes the value, on the UI
    // thread and on a thread of the plug-in's own.
    EditorEdit("FakeVST", p, 0, 0.7158f, 3.31f);
    // An edit from a thread of the plug-in's own, neither the UI thread nor the audio thread.
    std::thread own([&] { EditorEdit("FakeVST", p, 3, 0.4f, -12.0f); });
    own.join();
    // The reported 0.9 lies in 0..1 yet is ignored; delivery takes the plug-in's 0.25.
    EditorEdit("FakeVST", p, 2, 0.25f, 0.9f);  // a wrong value that looks like 0..1
    // Edits only queue until delivery; the preset and the modified flag change only then.
    EXPECT_EQ(c->GetCurrentPreset(), 2) << "nothing is marked before the delivery";
    VSTHost::DeliverAutomation();
    // Exact equality: the property holds the plug-in's float widened to double.
    EXPECT_EQ(p.GetParameterProperty(0).Get(), 0.7158f);
    EXPECT_EQ(p.GetParameterProperty(2).Get(), 0.25f);
    EXPECT_EQ(p.GetParameterProperty(3).Get(), 0.4f);
    EXPECT_FLOAT_EQ(p.GetParameterProperty(1).Get(), 0.1f) << "not reported, not touched";
    // Delivered values match the plug-in already, so none is marked for sending.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(p.GetParameterProperty(i).IsChanged()) << i;
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_TRUE(document->IsModified());

    // A change of the host's own still on its way to the plug-in is kept.
    p.GetParameterProperty(1).Set(0.9);
    // The property was set to 0.9 and not yet sent. Delivery keeps the host's pending value over
    // the editor's 0.3.
    EditorEdit("FakeVST", p, 1, 0.3f, 7.0f);
    VSTHost::DeliverAutomation();
    EXPECT_EQ(p.GetParameterProperty(1).Get(), 0.9);
    EXPECT_TRUE(p.GetParameterProperty(1).IsChanged());

    // Saved and read back: the plug-in's values.
    VSTSignalProcessor* q = SavedAndReadBack(c);
    // The reopened processor gets the values the plug-in held, not what it reported.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetParameterValue(0), 0.7158f);
    EXPECT_EQ(q->GetParameterValue(3), 0.4f);
}

TEST_F(VSTFakePluginTest, APluginThatCannotBeAskedIsTakenAtItsWordInsideZeroToOne)
{
    FakeVSTConfig config;
    // The plug-in cannot be asked for values, so a report is the only source.
    config.noGetParameter = true;
    ConfigureFake("FakeUnasked", config);
    CountingTarget target;
    VSTHost::SetNotifyTarget(&target);
    PXContraption* c = Make("FakeUnasked");
    ASSERT_NE(c, nullptr);
    VSTSignalProcessor& p = Processor(c);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EditorEdit("FakeUnasked", p, 1, 0.1f, 3.31f);
    EditorEdit("FakeUnasked", p, 2, 0.1f, nan);
    EditorEdit("FakeUnasked", p, 3, 0.1f, -0.5f);
    // Reports of 3.31, NaN and -0.5 fall outside 0..1 and are dropped without a post.
    EXPECT_EQ(target.posts.load(), 0) << "nothing usable was reported";
    // 0.375 is inside 0..1, so it is taken as the value and posted.
    EditorEdit("FakeUnasked", p, 0, 0.1f, 0.375f);
    EXPECT_EQ(target.posts.load(), 1);
    VSTHost::DeliverAutomation();
    EXPECT_EQ(p.GetParameterProperty(0).Get(), 0.375);
    // The dropped reports left the other parameters at 0.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(p.GetParameterProperty(i).Get(), 0.0) << i;
}

// A plug-in of the document that cannot be made: the document keeps what it could read but
// opens untitled, so that a Save never writes the file without the plug-in's line and its
// connections.
TEST_F(VSTFakePluginTest, DocumentWithAPluginThatCannotBeMadeOpensUntitled)
{
    // Static, and registered only when the factory lacks it, so repeated runs of this test do not
    // register the name twice. The library path does not exist.
    static VSTContraptionMaker gone("GoneVST", Plugins().folder.path() + "/gone/GoneVST.so");
    auto& factory = PXContraptionFactory::Instance();
    if (!factory.FindMaker("GoneVST")) factory.RegisterMaker(&gone);

    struct Case {
        const char* what;
        const char* type;    // the plug-in that the reopened document cannot make
        FakeVSTConfig refusal;
        std::string firstMessage;
    };
    FakeVSTConfig wide, noEffect, plain;
    // 33 outputs is one more than the host's limit of 32.
    wide.numOutputs = 33;
    noEffect.returnNull = true;
    const Case cases[] = {
        {"missing library", "GoneVST", plain, Plugins().folder.path() + "/gone/GoneVST.so"},
        {"more than 32 channels", "FakeRefused", wide, "The plug-in has more than 32 inputs or outputs."},
        {"failed opening", "FakeRefused", noEffect, "no dispatcher"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The document as it was saved while the plug-in could be made; the missing library's
        // line is written by hand.
        ConfigureFake("FakeRefused", FakeVSTConfig{});
        // Each case writes its document into a fresh temporary folder.
        TempDir folder;
        const std::string path = folder.path() + "/set.pxh";
        {
            PXContraption* kept = Make("FakeVST");
            PXContraption* lost = Make("FakeRefused");
            ASSERT_NE(kept, nullptr);
            ASSERT_NE(lost, nullptr);
            // Outlet 0 of the kept plug-in feeds inlet 1 of the one that will fail.
            document->Connect(kept, 0, lost, 1);
            std::stringstream text;
            ASSERT_TRUE(document->WriteTo(text));
            std::string saved = text.str();
            if (std::string(k.type) == "GoneVST") {
                // Replaces the 12 characters of "\tFakeRefused" with "\tGoneVST": the type changes
                // while the name FakeRefused_1 stays.
                const size_t at = saved.find("\tFakeRefused\tFakeRefused_1\t");
                ASSERT_NE(at, std::string::npos);
                saved.replace(at, 12, "\tGoneVST");
            }
            std::ofstream(path, std::ios::binary) << saved;
        }
        // Only now is the plug-in set to fail, so the file was saved while it could still be made.
        ConfigureFake("FakeRefused", k.refusal);
        messages.clear();
        ASSERT_TRUE(document->OpenFile(path.c_str()));
        // A null path means the document opened untitled, so a plain Save cannot overwrite the
        // file.
        EXPECT_EQ(document->GetPath(), nullptr) << "untitled";
        EXPECT_FALSE(document->IsModified());
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].first, k.firstMessage);
        EXPECT_EQ(messages[1], kGeneralFailure);
        // The kept plug-in is made; the one that failed is left out.
        ASSERT_EQ(document->GetContraptionCount(), 1) << "what could be made stays";
        EXPECT_EQ(document->GetContraption(0)->GetName(), "FakeVST_1");

        // Save asks for a name (none given here) and leaves the file whole.
        EXPECT_FALSE(document->Save());
        std::ifstream in(path, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(after.find("FakeRefused_1"), std::string::npos);
        // The connection line to the plug-in that could not be made is still in the file.
        EXPECT_NE(after.find("FakeVST_1\t0\tFakeRefused_1\t1"), std::string::npos) << after;
        // An empty document for the next case.
        ASSERT_TRUE(document->New());
    }
}

TEST_F(VSTFakePluginTest, FloatingPointModeSurvivesEveryCall)
{
    FakeVSTConfig config;
    config.changeFloatingPoint = true;
    // The plug-in changes the floating-point mode in every call and outputs NaN.
    config.nanOutput = true;
    ConfigureFake("FakeFloat", config);
    const unsigned before = _mm_getcsr();
    PXContraption* c = Make("FakeFloat");
    ASSERT_NE(c, nullptr);
    // Masking with ~0x3F ignores the six MXCSR exception flags, which any arithmetic may set;
    // rounding, masks and flush modes must match.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, before & ~0x3Fu) << "load, entry point and opening";
    VSTSignalProcessor& p = Processor(c);
    SourcePipe& source = Source(100.0, 0.1f);
    Connect(source, p, 0);
    // The audio path runs under flush-to-zero; the state after the guard is the one each call
    // below must leave intact.
    DQFlushToZeroGuard ftz;
    const unsigned audio = _mm_getcsr();
    Block(source, p);
    p.GetParameterDisplay(0);
    p.SetParameterFromWindow(0, 0.5);
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, audio & ~0x3Fu);
    EXPECT_TRUE(DQFlushToZeroGuard::IsActive());
    uint16_t cw;
    // fnstcw stores the x87 control word. Both precision-control bits set (0x0300) mean 64-bit
    // precision.
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    EXPECT_EQ(cw & 0x0300, 0x0300) << "x87 precision restored";
    // The outlet stays finite although the plug-in wrote NaN.
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(p.OutletBuffer(0)[i])) << i;
}

TEST_F(VSTFakePluginTest, WindowSliderSetsTheParameterAndTheProperty)
{
    PXContraption* c = Make("FakeVST");
    VSTSignalProcessor& p = Processor(c);
    // The call returns the plug-in's display text for the value it was given.
    EXPECT_EQ(p.SetParameterFromWindow(2, 0.75), "0.7500");
    // The value was sent as it was set, so nothing is pending.
    EXPECT_FALSE(p.GetParameterProperty(2).IsChanged());
    EXPECT_EQ(p.GetParameterProperty(2).Get(), 0.75);
    // An index past the count returns an empty text and changes nothing.
    EXPECT_EQ(p.SetParameterFromWindow(9, 0.75), "");
    p.GetParameterProperty(3).Set(0.125);
    // Sends a pending property value to the plug-in.
    p.SendChangedParameter(3);
    EXPECT_EQ(p.GetParameterValue(3), 0.125f);
    EXPECT_FALSE(p.HasEditor());
    // Without an editor, opening fails and the size reads as 0 × 0.
    EXPECT_FALSE(p.OpenEditor(42));
    int w = -1, h = -1;
    p.GetEditorSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// Every export begins with the document's reset: the plug-in is switched off and on again, which
// clears what a plug-in keeps from block to block (tails, phases), so that two exports of the same
// patch are the same sample for sample, and the first is as the later ones.
TEST_F(VSTFakePluginTest, EveryExportResumesThePluginAndRepeatsTheLast)
{
    FakeVSTConfig config;
    // With its inputs open, the output comes only from what the plug-in keeps between blocks.
    config.keepsState = true;  // with its inputs open, the plug-in plays its state alone
    ConfigureFake("FakeVST", config);
    PXContraption* c = Make("FakeVST");
    PXContraption* out = Make("SoundOut");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(document->Connect(c, 0, out, 0));
    ASSERT_TRUE(document->Connect(c, 1, out, 1));
    auto resumes = FakeFunction<FakeVSTCountFunction>("FakeVST", "FakeVSTResumes");
    constexpr uint32_t kBlocks = 64;
    const auto Export = [&] {
        // Two interleaved 16-bit channels for each frame.
        std::vector<int16_t> samples(2 * kBlocks * DQBlockSize);
        document->ResetProcessors();
        RenderExportFrames(*document, samples.data(), kBlocks * DQBlockSize);
        return samples;
    };
    const int before = resumes();
    const std::vector<int16_t> first = Export();
    // Each export resumes the plug-in exactly once.
    EXPECT_EQ(resumes(), before + 1);
    EXPECT_EQ(first[0], 0);
    // The last sample comes from block 63: 0.001 × 63 × 32767 ≈ 2064.3, cast to 2064.
    EXPECT_EQ(first.back(), static_cast<int16_t>(0.001f * (kBlocks - 1) * 32767.0f)) << "the state of the render";
    // Later exports must match the first sample for sample.
    for (int round = 0; round < 2; ++round) EXPECT_TRUE(Export() == first) << "export " << round + 2;
}

TEST(VSTPluginScanTest, MenuListsSubfoldersThenPluginsSortedAndSkipsEmptyFolders)
{
    Plugins();
    namespace fs = std::filesystem;
    TempDir root;
    const fs::path r(root.path());
    fs::create_directories(r / "zeta");
    fs::create_directories(r / "empty" / "deeper");
    fs::create_directories(r / "Alpha");
    // notes.txt is skipped as not a library, and TestGen.so because its name is a built-in type.
    for (const char* f : {"b_scan.so", "A_scan.so", "zeta/c_scan.so", "Alpha/d_scan.so", "notes.txt", "TestGen.so"})
        std::fclose(std::fopen((r / f).c_str(), "w"));
    // A link from zeta back to the root; the visited set stops the scan from walking it again and
    // again.
    fs::create_directory_symlink(r, r / "zeta" / "loop");

    VSTPluginMenu menu;
    bool found = false;
    std::set<fs::path> visited;
    ScanPluginFolder(r, menu, found, visited);
    EXPECT_TRUE(found);
    // "empty" and its child hold no plug-ins, so neither appears.
    ASSERT_EQ(menu.submenus.size(), 2u);
    EXPECT_EQ(menu.submenus[0].caption, "Alpha");
    EXPECT_EQ(menu.submenus[1].caption, "zeta");
    ASSERT_EQ(menu.submenus[1].items.size(), 1u);
    EXPECT_EQ(menu.submenus[1].items[0].caption, "c_scan");
    EXPECT_TRUE(menu.submenus[1].submenus.empty()) << "the link back to the top is followed once";
    ASSERT_EQ(menu.items.size(), 2u) << "TestGen is a built-in type name";
    EXPECT_EQ(menu.items[0].caption, "A_scan");
    EXPECT_EQ(menu.items[1].caption, "b_scan");
    auto& factory = PXContraptionFactory::Instance();
    EXPECT_EQ(factory.FindMaker("b_scan"), menu.items[1].maker);
    // Makers found by the scan are registered after the built-in makers, so their indexes are
    // higher.
    EXPECT_GT(menu.items[1].maker->GetIndex(), factory.FindMaker("AuxIn7")->GetIndex());
}

TEST(VSTPluginScanTest, FoldersAreAbsoluteAndOverridable)
{
    const char* saved = std::getenv("TESSIVOX_VST_FOLDERS");
    const std::string keep = saved ? saved : "";
    // The override keeps only absolute entries; "relative" is dropped.
    setenv("TESSIVOX_VST_FOLDERS", "/a:relative:/b", 1);
    EXPECT_EQ(VSTPluginFolders(), (std::vector<std::filesystem::path>{"/a", "/b"}));
    unsetenv("TESSIVOX_VST_FOLDERS");
    // Without the override, VST_PATH entries are used; "here" is relative and dropped.
    setenv("VST_PATH", "here:/opt/vst", 1);
    const auto folders = VSTPluginFolders();
    unsetenv("VST_PATH");
    ASSERT_GE(folders.size(), 6u);
    // The first folder is one named VSTplugins; then come the VST_PATH entries, and /usr/lib/lxvst
    // comes last.
    EXPECT_EQ(folders[0].filename(), "VSTplugins");
    EXPECT_EQ(folders[1], "/opt/vst");
    EXPECT_EQ(folders.back(), "/usr/lib/lxvst");
    for (const auto& f : folders) EXPECT_TRUE(f.is_absolute()) << f;
    // Restores the override only if it was set before; otherwise it stays unset as above.
    if (saved) setenv("TESSIVOX_VST_FOLDERS", keep.c_str(), 1);
}

}  // namespace
