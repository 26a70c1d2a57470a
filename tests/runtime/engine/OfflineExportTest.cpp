#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "DQStaticPropertyTable.h"
#include "DocumentTestSupport.h"
#include "ExportedFile.h"
#include "PXExportLengths.h"
#include "PXIOContraptionPool.h"
#include "PXIOContraptions.h"
#include "PXOfflineExport.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "PXSoundIn.h"
#include "PXTestSignalGenerator.h"
#include "PXWaveOutFile.h"
#include "RuntimeTypeList.h"
#include "SignalMeasures.h"
#include "SongStartSupport.h"
#include "WaveFileStats.h"
#include "WaveTestFiles.h"

namespace {

constexpr double kPeriod120 = 918.75;  // samples per tick at 120 beats per minute

// Records the song position at the start of every block it processes; its outlet is silent.
struct ClockProbe : DQSignalProcessor {
    ClockProbe() : DQSignalProcessor(nullptr, 0, 1) { seen.reserve(1 << 14); }
    void Reset() noexcept override
    {
        ++resets;
        seen.clear();
    }
    void Process() noexcept override
    {
        if (seen.size() < seen.capacity()) seen.push_back(Context()->clockPosition.load());
        OutletBuffer(0).Fill(0.0f);
    }
    std::vector<double> seen;  // ticks
    int resets = 0;
};

PXFormlessContraptionMakerTemplate<ClockProbe> clockProbeMaker("ClockProbe", "Signal Generators", 0);

// Its outlet glides toward Level (a one-pole per sample, as output levels glide) and starts from
// the level Level holds when it is reset.
struct GlidingLevel : DQSignalProcessor {
    GlidingLevel() : DQSignalProcessor(nullptr, 0, 1) {}
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, Level, "Level", &DQGainUnitsInstance, 0.0, 1.0, true);
        });
    }
    void Reset() noexcept override { current = Level.Get(); }
    void Process() noexcept override
    {
        DQSignal& out = OutletBuffer(0);
        for (uint32_t n = 0; n < DQBlockSize; ++n) {
            current += (Level.Get() - current) * 0.001;
            out[n] = static_cast<float>(current);
        }
    }
    DQDoubleProperty Level{1.0};
    DQStaticPropertyTable table;
    double current = 0.0;
};

PXFormlessContraptionMakerTemplate<GlidingLevel> glidingLevelMaker("GlidingLevel", "Signal Generators", 0);

void RegisterExportTypes(PXContraptionFactory& f)
{
    RegisterRuntimeTestTypes(f);
    f.RegisterMaker(&clockProbeMaker);
    f.RegisterMaker(&glidingLevelMaker);
}

// The progress window and message boxes, recorded; cancels once `cancelAfter` chunks were done.
struct FakeProgress : PXExportProgress {
    void Start(const std::string& caption) override { captions.push_back(caption); }
    void SetLabels(const std::string& first, const std::string& second) override { labels.push_back({first, second}); }
    void SetProgress(double fraction) override
    {
        values.push_back(fraction);
        if (fraction < 1.0 && ++chunks >= cancelAfter) cancelled = true;
    }
    void ProcessMessages() override { ++pumps; }
    bool IsCancelled() override { return cancelled; }
    void Finish() override { ++finishes; }
    void ShowMessage(const std::string& text, const std::string& caption, Icon icon) override
    {
        messages.push_back({text, caption});
        icons.push_back(icon);
    }

    int cancelAfter = std::numeric_limits<int>::max();
    int chunks = 0;
    bool cancelled = false;
    std::vector<std::string> captions;
    std::vector<std::pair<std::string, std::string>> labels;
    std::vector<double> values;
    int pumps = 0;
    int finishes = 0;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<PXExportProgress::Icon> icons;
};

class OfflineExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PXContraptionFactory::SetTypeList(RegisterExportTypes);
        PXDocument::CreateInstance(&dialogs, &appData);
        doc = PXDocument::Instance();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { delete doc; }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    // TestGen (sine at `amplitude`) into both SoundOut inlets, and the clock probe beside it.
    void MakeTonePatch(double amplitude)
    {
        PXContraption* gen = tone = doc->NewContraption("TestGen", nullptr);
        PXContraption* out = doc->NewContraption("SoundOut", nullptr);
        PXContraption* probeContraption = doc->NewContraption("ClockProbe", nullptr);
        ASSERT_TRUE(gen && out && probeContraption);
        static_cast<PXTestGen*>(gen->GetSignalProcessor())->Amplitude.Set(amplitude);
        ASSERT_TRUE(doc->Connect(gen, 0, out, 0));
        ASSERT_TRUE(doc->Connect(gen, 0, out, 1));
        ASSERT_TRUE(doc->Connect(probeContraption, 0, out, 0));
        probe = static_cast<ClockProbe*>(probeContraption->GetSignalProcessor());
    }

    PXExportResult Export(PXExportKind kind, double preRoll, double record, bool bars, const std::string& file)
    {
        PXOfflineExport exporter(*doc, progress);
        if (space) exporter.SetSpaceQuery([this](const std::filesystem::path&) { return space; });
        return exporter.Run({kind, {preRoll, record, bars}, file});
    }

    FakeDocumentDialogs dialogs;
    PXStoredDocAppData appData;
    PXDocument* doc = nullptr;
    TempDir dir;
    const std::filesystem::path folder{dir.path()};
    PXContraption* tone = nullptr;  // the tone patch's TestGen
    ClockProbe* probe = nullptr;
    FakeProgress progress;
    std::optional<uint64_t> space;  // free bytes the export is told of; unset: the real drive's
};

TEST(ExportLengths, UnitSwitchFramesAndChunksFollowTheirTruncations)
{
    // The dialog's kind switch, there and back.
    PXExportEdits edits{4.0, 4.0, true};
    PXConvertExportEdits(edits, false, kPeriod120);
    EXPECT_FALSE(edits.unitsAreBars);
    EXPECT_DOUBLE_EQ(edits.preRoll, 8.0);
    EXPECT_DOUBLE_EQ(edits.record, 8.001);
    PXConvertExportEdits(edits, false, kPeriod120);
    EXPECT_DOUBLE_EQ(edits.record, 8.001) << "already in seconds: unchanged";
    PXConvertExportEdits(edits, true, kPeriod120);
    EXPECT_TRUE(edits.unitsAreBars);
    EXPECT_DOUBLE_EQ(edits.preRoll, 4.0);
    EXPECT_DOUBLE_EQ(edits.record, 4.0);

    struct Conversion {
        double value, period, toBars, toPreRollSeconds, toRecordSeconds;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Conversion conversions[] = {
        {1.0, kPeriod120, 0.5, 2.0, 2.001},
        {0.5, kPeriod120, 0.25, 1.0, 1.001},
        {3.0, 1102.5, 1.25, 7.2, 7.201},  // 100 beats per minute
        {0.0, kPeriod120, 0.0, 0.0, 0.001},
        {-2.0, kPeriod120, 0.0, 0.0, 0.0},
        {nan, kPeriod120, 0.0, 0.0, 0.0},
        {inf, kPeriod120, 0.0, 0.0, 0.0},
        {1.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : conversions) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.period);
        EXPECT_DOUBLE_EQ(PXExportSecondsToBars(c.value, c.period), c.toBars);
        EXPECT_DOUBLE_EQ(PXExportBarsToPreRollSeconds(c.value, c.period), c.toPreRollSeconds);
        EXPECT_DOUBLE_EQ(PXExportBarsToRecordSeconds(c.value, c.period), c.toRecordSeconds);
    }

    struct Frames {
        double value;
        bool bars;
        uint64_t frames;
    };
    const Frames frames[] = {
        {4.0, true, 352800},   {1.0, true, 88200},   {8.001, false, 352844}, {0.1, false, 4410},
        {-1.0, true, 0},       {nan, false, 0},      {inf, false, 0},        {1e300, false, kPXExportMaxFrames},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.value);
        EXPECT_EQ(PXExportLengthToFrames(f.value, f.bars, kPeriod120), f.frames);
    }

    struct PreRoll {
        uint64_t frames, rounded;
    };
    for (const PreRoll p : {PreRoll{0, 0}, PreRoll{1, 131072}, PreRoll{88200, 131072}, PreRoll{131071, 131072},
                            PreRoll{131072, 262144}, PreRoll{300000, 393216}}) {
        EXPECT_EQ(PXExportRoundPreRoll(p.frames), p.rounded) << p.frames;
    }
    EXPECT_DOUBLE_EQ(PXExportPreRollStartTick(131072, kPeriod120), 7680.0 - 131072 / kPeriod120);
    EXPECT_EQ(PXExportPreRollStartTick(0, kPeriod120), 0.0);
    EXPECT_EQ(PXExportRecordStartTick(131072, kPeriod120), 7680.0);
    EXPECT_EQ(PXExportRecordStartTick(0, kPeriod120), 0.0);
    EXPECT_EQ(PXExportProgressSteps(0, 352800), 3u);
    EXPECT_EQ(PXExportProgressSteps(88200, 352800), 4u);
    EXPECT_EQ(PXExportProgressSteps(0, 0), 1u);
    EXPECT_EQ(PXExportBytesNeeded(352800), 44u + 4u * 352800u + 2048u);
}

