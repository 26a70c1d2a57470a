#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ClockedRender.h"
#include "PXDrums.h"
#include "PXSampleFile.h"
#include "TempDir.h"
#include "WaveTestFiles.h"

namespace {

constexpr double kSamplesPerStep = 5512.5;  // 6 ticks at 120 bpm
constexpr double kFromShort = 1.0 / 32767.0;  // the sound-file layer reads 16-bit values so

class DrumsTest : public testing::Test {
protected:
    // A mono 16-bit file of `frames` frames at `rate`, every frame `value` (or f(n)).
    std::string WriteFile(const std::string& name, uint32_t frames, int16_t value, uint32_t rate = 44100)
    {
        return Write(name, wavetest::Generated16(1, rate, frames, [value](uint32_t, uint16_t) { return value; }));
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder.path() + "/" + name;
        wavetest::WriteBytes(path, bytes);
        return path;
    }
    void SetVoice(int n, const std::string& path, int32_t gates, double volume = 1.0)
    {
        drums().File[n].Set(path.c_str());
        drums().VoiceVolume[n].Set(volume);
        drums().Gates[n].Set(gates);
    }
    PXDrums& drums() { return *render.processor; }

    TempDir folder;
    ClockedRender<PXDrums> render;
};

TEST_F(DrumsTest, NewDrumsIsSilentAndAStoppedClockGivesExactZeros)
{
    render.Start();
    for (float v : render.Render(20000)) ASSERT_EQ(v, 0.0f);

    drums().Volume.Set(1.0);
    SetVoice(0, WriteFile("dc.wav", 44100, 32767), 0x0f0f0f0f);
    render.Stop();
    for (float v : render.Render(20000)) ASSERT_EQ(v, 0.0f);
    render.Start();
    EXPECT_GT(Peak(render.Render(2048)), 0.7);
    render.Stop();
    for (float v : render.Render(20000)) ASSERT_EQ(v, 0.0f);
}

TEST_F(DrumsTest, HitsStartOnTheStepsAndADcSampleAtFullVolumeGivesThreeQuarters)
{
    drums().Volume.Set(1.0);
    SetVoice(2, WriteFile("click.wav", 100, 32767), 0b1111);
    render.Start();
    const std::vector<float> out = render.Render(4 * 5513 + 512);
    EXPECT_NEAR(out[0], 0.75, 1e-4);
    EXPECT_NEAR(out[99], 0.75, 1e-4);
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(OnsetAfter(out, 1), 5512);
    EXPECT_EQ(OnsetAfter(out, 5600), 11025) << "a step on a whole sample sounds from that sample";
    EXPECT_EQ(OnsetAfter(out, 11025 + 200), 16537);
    EXPECT_EQ(OnsetAfter(out, 16537 + 200), -1);  // step 4 is not gated
}

TEST_F(DrumsTest, AVoiceHitAgainFadesOverTheLastTickOfItsStep)
{
    drums().Volume.Set(1.0);
    SetVoice(0, WriteFile("long.wav", 44100, 32767), 0b11);
    render.Start();
    const std::vector<float> out = render.Render(6000);
    EXPECT_NEAR(out[4592], 0.75, 1e-4);
    EXPECT_NEAR(out[4593], 0.75, 1e-4);  // the fade starts on the tick at 4593.75
    for (size_t i = 4594; i < 5512; ++i) ASSERT_LT(out[i], out[i - 1]) << i;
    EXPECT_LT(out[5511], 0.75 / 900.0);
    EXPECT_NEAR(out[5512], 0.75, 1e-4);  // the new hit
}

TEST_F(DrumsTest, A22050HzSamplePlaysAtHalfRate)
{
    drums().Volume.Set(1.0);
    // Frame n holds 10 x n: at rate 0.5 output sample j reads frame j / 2, interpolated.
    const auto ramp = wavetest::Generated16(1, 22050, 2000, [](uint32_t n, uint16_t) { return static_cast<int16_t>(10 * n); });
    SetVoice(0, Write("ramp.wav", ramp), 1);
    render.Start();
    const std::vector<float> out = render.Render(4000);
    EXPECT_DOUBLE_EQ(drums().GetVoice(0).rate, 0.5);
    for (size_t j : {1u, 2u, 101u, 2001u, 3997u})
        EXPECT_NEAR(out[j], 0.75 * 10.0 * (j * 0.5) * kFromShort, 1e-6) << j;
}

TEST_F(DrumsTest, Gate0And1LeavesOnlyVoice0OnASharedStepAndCutsARingingVoice)
{
    drums().Volume.Set(1.0);
    drums().Gate0And1.Set(true);
    SetVoice(0, WriteFile("quarter.wav", 44100, 8192), 0b00001);  // 0.25
    SetVoice(1, WriteFile("half.wav", 44100, 16384), 0b10001);    // 0.5, also on step 4
    render.Start();
    std::vector<float> out = render.Render(5 * 5513);
    EXPECT_NEAR(out[100], 0.75 * 8192 * kFromShort, 1e-6);      // voice 0 alone
    EXPECT_NEAR(out[4 * 5513 + 600], 0.75 * 16384 * kFromShort, 1e-6);  // voice 1 cut voice 0 at once

    // Without the switch both sound together.
    drums().Gate0And1.Set(false);
    render.Start();
    out = render.Render(1024);
    EXPECT_NEAR(out[100], 0.75 * (8192 + 16384) * kFromShort, 1e-6);
}

TEST_F(DrumsTest, MutesTakeEffectAtTheNextBarStart)
{
    drums().Volume.Set(1.0);
    SetVoice(0, WriteFile("click.wav", 100, 32767), 0x00030003);  // steps 0, 1, 16, 17
    render.Start();
    std::vector<float> out;
    // Renders on to the step `step` of the song (whole blocks); returns the first sample rendered.
    auto renderTo = [&](double step) {
        const size_t first = out.size();
        const std::vector<float> more = render.Render(static_cast<size_t>(step * kSamplesPerStep) - first);
        out.insert(out.end(), more.begin(), more.end());
        return first;
    };
    auto peakBetween = [&](double fromStep, double toStep) {
        return Peak(std::vector<float>(out.begin() + static_cast<long>(fromStep * kSamplesPerStep),
                                       out.begin() + static_cast<long>(toStep * kSamplesPerStep)));
    };

    drums().Mutes[0].Set(true);  // latched at step 0: its hits cut it off instead
    renderTo(8);
    drums().Mutes[0].Set(false);  // waits for step 16
    renderTo(24);
    EXPECT_EQ(peakBetween(0, 16), 0.0);
    EXPECT_GT(peakBetween(16, 17), 0.7);
    EXPECT_GT(peakBetween(17, 18), 0.7);

    drums().Mute.Set(true);  // waits for the next bar start, step 0 of the next pattern
    renderTo(72);
    EXPECT_EQ(peakBetween(32, 72), 0.0);
}

TEST_F(DrumsTest, FilesThatCannotBeOpenedLeaveTheVoiceSilentAndAreTakenAgainWhenTheyAppear)
{
    drums().Volume.Set(1.0);
    const std::string pipe = folder.path() + "/pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    SetVoice(0, pipe, -1);
    const std::string later = folder.path() + "/later.wav";
    SetVoice(1, later, -1);
    render.Start();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Peak(render.Render(4096)), 0.0);  // a named pipe is not opened (it would block)
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

