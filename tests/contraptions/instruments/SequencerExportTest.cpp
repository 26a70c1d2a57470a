// Songs of the clock-stepped instruments exported with and without a pre-roll: the recording
// starts on the tick it names, its first sample the song's first, so a pre-roll changes nothing of
// what is recorded, and every step sounds from the sample on which its tick falls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ContraptionContract.h"
#include "ExportedFile.h"
#include "PXBassline.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXDrums.h"
#include "PXOfflineExport.h"
#include "PXSilentExportProgress.h"
#include "WaveTestFiles.h"

namespace {

constexpr int64_t kTicksPerStep = 6;
constexpr int kSteps = 32;  // the two exported bars

// A tempo as its tick length in samples, exactly num / den.
struct Tempo {
    int64_t num, den;

    double BeatsPerMinute() const { return 110250.0 * static_cast<double>(den) / static_cast<double>(num); }
    // The first sample of step s's sound: a tick sounds from the sample it falls on, or from the
    // sample before when it falls between two.
    int64_t StepSample(int64_t step) const { return step * kTicksPerStep * num / den; }
    // Whether a bar is a whole number of blocks, so that every bar's notes start at the same place
    // in their blocks.
    bool BarIsWholeBlocks() const { return 96 * num % (den * DQBlockSize) == 0; }
};

// 120, 140 and 97 beats per minute, and 153.125, at which a tick is 720 samples and a bar 270 blocks.
const Tempo kTempos[] = {{3675, 4}, {1575, 2}, {110250, 97}, {720, 1}};

struct PreRoll {
    const Tempo* tempo;
    double bars;  // as the export dialog's edit holds it
};

// Pre-rolls of whole and part bars. The rounded pre-roll starts the clock at a tick that is not
// whole in every one of them (7680 less a whole number of chunks in ticks).
const PreRoll kPreRolls[] = {{&kTempos[0], 1.0}, {&kTempos[0], 0.3}, {&kTempos[0], 2.5}, {&kTempos[0], 6.0},
                             {&kTempos[1], 1.0}, {&kTempos[1], 4.25}, {&kTempos[2], 1.0}, {&kTempos[2], 3.0},
                             {&kTempos[3], 1.0}, {&kTempos[3], 2.0}};

// The first non-zero sample at or after `from` that follows at least `silence` zeros (or the
// recording's start); -1 when none.
long OnsetAfter(const std::vector<int16_t>& x, size_t from, size_t silence)
{
    size_t zeros = from == 0 ? silence : 0;
    for (size_t i = from; i < x.size(); ++i) {
        if (x[i] == 0) {
            ++zeros;
        } else {
            if (zeros >= silence) return static_cast<long>(i);
            zeros = 0;
        }
    }
    return -1;
}

// Every onset after `silence` zeros, in order.
std::vector<long> Onsets(const std::vector<int16_t>& x, size_t silence)
{
    std::vector<long> onsets;
    for (long at = OnsetAfter(x, 0, silence); at >= 0; at = OnsetAfter(x, static_cast<size_t>(at) + 1, silence))
        onsets.push_back(at);
    return onsets;
}

class SequencerExport : public testing::Test {
protected:
    void SetUp() override { doc.StopClock(); }

    // A contraption of `type` into both inlets of the SoundOut.
    PXContraption* IntoSoundOut(const char* type)
    {
        PXContraption* c = doc.NewContraption(type, nullptr);
        PXContraption* out = doc.NewContraption("SoundOut", nullptr);
        EXPECT_TRUE(c && out);
        if (!c || !out) return nullptr;
        EXPECT_TRUE(doc.Connect(c, 0, out, 0));
        EXPECT_TRUE(doc.Connect(c, 0, out, 1));
        return c;
    }

    // Two bars exported at `tempo` after a pre-roll of `preRollBars`; the left channel.
    std::vector<int16_t> Export(const Tempo& tempo, double preRollBars)
    {
        doc.SetTempo(tempo.BeatsPerMinute());
        const std::string file = (std::filesystem::current_path() / "song.wav").string();
        PXSilentExportProgress quiet;
        PXOfflineExport exporter(doc, quiet);
        EXPECT_EQ(exporter.Run({PXExportKind::Pattern, {preRollBars, 2.0, true}, file}), PXExportResult::Completed);
        const Exported e = ReadExport(file);
        EXPECT_TRUE(e.valid);
        EXPECT_EQ(e.frames, static_cast<uint32_t>(2 * 96 * doc.GetClockPeriod()));
        std::vector<int16_t> left;
        for (size_t n = 0; n < e.samples.size(); n += 2) left.push_back(e.samples[n]);
        return left;
    }

