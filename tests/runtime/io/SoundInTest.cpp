#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "DQPropertyInfo.h"
#include "DQPropertyUnits.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"
#include "WaveTestFiles.h"

using namespace wavetest;

namespace {

class SoundInTest : public TempDirTest {
protected:
    // Opens a mono 44100 Hz file whose frame n holds n + 1, as the window does.
    void OpenRamp(uint32_t frames)
    {
        const std::string path = Write("in.wav", Generated16(1, 44100, frames, [](uint32_t n, uint16_t) {
                                           return static_cast<int16_t>(n + 1);
                                       }));
        in.useADC.Set(false);
        in.inputFile.Set(path.c_str());
        in.PropertiesChanged();
    }
    // Runs blocks and returns the left outlet's samples as file values (x 32767).
    std::vector<int> Run(int blocks)
    {
        std::vector<int> out;
        for (int b = 0; b < blocks; ++b) {
            in.ProcessInput(nullptr, 0, 2, leftPeak, rightPeak);
            for (uint32_t i = 0; i < DQBlockSize; ++i) out.push_back(static_cast<int>(in.OutletBuffer(0)[i] * 32767.0f + 0.5f));
        }
        return out;
    }

    PXSoundIn in;
    float leftPeak = -1, rightPeak = -1;
};

TEST_F(SoundInTest, DeviceInputFeedsTheOutletsFromItsPair)
{
    in.GetPropertyTable();
    // No device: silence and no level.
    in.ProcessInput(nullptr, 0, 2, leftPeak, rightPeak);
    EXPECT_EQ(leftPeak, 0.0f);
    EXPECT_EQ(rightPeak, 0.0f);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(in.OutletBuffer(0)[i], 0.0f);

    struct Case {
        int channels, offset;
    };
    for (const Case c : {Case{2, 0}, Case{4, 2}, Case{6, 3}}) {
        SCOPED_TRACE(c.channels * 10 + c.offset);
        std::vector<int16_t> source(DQBlockSize * c.channels, 999);
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            source[i * c.channels + c.offset] = static_cast<int16_t>(i);
            source[i * c.channels + c.offset + 1] = static_cast<int16_t>(-static_cast<int>(i) * 2);
        }
        source[c.offset] = -32768;  // taken in 16 bits, it does not raise the peak
        in.ProcessInput(source.data(), c.offset, c.channels, leftPeak, rightPeak);
        EXPECT_EQ(in.OutletBuffer(0)[0], -1.0f);
        EXPECT_EQ(in.OutletBuffer(0)[7], 7.0f / 32768.0f);
        EXPECT_EQ(in.OutletBuffer(1)[7], -14.0f / 32768.0f);
        EXPECT_FLOAT_EQ(leftPeak, 255.0f / 32766.0f);
        EXPECT_FLOAT_EQ(rightPeak, 510.0f / 32766.0f);
    }
    // A frame too small for the pair reads as no device.
    std::vector<int16_t> narrow(DQBlockSize * 2, 1000);
    in.ProcessInput(narrow.data(), 1, 2, leftPeak, rightPeak);
    EXPECT_EQ(leftPeak, 0.0f);
}

TEST_F(SoundInTest, FilePlaybackStopsAtTheEndOrRewinds)
{
    struct Case {
        bool autoRewind;
        double startLocation;  // ms
        int firstValue;        // first sample played
        double endLocation;    // ms after the end
    };
    const uint32_t frames = 1000;
    const double durationMs = frames / 44100.0 * 1000.0;
    for (const Case c : {Case{false, 10.0, 442, durationMs}, Case{true, 10.0, 1, 0.0}}) {
        SCOPED_TRACE(c.autoRewind);
        OpenRamp(frames);
        ASSERT_TRUE(in.fileIsGood.Get());
        EXPECT_DOUBLE_EQ(in.duration.Get(), durationMs);
        in.autoRewind.Set(c.autoRewind);
        in.location.Set(c.startLocation);
        in.active.Set(true);
        const auto out = Run(6);
        EXPECT_EQ(out[0], c.firstValue);
        EXPECT_FALSE(in.active.Get());
        EXPECT_DOUBLE_EQ(in.location.Get(), c.endLocation);
        EXPECT_EQ(out.back(), 0);
    }
}