    WriteFile("later.wav", 44100, 16384);
    std::vector<float> out = render.Render(static_cast<size_t>(PXSampleFile::kRetryBlocks + 2) * DQBlockSize);
    EXPECT_GT(Peak(out), 0.3);  // found at the next attempt, within about a second

    // A name that changes is taken at once; an empty name silences the voice.
    drums().File[1].Set("");
    EXPECT_EQ(Peak(render.Render(8192)), 0.0);
    drums().File[1].Set(later.c_str());
    render.Start();
    EXPECT_GT(Peak(render.Render(512)), 0.3);

    // A file that is not a WAVE file stays silent, with no harm done.
    const std::string text = folder.path() + "/text.wav";
    wavetest::WriteBytes(text, std::vector<uint8_t>(1000, 'x'));
    drums().File[1].Set(text.c_str());
    render.Start();
    EXPECT_EQ(Peak(render.Render(8192)), 0.0);
}

TEST_F(DrumsTest, ReplacingAFileSilencesItsVoiceUntilTheNextHit)
{
    drums().Volume.Set(1.0);
    SetVoice(0, WriteFile("a.wav", 44100, 16384), 0b101);
    render.Start();
    EXPECT_GT(Peak(render.Render(1024)), 0.3);
    drums().File[0].Set(WriteFile("b.wav", 44100, 32767).c_str());
    std::vector<float> out = render.Render(static_cast<size_t>(2 * kSamplesPerStep) - 1024);
    EXPECT_EQ(Peak(std::vector<float>(out.begin() + 256, out.begin() + 9000)), 0.0);
    EXPECT_NEAR(out.back(), 0.75, 1e-4);  // the hit of step 2, from the new file
}