    ContractDocument contract{PXRegisterContraptionTypes};
    PXDocument& doc = *PXDocument::Instance();
};

// Voice 0 plays a short click on the even steps, voice 1 another on the odd ones: nothing sounds
// from before the recording's start, so a pre-roll export is the same file as the export without.
TEST_F(SequencerExport, DrumsRecordTheSameSamplesAfterAnyPreRoll)
{
    PXContraption* c = IntoSoundOut("Drums");
    ASSERT_NE(c, nullptr);
    auto& drums = *static_cast<PXDrums*>(c->GetSignalProcessor());
    const auto click = [](const std::string& name, int16_t value) {
        const std::string path = (std::filesystem::current_path() / name).string();
        wavetest::WriteBytes(path, wavetest::Generated16(1, 44100, 64, [value](uint32_t, uint16_t) { return value; }));
        return path;
    };
    drums.Volume.Set(1.0);
    drums.File[0].Set(click("even.wav", 20000).c_str());
    drums.File[1].Set(click("odd.wav", -12000).c_str());
    drums.VoiceVolume[0].Set(1.0);
    drums.VoiceVolume[1].Set(1.0);
    drums.Gates[0].Set(0x55555555);
    drums.Gates[1].Set(static_cast<int32_t>(0xAAAAAAAAu));

    for (const Tempo& tempo : kTempos) {
        SCOPED_TRACE(testing::Message() << tempo.BeatsPerMinute() << " beats per minute");
        const std::vector<int16_t> plain = Export(tempo, 0.0);
        const std::vector<long> onsets = Onsets(plain, 1000);
        ASSERT_EQ(onsets.size(), static_cast<size_t>(kSteps));
        for (int s = 0; s < kSteps; ++s) {
            const auto at = static_cast<size_t>(onsets[static_cast<size_t>(s)]);
            EXPECT_EQ(onsets[static_cast<size_t>(s)], tempo.StepSample(s)) << "step " << s;
            EXPECT_EQ(plain[at] < 0, s % 2 == 1) << "step " << s;
        }
        for (const PreRoll& p : kPreRolls) {
            if (p.tempo != &tempo) continue;
            SCOPED_TRACE(testing::Message() << "pre-roll " << p.bars << " bars");
            const std::vector<int16_t> rolled = Export(tempo, p.bars);
            ASSERT_EQ(rolled.size(), plain.size());
            for (size_t n = 0; n < plain.size(); ++n) ASSERT_EQ(rolled[n], plain[n]) << "sample " << n;
        }
    }
}

// A note on every other step, released long before the next: each note starts on the sample its
// tick falls on, after any pre-roll. The pre-roll leaves the voice where its pattern left it (the
// output level's smoothing settled, the filter moving), so the files are compared note for note.
TEST_F(SequencerExport, BasslineNotesStartOnTheirTicksAfterAnyPreRoll)
{
    PXContraption* c = IntoSoundOut("Bassline");
    ASSERT_NE(c, nullptr);
    auto& bass = *static_cast<PXBassline*>(c->GetSignalProcessor());
    bass.Volume.Set(1.0);
    bass.CutoffFreq.Set(1.0);
    bass.EnvMod.Set(1.0);
    bass.Gates.Set(0x5555);

    for (const Tempo& tempo : kTempos) {
        SCOPED_TRACE(testing::Message() << tempo.BeatsPerMinute() << " beats per minute");
        const std::vector<int16_t> plain = Export(tempo, 0.0);
        // The first note rises from the output level's smoothing: its first samples may round to 0.
        const std::vector<long> onsets = Onsets(plain, 1000);
        ASSERT_EQ(onsets.size(), static_cast<size_t>(kSteps / 2));
        for (size_t k = 1; k < onsets.size(); ++k)
            EXPECT_EQ(onsets[k], tempo.StepSample(2 * static_cast<int64_t>(k))) << "note " << k;
        for (const PreRoll& p : kPreRolls) {
            if (p.tempo != &tempo) continue;
            SCOPED_TRACE(testing::Message() << "pre-roll " << p.bars << " bars");
            const std::vector<int16_t> rolled = Export(tempo, p.bars);
            const std::vector<long> rolledOnsets = Onsets(rolled, 1000);
            ASSERT_EQ(rolledOnsets.size(), static_cast<size_t>(kSteps / 2));
            for (size_t k = 0; k < rolledOnsets.size(); ++k)
                EXPECT_EQ(rolledOnsets[k], tempo.StepSample(2 * static_cast<int64_t>(k))) << "note " << k;
            if (!tempo.BarIsWholeBlocks()) continue;
            // The downbeat's note from its first sample: its attack is that of the next bar's note
            // (which starts on its tick, as just checked, at the same place in its block and after
            // the same notes), not a sample further on.
            const auto bar = static_cast<size_t>(tempo.StepSample(16));
            for (size_t n = 0; n < 64; ++n) EXPECT_NEAR(rolled[n], rolled[bar + n], 2) << "sample " << n;
        }
    }
}

}  // namespace