TEST_F(OfflineExportTest, TestGenExportsA440HzSineAtItsLevel)
{
    MakeTonePatch(0.5);
    const std::string file = PathOf("tone.wav");
    ASSERT_EQ(Export(PXExportKind::TimedSegment, 0.0, 1.5, false, file), PXExportResult::Completed);
    const Exported e = ReadExport(file);
    ASSERT_TRUE(e.valid);
    ASSERT_EQ(e.frames, 66150u);

    // After the amplitude's 20 Hz smoothing has settled: level, frequency, both channels alike.
    const uint32_t from = 11025, to = e.frames;
    double sum = 0.0;
    int crossings = 0, peak = 0;
    for (uint32_t n = from; n < to; ++n) {
        const int16_t l = e.samples[2 * n], r = e.samples[2 * n + 1];
        ASSERT_EQ(l, r) << n;
        sum += static_cast<double>(l) * l;
        peak = std::max(peak, std::abs(static_cast<int>(l)));
        if (n > from && (e.samples[2 * n - 2] < 0) != (l < 0)) ++crossings;
    }
    const double seconds = (to - from) / 44100.0;
    EXPECT_NEAR(std::sqrt(sum / (to - from)), 0.5 / std::sqrt(2.0) * 32767.0, 0.002 * 11585.0);
    EXPECT_NEAR(peak, 16383, 2);
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 1.0);

    // The export started the stopped clock at 0 and put it back there, stopped.
    ASSERT_FALSE(probe->seen.empty());
    EXPECT_EQ(probe->seen.front(), 0.0);
    EXPECT_GT(probe->seen.back(), 0.0);
    EXPECT_FALSE(doc->IsClockRunning());
    EXPECT_EQ(doc->GetClockPosition(), 0.0);
    EXPECT_EQ(progress.captions, std::vector<std::string>{"Exporting Wave File..."});
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_TRUE(progress.messages.empty());
}

