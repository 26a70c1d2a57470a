// Renders every registered contraption type over fixed inputs and a running song clock and
// compares a hash of its outlets with the hash recorded when the table below was made. The block
// loops of the types are tuned for speed; this proves that they still compute every sample bit for
// bit as before. A NaN counts as one value whatever its payload.
//
// Each type runs twice: at its default settings, and with every ranged number property set inside
// its range (moved again part-way, so that smoothers and glides move). Types missing from the table
// are not checked: plug-in types, and a new type until it adds its line (TESSIVOX_PRINT_TYPE_HASHES=1
// prints the lines).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <iterator>
#include <string>
#include <vector>

#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "NoiseGenerator.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXIOContraptionPool.h"

namespace {

// FNV-1a over the bit patterns of the samples.
struct SampleHash {
    // The FNV-1a 64-bit offset basis. A type whose sink hashes nothing keeps this value, which is
    // why SoundOut and the AuxOut entries in the table equal it.
    uint64_t value = 14695981039346656037ull;
    void Add(float x) noexcept
    {
        // Every NaN is hashed as the float quiet-NaN pattern. Sign and payload are dropped, so two
        // NaNs that differ only in their bits give the same hash.
        uint32_t bits = 0x7fc00000u;
        if (!std::isnan(x)) std::memcpy(&bits, &x, sizeof bits);
        // Takes the four bytes low to high by shifting, not by reading memory. The hash therefore
        // does not depend on the machine's byte order.
        for (int k = 0; k < 4; ++k) {
            value ^= (bits >> (8 * k)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
};

// Inlet k plays a sine of its own frequency and level, with a step of DC every few blocks.
struct Source : DQSignalProcessor {
    // Each inlet gets a distinct tone, so swapped inlets change the hash. Inlet 0 advances 0.013
    // radians a sample at level 0.9. Inlet 1 advances 0.0201 at level 0.8.
    Source(DQDynSigContext* c, int k) : DQSignalProcessor(c, 0, 1), step(0.013 + 0.0071 * k), level(0.9 - 0.1 * k) {}
    void Process() noexcept override
    {
        // Phase is a member, so the sine runs on across blocks without a jump. The 0.25 DC step
        // lands on blocks 3, 10, 17 and so on, giving the processors' DC and transient paths
        // something to react to.
        for (uint32_t i = 0; i < DQBlockSize; ++i, phase += step)
            OutletBuffer(0)[i] = static_cast<float>(level * std::sin(phase) + (block % 7 == 3 ? 0.25 : 0.0));
        ++block;
    }
    double step, level, phase = 0.0;
    int block = 0;
};

// Hashes inlet 0's whole block, then inlet 1's, and so on. The order of the outlets and of the
// samples is part of the hash.
struct Sink : DQSignalProcessor {
    Sink(DQDynSigContext* c, int inlets, SampleHash* h) : DQSignalProcessor(c, inlets, 0), hash(h) {}
    void Process() noexcept override
    {
        for (int j = 0; j < InletCount(); ++j)
            for (uint32_t i = 0; i < DQBlockSize; ++i) hash->Add(InletSignal(j)[i]);
    }
    SampleHash* hash;
};

// Every ranged number property of the table at `fraction` of its range.
void SetRangedNumbers(DQPropertyTable* table, double fraction)
{
    // A processor without a property table is left at its settings.
    if (!table) return;
    for (int p = 0; p < table->GetCount(); ++p) {
        const DQPropertyInfo* info = table->GetPropertyInfo(p);
        auto* number = dynamic_cast<DQDoubleProperty*>(table->GetProperty(p));
        // Only double properties that declare a range are moved; integer and unranged properties
        // keep their values.
        if (!info || !number || !info->HasRange()) continue;
        // Maps the fraction linearly onto the range. For example, a range of 20 to 220 at 0.37
        // gives 20 + 0.37 × 200 = 94.
        number->Set(info->GetMinimum() + fraction * (info->GetMaximum() - info->GetMinimum()));
    }
}

// Named settings of one type; at the middle block every number among them is halved.
struct Setting {
    const char* name;
    double value;
};
struct Scenario {
    const char* type;
    std::vector<Setting> settings;
};
// Each scenario pins chosen properties to values the ranged pass would not reach. Each one's hash
// is checked against kScenarioExpected by its position in this array, so adding or reordering
// entries means updating that list too.
const Scenario kScenarios[] = {
    // The voice sounding without mutual modulation, tied steps gliding, a sine oscillator.
    {"Arpeggiator", {{"Volume", 0.8}, {"OscFeedback", 0.0}, {"Ties", 0x0f0f0f0f}, {"Glide", 0.3}, {"Osc1Waveform", 0}}},
    {"Arpeggiator", {{"Volume", 0.6}, {"OscFeedback", 0.9}, {"Osc2Transpose", 7.0}, {"Direction", 2}, {"Range", 3}}},
    {"TestGen", {{"Amplitude", 0.7}, {"Frequency", 1234.5}}},
    {"Crossfader", {{"Fade", 0.3}, {"TrimA", 0.8}, {"MasterGain", 1.5}}},
};

// A double property gets value × scale. An integer property gets the value truncated and ignores
// scale, so at the middle block only the doubles are halved. A name that matches neither kind
// fails the test but does not stop it.
void ApplySettings(DQPropertyTable* table, const std::vector<Setting>& settings, double scale)
{
    for (const Setting& s : settings) {
        DQProperty* property = table ? table->FindProperty(s.name) : nullptr;
        if (auto* number = dynamic_cast<DQDoubleProperty*>(property)) number->Set(s.value * scale);
        else if (auto* whole = dynamic_cast<DQIntProperty*>(property)) whole->Set(static_cast<int32_t>(s.value));
        else ADD_FAILURE() << "no number property " << s.name;
    }
}

// Replaces the seed clocks of noise and limiter, so that seeded randomness is the same on every
// run and the hashes can repeat.
std::time_t FixedSeedClock() { return std::time_t{13579}; }

// Makes a fresh contraption from the maker at makerIndex, feeds it a Source on every inlet, and
// hashes all outlets over 240 blocks. A maker that gives no contraption hashes as 0. A contraption
// without a signal processor hashes as the untouched offset basis.
uint64_t RenderType(int makerIndex, bool ranged, const Scenario* scenario = nullptr)
{
    SampleHash hash;
    PXContraption* contraption = PXContraptionFactory::Instance().CreateByIndex(makerIndex, nullptr);
    if (!contraption) return 0;
    DQSignalProcessor* processor = contraption->GetSignalProcessor();
    if (processor) {
        DQFlushToZeroGuard flushToZero;
        DQDynSigContext graph;
        // At 131 beats a minute and 24 ticks a beat, the clock moves 52.4 ticks a second.
        // Tempo-synced types therefore see a tempo other than the 120 used elsewhere in these
        // tests.
        graph.samplesPerTick = DQSampleRate / (131.0 / 60.0 * 24.0);
        graph.clockPosition = 0.0;
        graph.running = true;
        processor->SetContext(&graph);
        for (int k = 0; k < processor->InletCount(); ++k) graph.Connect(new Source(&graph, k), 0, processor, k);
        auto* sink = new Sink(&graph, processor->OutletCount(), &hash);
        for (int j = 0; j < processor->OutletCount(); ++j) graph.Connect(processor, j, sink, j);
        // Ranged numbers are set first, and a scenario's settings override them. RenderType is
        // called with either ranged or a scenario, never both.
        if (ranged) SetRangedNumbers(processor->GetPropertyTable(), 0.37);
        if (scenario) ApplySettings(processor->GetPropertyTable(), scenario->settings, 1.0);
        for (int block = 0; block < 240; ++block) {
            // The settings change half-way, at block 120, so that smoothers and glides are hashed
            // while moving, not only at rest.
            if (ranged && block == 120) SetRangedNumbers(processor->GetPropertyTable(), 0.71);
            if (scenario && block == 120) ApplySettings(processor->GetPropertyTable(), scenario->settings, 0.5);
            graph.Process();
        }
        // Detaches the processor before graph is destroyed at the end of this scope, so the
        // contraption deleted below holds no pointer to it.
        processor->SetContext(nullptr);
    }
    delete contraption;
    return hash.value;
}

// Hashes of every type's outlets: {defaults, ranged numbers}. (The smoothed values of TestGen,
// Bassline, 10Duzuzadiz, Arpeggiator and Crossfader start at their properties' values, not at 0 or
// at the defaults.)
const std::map<std::string, std::pair<uint64_t, uint64_t>> kExpected = {
    {"TestGen", {14998749926931522725ull, 17193266770924681170ull}},
    {"SoundIn", {14927344167233790757ull, 14927344167233790757ull}},
    {"SoundOut", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut1", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut2", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut3", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut4", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut5", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut6", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxOut7", {14695981039346656037ull, 14695981039346656037ull}},
    {"AuxIn1", {14927344167233790757ull, 14927344167233790757ull}},
    {"AuxIn2", {14927344167233790757ull, 14927344167233790757ull}},
    {"AuxIn3", {14927344167233790757ull, 14927344167233790757ull}},
    {"AuxIn4", {14927344167233790757ull, 14927344167233790757ull}},
    {"AuxIn5", {14927344167233790757ull, 14927344167233790757ull}},
    {"AuxIn6", {14927344167233790757ull, 14927344167233790757ull}},
    {"AuxIn7", {14927344167233790757ull, 14927344167233790757ull}},
    {"Drums", {14789119305648513829ull, 14789119305648513829ull}},
    {"Bassline", {16203004518499917093ull, 13433376103249015189ull}},
    {"10Duzuzadiz", {16648316702571369765ull, 17058865437137526892ull}},
    {"LoopPlayer", {14927344167233790757ull, 14927344167233790757ull}},
    {"Arpeggiator", {11079165193044921253ull, 16833217440164227748ull}},
    {"VaziraDezavu", {14927344167233790757ull, 14927344167233790757ull}},
    {"RissetTones", {12290381097004671487ull, 871845118641572658ull}},
    {"M2Mixer", {15528322105381197349ull, 7168480964927153536ull}},
    {"M3Mixer", {7154600451764681381ull, 1712109190568497583ull}},
    {"M4Mixer", {18383671274840244261ull, 9482623180142650490ull}},
    {"M6Mixer", {13368084526829442213ull, 17288204243399214961ull}},
    {"M8Mixer", {2089777535992666405ull, 6127029805928322804ull}},
    {"M12Mixer", {14789119305648513829ull, 15194774468974119999ull}},
    {"S2Mixer", {4807419332194209701ull, 5924506217293152184ull}},
    {"S3Mixer", {13572215207027074725ull, 1279683220037547801ull}},
    {"S4Mixer", {52871277089786917ull, 807124098217281224ull}},
    {"S6Mixer", {14928267569431541029ull, 13867813590344685986ull}},
    {"S8Mixer", {14928267569431541029ull, 11876706381100190857ull}},
    {"S12Mixer", {15411661958344454437ull, 9035843467962043169ull}},
    {"P2Mixer", {1537441871578499365ull, 9974583359777948888ull}},
    {"P3Mixer", {5826408013603493157ull, 7948248590788014901ull}},
    {"P4Mixer", {10814074909575490853ull, 10100677292847543004ull}},
    {"P6Mixer", {1726249545418407717ull, 15329562421648435197ull}},
    {"P8Mixer", {12013924885245370149ull, 6182130311292995172ull}},
    {"P12Mixer", {14927344167233790757ull, 11557645936407881379ull}},
    {"M2Buss", {4813972041483684031ull, 4813972041483684031ull}},
    {"M3Buss", {8105102837930494796ull, 8105102837930494796ull}},
    {"M4Buss", {7650778445010557864ull, 7650778445010557864ull}},
    {"M6Buss", {9708802849956574106ull, 9708802849956574106ull}},
    {"M8Buss", {2529670055205073414ull, 2529670055205073414ull}},
    {"M12Buss", {75769855832954159ull, 75769855832954159ull}},
    {"S2Buss", {3733234435173543649ull, 3733234435173543649ull}},
    {"S3Buss", {4849469023945923911ull, 4849469023945923911ull}},
    {"S4Buss", {6706437694822360837ull, 6706437694822360837ull}},
    {"S6Buss", {9544014180245801028ull, 9544014180245801028ull}},
    {"S8Buss", {12005320411984445344ull, 12005320411984445344ull}},
    {"S12Buss", {4921942974079602926ull, 4921942974079602926ull}},
    {"Crossfader", {7963072902126192605ull, 3785419840279639290ull}},
    {"4x4Matrix", {8722139923740500773ull, 8722139923740500773ull}},
    {"8x8Matrix", {16300439671047594789ull, 16300439671047594789ull}},
    {"MGain", {987342590535586725ull, 14785399098781441666ull}},
    {"SGain", {13823963983926376741ull, 3682991888217020451ull}},
    {"QGain", {12168779864117169189ull, 11478475389097527839ull}},
    {"OGain", {392155003119008805ull, 8214045398264719492ull}},
    {"Invert", {17509186985550411754ull, 17509186985550411754ull}},
    {"VizodEruzir", {8639561732729458683ull, 9864184885651043934ull}},
    {"Flanger", {5222847500229005710ull, 14095544612703809428ull}},
    {"Phaser", {14052041448001005890ull, 3725042371423378554ull}},
    {"5Zerad", {1769490058892894723ull, 5832969510339875780ull}},
    {"RingAM", {1826045175192133790ull, 1826045175192133790ull}},
    {"SDelay", {11059473757265724035ull, 7690206467252890034ull}},
    {"ZIrez", {14204393678247467598ull, 1907737556509955840ull}},
    {"Shaper", {14789119305648513829ull, 12192090887957079892ull}},
    {"DediDiravo", {783105426839894864ull, 4057862212613473872ull}},
    {"MParaEQ", {13961608765678534191ull, 17470914458922812468ull}},
    {"SParaEQ", {10213083594700991608ull, 377939990786733392ull}},
    {"DUVozevuvuro", {7837331617963601983ull, 12326925116959078762ull}},
    {"RissetFilters", {4447157449502737930ull, 10577222574069543337ull}},
    {"Zezezorev", {6338549248675200539ull, 16452322717407974202ull}},
};

// Hashes of the scenarios, in their order.
const std::vector<uint64_t> kScenarioExpected = {
    11358174070812928402ull,  // Arpeggiator
    11112982204882723140ull,  // Arpeggiator
    16589640997427703105ull,  // TestGen
    2426708842218509842ull,  // Crossfader
};

TEST(TypeOutputHash, EveryTypeRendersAsBefore)
{
    // The seed clocks are static function pointers that other tests share; they are put back at
    // the end.
    const auto savedNoiseClock = NoiseGenerator::SeedClock;
    const auto savedLimiterClock = DQDynSigContext::SeedClock;
    NoiseGenerator::SeedClock = FixedSeedClock;
    DQDynSigContext::SeedClock = FixedSeedClock;
    // Rebuilds the factory from the built-in type list, so maker indices and type names come only
    // from PXRegisterContraptionTypes.
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXContraptionFactory& factory = PXContraptionFactory::Instance();
    // Set the variable to any value to print every type's line, including types not yet in the
    // table, in the form kExpected uses.
    const bool print = std::getenv("TESSIVOX_PRINT_TYPE_HASHES") != nullptr;
    int checked = 0;
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const std::string name = factory.GetMaker(i)->GetTypeName();
        const auto expected = kExpected.find(name);
        // Without print, a type missing from the table is not rendered at all, which saves two
        // renders per plug-in.
        if (expected == kExpected.end() && !print) continue;  // plug-ins are not rendered
        // Defaults and ranged numbers are rendered from separate fresh contraptions, so the first
        // run leaves no state in the second.
        const uint64_t defaults = RenderType(i, false), ranged = RenderType(i, true);
        // The format matches a kExpected line exactly, so printed output can be pasted into the
        // table.
        if (print) std::printf("    {\"%s\", {%lluull, %lluull}},\n", name.c_str(), static_cast<unsigned long long>(defaults), static_cast<unsigned long long>(ranged));
        if (expected == kExpected.end()) continue;
        EXPECT_EQ(defaults, expected->second.first) << name << " at its default settings";
        EXPECT_EQ(ranged, expected->second.second) << name << " with its numbers set inside their ranges";
        ++checked;
    }
    // Each registered type found in the table adds one, so a table entry whose type is gone leaves
    // checked below the table's size.
    EXPECT_EQ(checked, static_cast<int>(kExpected.size())) << "a type of the table is no longer registered";
    size_t n = 0;
    for (const Scenario& scenario : kScenarios) {
        const PXContraptionMaker* maker = factory.FindMaker(scenario.type);
        ASSERT_NE(maker, nullptr) << scenario.type;
        const uint64_t h = RenderType(maker->GetIndex(), false, &scenario);
        if (print) std::printf("    %lluull,  // %s\n", static_cast<unsigned long long>(h), scenario.type);
        // A scenario beyond the end of kScenarioExpected is rendered and printed but not checked,
        // so its hash can be recorded before it is listed.
        if (n < kScenarioExpected.size()) {
            EXPECT_EQ(h, kScenarioExpected[n]) << "scenario " << n << " of " << scenario.type;
        }
        ++n;
    }
    // Deletes the singletons this test rebuilt, so the next test starts with a fresh pool and
    // factory.
    PXIOContraptionPool::DeleteInstance();
    PXContraptionFactory::DeleteInstance();
    NoiseGenerator::SeedClock = savedNoiseClock;
    DQDynSigContext::SeedClock = savedLimiterClock;
}

}  // namespace