TEST_F(DrumsTest, LongSamplesAreReadAtExactFramePositions)
{
    // 2^24 + 4096 frames, 8-bit, alternating high and low: at a half-frame position the
    // interpolation gives the midpoint. A float position there would round to a whole frame.
    constexpr uint32_t frames = (1u << 24) + 4096;
    std::vector<uint8_t> data(frames);
    for (uint32_t n = 0; n < frames; ++n) data[n] = (n & 1) ? 228 : 28;  // +/-100 around 128
    wavetest::Spec spec;
    spec.channels = 1;
    spec.bits = 8;
    spec.rate = 66150;  // 1.5 frames per output sample
    spec.data = std::move(data);
    const std::string path = Write("long.wav", wavetest::Build(spec));
    drums().Volume.Set(1.0);
    SetVoice(0, path, 1);
    render.Start(1.0);  // two bars last 21 million samples at one beat per minute
    // Output j reads position 1.5 j; from j = 11184811 on that is beyond 2^24.
    const size_t j0 = 11184812;
    std::vector<float> out = render.Render(j0 + 1024);
    ASSERT_EQ(drums().GetVoice(0).end, frames);
    for (size_t j = j0; j < j0 + 1024; j += 2) ASSERT_GT(std::fabs(out[j]), 0.5) << j;  // whole frames
    for (size_t j = j0 + 1; j < j0 + 1024; j += 2) ASSERT_NEAR(out[j], 0.0, 1e-6) << j;  // midpoints
}

// Five voices at once, at 44.1 kHz, 22.05 kHz and 48 kHz, retriggered, faded and cut, hashed
// over four bars: the samples are those the voice loop computed when the hash was taken.
TEST_F(DrumsTest, FiveVoicesRenderTheSamplesTheyAlwaysRendered)
{
    const auto wave = [](double cycles, double level) {
        return [cycles, level](uint32_t n, uint16_t) {
            return static_cast<int16_t>(level * 32767.0 * std::sin(cycles * n) * std::exp(-0.0004 * n));
        };
    };
    drums().Volume.Set(0.9);
    drums().Gate0And1.Set(true);
    SetVoice(0, Write("kick.wav", wavetest::Generated16(1, 44100, 9000, wave(0.011, 1.0))), 0x11111111, 0.8);
    SetVoice(1, Write("snare.wav", wavetest::Generated16(1, 44100, 7000, wave(0.31, 0.7))), 0x10101010 | 0x01010101, 0.7);
    SetVoice(2, Write("hat.wav", wavetest::Generated16(1, 22050, 3000, wave(0.9, 0.5))), 0x7777ffff, 0.6);
    SetVoice(3, Write("tom.wav", wavetest::Generated16(1, 48000, 12000, wave(0.05, 0.9))), 0x22222222, 1.0);
    SetVoice(4, Write("ride.wav", wavetest::Generated16(1, 44100, 30000, wave(0.7, 0.4))), 0x00ff00ff, 0.5);
    render.Start(131.0, 3.0);
    uint64_t hash = 14695981039346656037ull;
    for (float v : render.Render(4 * 16 * 5050)) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) hash = (hash ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 15761407903973294305ull);
}

}  // namespace