TEST_F(OfflineExportTest, PatternRendersWholeChunksFromTheRightTick)
{
    struct Case {
        double preRollBars;
        size_t preRollBlocks;          // blocks rendered before recording
        std::vector<double> progress;  // after each chunk
    };
    const Case cases[] = {
        {0.0, 0, {1.0 / 3, 2.0 / 3, 1.0}},
        {1.0, 512, {0.25, 0.5, 0.75, 1.0}},  // 88200 frames grow to one chunk
    };
    MakeTonePatch(0.25);
    doc->SetTempo(120.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preRollBars);
        progress = FakeProgress{};
        const std::string file = PathOf("pattern.wav");
        ASSERT_EQ(Export(PXExportKind::Pattern, c.preRollBars, 4.0, true, file), PXExportResult::Completed);
        EXPECT_EQ(ReadExport(file).frames, 352800u);
        // Recording renders two whole chunks and one more, of which 90656 frames are kept.
        ASSERT_EQ(probe->seen.size(), c.preRollBlocks + 3 * 512);
        EXPECT_NEAR(probe->seen[c.preRollBlocks], c.preRollBars > 0 ? 7680.0 : 0.0, 1e-6);
        if (c.preRollBars > 0) {
            EXPECT_DOUBLE_EQ(probe->seen.front(), 7680.0 - 131072 / kPeriod120);
        }
        ASSERT_EQ(progress.values.size(), c.progress.size());
        for (size_t i = 0; i < c.progress.size(); ++i) EXPECT_NEAR(progress.values[i], c.progress[i], 1e-12) << i;
        EXPECT_GE(progress.pumps, static_cast<int>(c.progress.size()) + 1);
        ASSERT_EQ(progress.labels.size(), 2u);
        EXPECT_EQ(progress.labels[0], (std::pair<std::string, std::string>{"Pre-rolling...", ""}));
        EXPECT_EQ(progress.labels[1], (std::pair<std::string, std::string>{"Exporting to:", file}));
    }
}

// A song whose TestGen sweeps from 220 to 880 Hz and fades from 0.8 to 0.1 over its first two bars
// (automation points at ticks 0 and 192, then steady), exported as three bars without and with a
// pre-roll: both files hold the sweep and the fade from their first frame, and the pre-roll led into
// them at the values before the first points. The clock keeps the pre-roll's phase for sequencers.
TEST_F(OfflineExportTest, ExportWithPreRollPlaysTheSongsAutomationFromItsStart)
{
    MakeTonePatch(0.5);
    doc->SetTempo(120.0);
    const auto automate = [&](int property, double from, double to) {
        auto* controller = static_cast<PXDoublePropertyController*>(tone->GetControllerTable().Controller(property));
        ASSERT_NE(controller, nullptr);
        controller->points = {{0.0, from}, {192.0, to}};
        controller->mode = PXPropertyController::kModePlaying;
    };
    automate(0, 0.8, 0.1);      // Amplitude
    automate(1, 220.0, 880.0);  // Frequency

    struct Measure {
        double frequency, level;  // Hz, peak amplitude
    };
    // Frequency and level around a song tick of the export's left channel.
    const auto measure = [](const Exported& e, double tick) {
        const auto centre = static_cast<size_t>(tick * kPeriod120);
        const size_t half = tick < 1.0 ? 0 : 1024;
        std::vector<double> x;
        for (size_t n = centre - half; n < centre + 2048 - half; ++n) x.push_back(e.samples[2 * n] / 32767.0);
        return Measure{Frequency(x), Rms(x) * std::sqrt(2.0)};
    };
    const double ticks[] = {12.0, 48.0, 96.0, 144.0, 180.0, 240.0, 280.0};
    std::vector<Measure> plain;
    for (const double preRollBars : {0.0, 1.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "pre-roll " << preRollBars << " bars");
        const std::string file = PathOf("song.wav");
        ASSERT_EQ(Export(PXExportKind::Pattern, preRollBars, 3.0, true, file), PXExportResult::Completed);
        const Exported e = ReadExport(file);
        ASSERT_EQ(e.frames, static_cast<uint32_t>(3 * 96 * kPeriod120));
        for (size_t i = 0; i < std::size(ticks); ++i) {
            const double t = std::min(ticks[i], 192.0) / 192.0;
            const Measure m = measure(e, ticks[i]);
            EXPECT_NEAR(m.frequency, 220.0 + 660.0 * t, (220.0 + 660.0 * t) * 0.02) << "at tick " << ticks[i];
            EXPECT_NEAR(m.level, 0.8 - 0.7 * t, 0.02) << "at tick " << ticks[i];
            if (preRollBars == 0.0) {
                plain.push_back(m);
            } else {
                EXPECT_NEAR(m.frequency, plain[i].frequency, plain[i].frequency * 0.005) << "at tick " << ticks[i];
                EXPECT_NEAR(m.level, plain[i].level, 0.005) << "at tick " << ticks[i];
            }
        }
        if (preRollBars > 0.0) {
            // The first frames: the pre-roll played the values before the first points.
            const Measure first = measure(e, 0.0);
            EXPECT_NEAR(first.frequency, 220.0, 220.0 * 0.02);
            EXPECT_NEAR(first.level, 0.8, 0.02);
            EXPECT_NEAR(probe->seen[probe->seen.size() - 3 * 512], 7680.0, 1e-6) << "the clock's phase";
        }
        EXPECT_EQ(doc->GetAutomationOffset(), 0.0) << "the song plays on as before";
    }
}