TEST_F(SoundInTest, LoopingLeavesTheDelaysSilenceBetweenPasses)
{
    OpenRamp(1000);
    in.loop.Set(true);
    in.loopDelay.Set(1000.0);  // 1 s: 44100 frames at the file's rate
    in.active.Set(true);
    const auto out = Run(200);  // 51200 frames: one pass, the delay, the start of the next
    for (uint32_t j = 0; j < out.size(); ++j) {
        const uint32_t p = j % 45100;
        ASSERT_EQ(out[j], p < 1000 ? static_cast<int>(p + 1) : 0) << j;
    }
    EXPECT_TRUE(in.active.Get());
}

TEST_F(SoundInTest, FilesThatCannotBePlayedAndTheDefaults)
{
    const std::string bad = Write("bad.wav", std::vector<uint8_t>(100, 7));
    in.useADC.Set(false);
    in.inputFile.Set(bad.c_str());
    in.PropertiesChanged();
    EXPECT_FALSE(in.fileIsGood.Get());
    in.active.Set(true);
    Run(1);
    EXPECT_EQ(leftPeak, 0.0f);

    // A name from an older document, with "\" separators, opens the same file.
    OpenRamp(100);
    std::string path = in.inputFile.Get();
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    in.inputFile.Set(path.c_str());
    in.PropertiesChanged();
    EXPECT_TRUE(in.fileIsGood.Get());

    // Hostile values from a document are bounded: a negative seek and an endless delay.
    in.loop.Set(true);
    in.loopDelay.Set(1e300);
    in.location.Set(-5.0);
    in.active.Set(true);
    EXPECT_EQ(Run(2)[0], 1);

    in.ResetToDefaults();
    EXPECT_TRUE(in.useADC.Get());
    EXPECT_STREQ(in.inputFile.Get(), "");
    EXPECT_FALSE(in.fileIsGood.Get());
    EXPECT_FALSE(in.active.Get());
    EXPECT_FALSE(in.loop.Get());
    EXPECT_EQ(in.loopDelay.Get(), 0.0);
}

// The two main channels' properties are part of the document format: names, order, types and
// defaults; all persistent, abstract units, and no range (so no MIDI or automation controller).
TEST(SoundIOPropertiesTest, TablesHoldTheDocumentedPropertiesAndDefaults)
{
    struct Case {
        const char* what;
        DQSignalProcessor* processor;
        std::vector<std::pair<const char*, uint16_t>> properties;  // name, type tag
        const char* defaults;                                      // the table's text form
    };
    PXSoundIn in;
    PXSoundOut out;
    const Case cases[] = {
        {"SoundIn", &in,
         {{"UseADC", 0}, {"InputFile", 5}, {"FileIsGood", 0}, {"Active", 0}, {"Loop", 0}, {"LoopDelay", 2},
          {"AutoRewind", 0}, {"Location", 2}, {"Duration", 2}},
         "{ 1, \"\", 0, 0, 0, 0, 0, 0, 0 }"},
        {"SoundOut", &out,
         {{"OutputFile", 5}, {"Action", 1}, {"FileMode", 1}, {"PunchMode", 1}, {"RecordDuration", 1}},
         "{ \"\", 0, 0, 0, 300 }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DQPropertyTable* table = c.processor->GetPropertyTable();
        ASSERT_EQ(table->GetCount(), static_cast<int>(c.properties.size()));
        EXPECT_EQ(table->GetPersistentCount(), table->GetCount());
        for (int i = 0; i < table->GetCount(); ++i) {
            const DQPropertyInfo* info = table->GetPropertyInfo(i);
            EXPECT_STREQ(info->GetName(), c.properties[i].first) << i;
            EXPECT_EQ(info->GetTypeTag(), c.properties[i].second) << i;
            EXPECT_EQ(table->GetProperty(i)->GetTypeTag(), c.properties[i].second) << i;
            EXPECT_TRUE(info->IsPersistent()) << i;
            EXPECT_FALSE(info->HasRange()) << i;
            EXPECT_EQ(info->GetUnits(), &DQAbstractUnitsInstance) << i;
        }
        std::ostringstream text;
        table->Write(text);
        EXPECT_EQ(text.str(), c.defaults);
    }
    // The recorder's state and its position and length are not part of the table.
    EXPECT_EQ(out.GetPropertyTable()->IndexOf("state"), -1);
    EXPECT_EQ(out.GetState(), PXSoundOut::NoFile);
}

}  // namespace