// A song that starts, by automation points at tick 0, otherwise than it is stored: its TestGen
// (left) on preset 3 (880 Hz; 440 Hz stored) at a level of 0.25 (0.5 stored), then on preset 5
// (660 Hz) from the second bar; a gliding level (right) at 0.25 (1.0 stored). Opened from its file
// as a user opens it, the song plays the points from its first sample in every export: the first
// after opening and the later ones, with a pre-roll and without. The gliding level starts where its
// reset puts it, so it starts at the point's value only when the points were applied before.
TEST_F(OfflineExportTest, PointsAtTheSongsStartPlayFromTheFirstSampleOfEveryExport)
{
    doc->SetTempo(120.0);
    PXContraption* gen = doc->NewContraption("TestGen", nullptr);
    PXContraption* glide = doc->NewContraption("GlidingLevel", nullptr);
    PXContraption* out = doc->NewContraption("SoundOut", nullptr);
    ASSERT_TRUE(gen && glide && out);
    ASSERT_TRUE(doc->Connect(gen, 0, out, 0));
    ASSERT_TRUE(doc->Connect(glide, 0, out, 1));
    ASSERT_TRUE(AutomateToneFromTickZero(*gen));
    ASSERT_TRUE(PointAtTickZero(*glide, 0, 0.25));
    ASSERT_TRUE(ReopenFromFile(*doc, PathOf("song.pxh")));

    const auto channel = [](const Exported& e, int ch, size_t from, size_t count) {
        std::vector<double> x;
        for (size_t n = from; n < from + count; ++n) x.push_back(e.samples[2 * n + static_cast<size_t>(ch)] / 32767.0);
        return x;
    };
    const auto bar = static_cast<size_t>(96 * kPeriod120);
    int exportNumber = 0;
    for (const double preRollBars : {0.0, 0.0, 1.0, 0.3, 0.0}) {
        SCOPED_TRACE(testing::Message() << "export " << ++exportNumber << ", pre-roll " << preRollBars << " bars");
        const std::string file = PathOf("song.wav");
        ASSERT_EQ(Export(PXExportKind::Pattern, preRollBars, 2.0, true, file), PXExportResult::Completed);
        const Exported e = ReadExport(file);
        ASSERT_EQ(e.frames, 2 * bar);
        EXPECT_NEAR(Frequency(channel(e, 0, 0, DQBlockSize)), 880.0, 880.0 * 0.02) << "the first block";
        EXPECT_NEAR(Frequency(channel(e, 0, 0, bar)), 880.0, 880.0 * 0.002) << "the first bar";
        EXPECT_NEAR(Frequency(channel(e, 0, bar, bar)), 660.0, 660.0 * 0.002) << "the second bar";
        // Past the TestGen's 20 Hz smoothing.
        EXPECT_NEAR(Rms(channel(e, 0, bar / 4, bar / 2)) * std::sqrt(2.0), 0.25, 0.005) << "the first bar's level";
        const std::vector<double> right = channel(e, 1, 0, bar);
        EXPECT_NEAR(right.front(), 0.25, 1e-4) << "the gliding level's first sample";
        EXPECT_NEAR(Peak(right), 0.25, 1e-4) << "the gliding level in the first bar";
    }
}

// A document just opened exports the same file twice, and the first begins at the tone's level:
// nothing fades in from the state its processors were made in, and the second export does not go
// on where the first ended.
TEST_F(OfflineExportTest, AFreshDocumentsFirstExportEqualsItsSecond)
{
    MakeTonePatch(0.5);
    std::ostringstream text;
    ASSERT_TRUE(doc->WriteTo(text));
    delete doc;
    PXDocument::CreateInstance(&dialogs, &appData);
    doc = PXDocument::Instance();
    std::istringstream in(text.str());
    bool changed = false;
    ASSERT_TRUE(doc->ReadFrom(in, changed));

    std::vector<int16_t> exports[2];
    for (int k = 0; k < 2; ++k) {
        const std::string file = PathOf("fresh" + std::to_string(k) + ".wav");
        ASSERT_EQ(Export(PXExportKind::TimedSegment, 0.0, 0.5, false, file), PXExportResult::Completed);
        const Exported e = ReadExport(file);
        ASSERT_TRUE(e.valid);
        exports[k] = e.samples;
    }
    ASSERT_EQ(exports[0].size(), 2u * 22050u);
    EXPECT_EQ(exports[0], exports[1]) << "the second export is the first";
    // The first peak of the 440 Hz sine, a quarter period in (25 samples), is already at the level.
    int firstPeak = 0;
    for (size_t n = 0; n < 50; ++n) firstPeak = std::max(firstPeak, std::abs(static_cast<int>(exports[0][2 * n])));
    EXPECT_NEAR(firstPeak, 16383, 40) << "no fade-in";
    EXPECT_NEAR(exports[0][0], std::sin(2.0 * 3.14159265 * 440.0 / 44100.0) * 0.5 * 32767.0, 1.0)
        << "the sine's first sample, one step from phase 0";
}

TEST_F(OfflineExportTest, ClockComesBackAsItWas)
{
    struct Case {
        bool running;
        double position, expected;
    };
    MakeTonePatch(0.1);
    for (const Case c : {Case{false, 123.7, 0.0}, Case{true, 200.9, 200.0}, Case{true, 5000.0, 5000.0}}) {
        SCOPED_TRACE(c.position);
        if (c.running) doc->StartClock(); else doc->StopClock();
        doc->SetClockPosition(c.position);
        ASSERT_EQ(Export(PXExportKind::Pattern, 1.0, 0.5, true, PathOf("clock.wav")), PXExportResult::Completed);
        EXPECT_EQ(doc->IsClockRunning(), c.running);
        EXPECT_EQ(doc->GetClockPosition(), c.expected);
        EXPECT_TRUE(probe->seen.size() > 512 && probe->seen[1] > probe->seen[0]) << "the clock ran while exporting";
    }
}

TEST_F(OfflineExportTest, CancelStopsAfterTheChunkAndLeavesNoExport)
{
    struct Case {
        const char* name;
        int cancelAfter;      // chunks
        bool existingKept;    // a file already at the target survives
        size_t blocks;        // rendered in all
    };
    const Case cases[] = {
        {"during the pre-roll", 1, true, 512},
        {"during the recording", 3, false, 3 * 512},
    };
    MakeTonePatch(0.5);
    doc->StartClock();
    doc->SetClockPosition(48.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = PathOf("cancel.wav");
        std::ofstream(file) << "earlier";
        progress = FakeProgress{};
        progress.cancelAfter = c.cancelAfter;
        // Two chunks of pre-roll, then ten of recording.
        ASSERT_EQ(Export(PXExportKind::TimedSegment, 3.0, 30.0, false, file), PXExportResult::Cancelled);
        EXPECT_EQ(probe->seen.size(), c.blocks);
        EXPECT_EQ(std::filesystem::exists(file), c.existingKept);
        if (c.existingKept) {
            EXPECT_EQ(std::filesystem::file_size(file), 7u) << "the earlier file is untouched";
        }
        EXPECT_EQ(progress.labels.back(), (std::pair<std::string, std::string>{"Cancelling...", ""}));
        EXPECT_EQ(progress.values.back(), 1.0);
        EXPECT_EQ(progress.finishes, 1);
        EXPECT_TRUE(progress.messages.empty());
        EXPECT_TRUE(doc->IsClockRunning());
        EXPECT_EQ(doc->GetClockPosition(), 48.0);
    }
}

TEST_F(OfflineExportTest, TargetsThatCannotTakeTheExportAreReported)
{
    MakeTonePatch(0.5);
    const uint64_t needed = PXExportBytesNeeded(44100);  // one second
    struct Case {
        const char* name;
        std::string file;
        std::optional<uint64_t> space;
        PXExportResult result;
        const char* message;
    };
    const std::string noSpace = PXOfflineExport::kNoSpaceMessage;
    const Case cases[] = {
        {"exactly enough space", PathOf("a.wav"), needed, PXExportResult::Completed, nullptr},
        {"free space unknown", PathOf("b.wav"), std::nullopt, PXExportResult::Completed, nullptr},
        {"one byte short", PathOf("c.wav"), needed - 1, PXExportResult::NotEnoughSpace,
         "There is not enough space on the specified drive to export\rthe file. Reduce the export duration or "
         "select another drive."},
        {"no such folder", PathOf("missing/d.wav"), needed, PXExportResult::CouldNotCreate,
         "An error occurred while saving the file.\n"},
        {"a folder", folder.string(), needed, PXExportResult::CouldNotCreate,
         "An error occurred while saving the file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        progress = FakeProgress{};
        PXOfflineExport exporter(*doc, progress);
        exporter.SetSpaceQuery([&c](const std::filesystem::path&) { return c.space; });
        ASSERT_EQ(exporter.Run({PXExportKind::TimedSegment, {0.0, 1.0, false}, c.file}), c.result);
        if (!c.message) {
            EXPECT_TRUE(progress.messages.empty());
            EXPECT_EQ(ReadExport(c.file).frames, 44100u);
            continue;
        }
        ASSERT_EQ(progress.messages.size(), 1u);
        EXPECT_EQ(progress.messages[0].first, c.message);
        const bool spaceRefusal = c.result == PXExportResult::NotEnoughSpace;
        EXPECT_EQ(progress.messages[0].second, spaceRefusal ? "Not enough disk space" : "Tessivox");
        EXPECT_EQ(progress.icons[0], spaceRefusal ? PXExportProgress::Icon::Error : PXExportProgress::Icon::None);
        // Refused for space: nothing started, nothing rendered, the dialog stays.
        EXPECT_EQ(progress.captions.size(), spaceRefusal ? 0u : 1u);
        if (spaceRefusal) {
            EXPECT_FALSE(std::filesystem::exists(c.file));
        }
        EXPECT_FALSE(doc->IsClockRunning());
        EXPECT_EQ(doc->GetClockPosition(), 0.0);
    }

    // A file being replaced counts its own bytes as free.
    const std::string replaced = PathOf("a.wav");
    progress = FakeProgress{};
    space = needed - std::filesystem::file_size(replaced);
    EXPECT_EQ(Export(PXExportKind::TimedSegment, 0.0, 1.0, false, replaced), PXExportResult::Completed);

    // A recording longer than a WAVE file can hold fits on no drive.
    progress = FakeProgress{};
    space = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(Export(PXExportKind::TimedSegment, 0.0, 30000.0, false, PathOf("long.wav")),
              PXExportResult::NotEnoughSpace);

    // Lengths that are not finite non-negative numbers do nothing at all.
    progress = FakeProgress{};
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(Export(PXExportKind::Pattern, bad, 1.0, true, PathOf("x.wav")), PXExportResult::InvalidLength);
        EXPECT_EQ(Export(PXExportKind::Pattern, 0.0, bad, true, PathOf("x.wav")), PXExportResult::InvalidLength);
    }
    EXPECT_TRUE(progress.captions.empty() && progress.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.wav")));
}

TEST_F(OfflineExportTest, AWriteCutShortIsReportedAndTheFileRemoved)
{
    MakeTonePatch(0.5);
    const std::string file = PathOf("short.wav");
    // The file system refuses to let the file grow beyond 200000 bytes.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 200000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const PXExportResult result = Export(PXExportKind::TimedSegment, 0.0, 5.0, false, file);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, PXExportResult::WriteFailed);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(progress.messages.size(), 1u);
    EXPECT_EQ(progress.messages[0], (std::pair<std::string, std::string>{"An error occurred while saving the file.\n",
                                                                          "Tessivox"}));
    EXPECT_EQ(probe->seen.size(), 512u) << "rendering stops at the failed chunk";
    EXPECT_EQ(progress.finishes, 1);
}

TEST_F(OfflineExportTest, SoundInFilePlaysFromItsStartAndIsPutBack)
{
    // A stereo file whose left channel counts frames and whose right channel is its negative.
    const uint32_t fileFrames = 66150;  // 1.5 s
    const std::string input = PathOf("in.wav");
    wavetest::WriteBytes(input, wavetest::Generated16(2, 44100, fileFrames, [](uint32_t n, uint16_t c) {
                             const int v = static_cast<int>(n % 20000) + 100;
                             return static_cast<int16_t>(c == 0 ? v : -v);
                         }));
    PXContraption* in = doc->NewContraption("SoundIn", nullptr);
    PXContraption* out = doc->NewContraption("SoundOut", nullptr);
    ASSERT_TRUE(in && out);
    ASSERT_TRUE(doc->Connect(in, 0, out, 0));
    ASSERT_TRUE(doc->Connect(in, 1, out, 1));
    PXSoundIn& soundIn = *static_cast<PXSoundIn*>(in->GetSignalProcessor());
    EXPECT_EQ(PXOfflineExport::SoundInFileSeconds(), std::nullopt) << "the SoundIn takes the device input";
    soundIn.useADC.Set(false);
    soundIn.inputFile.Set(input.c_str());
    {
        std::lock_guard guard(doc->GetContext()->GetLock());
        soundIn.PropertiesChanged();
    }
    ASSERT_TRUE(PXOfflineExport::SoundInFileSeconds().has_value());
    EXPECT_DOUBLE_EQ(*PXOfflineExport::SoundInFileSeconds(), 1.5);
    EXPECT_EQ(PXOfflineExport::SoundInDurationText(1.5), "SoundIn file duration is 1.50 seconds");

    struct Case {
        double location;  // ms, before the export
        bool active;
    };
    for (const Case c : {Case{500.0, true}, Case{1200.0, false}}) {
        SCOPED_TRACE(c.location);
        soundIn.location.Set(c.location);
        soundIn.active.Set(c.active);
        progress = FakeProgress{};
        const std::string file = PathOf("processed.wav");
        // The pre-roll hears nothing of the file; the recording hears it from its first frame.
        ASSERT_EQ(Export(PXExportKind::SoundInFile, 1.0, 1.0, false, file), PXExportResult::Completed);
        const Exported e = ReadExport(file);
        ASSERT_EQ(e.frames, 44100u);
        for (uint32_t n : {0u, 1u, 255u, 256u, 30000u, 44099u}) {
            const int v = static_cast<int>(n % 20000) + 100;
            EXPECT_NEAR(e.samples[2 * n], v, 1) << n;
            EXPECT_NEAR(e.samples[2 * n + 1], -v, 1) << n;
        }
        EXPECT_EQ(soundIn.location.Get(), c.location);
        EXPECT_EQ(soundIn.active.Get(), c.active);
    }
}

}  // namespace
