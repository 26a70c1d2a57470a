/*
 * Tests DQFunctionTable, whose Size() entries are followed by one guard entry at index Size(). New
 * and cleared tables are all zero. WrapGuardPoint copies entry 0 into the guard and
 * ExtendGuardPoint copies the last entry, while Normalize, AddSine and the curve fills leave the
 * guard set. LoadChannel is checked against a file of 16-bit little-endian interleaved frames
 * after a header, which the fixture writes into a temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "DQFunctionTable.h"
#include "TempDir.h"

namespace {

TEST(DQFunctionTable, NewTableIsZeroWithGuard)
{
    DQFunctionTable t(8);
    EXPECT_EQ(t.Size(), 8u);
    for (uint32_t i = 0; i <= 8; ++i) EXPECT_EQ(t[i], 0.0f);
}

TEST(DQFunctionTable, GuardPointRules)
{
    DQFunctionTable t(4);
    t[0] = 1.0f;
    t[3] = 5.0f;
    t.WrapGuardPoint();
    EXPECT_EQ(t[4], 1.0f);
    t.ExtendGuardPoint();
    EXPECT_EQ(t[4], 5.0f);
    t.Clear();
    for (uint32_t i = 0; i <= 4; ++i) EXPECT_EQ(t[i], 0.0f);
}

TEST(DQFunctionTable, NormalizeSilentAndNegativePeak)
{
    DQFunctionTable silent(16);
    // A value held only in the guard must not count as the peak. If it did, scaling by 1/3 would
    // leave the guard at 1, not 0.
    silent[16] = 3.0f;
    silent.Normalize(1.0f);
    for (uint32_t i = 0; i <= 16; ++i) EXPECT_EQ(silent[i], 0.0f);

    DQFunctionTable t(4);
    t[0] = 0.25f;
    t[1] = -0.5f;
    t[2] = 0.1f;
    // The largest magnitude is 0.5 at entry 1, so every entry is doubled: 0.25 becomes 0.5 and 0.1
    // becomes 0.2.
    t.Normalize(1.0f);
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    EXPECT_FLOAT_EQ(t[1], -1.0f);
    EXPECT_FLOAT_EQ(t[2], 0.2f);
    EXPECT_EQ(t[4], t[0]);

    t.Normalize(-1.0f);  // a negative peak inverts
    EXPECT_FLOAT_EQ(t[1], 1.0f);
}

TEST(DQFunctionTable, AddSineOneCycle)
{
    DQFunctionTable t(4);
    t.AddSine(1.0f, 1.0f, 0.0f, 0.0f);
    const float expected[] = {0.0f, 1.0f, 0.0f, -1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t[i], expected[i], 1e-6);
    EXPECT_EQ(t[4], t[0]);

    DQFunctionTable u(4);
    u.AddSine(1.0f, 2.0f, 90.0f, 0.5f);  // cosine of amplitude 2, plus an offset once
    const float cosine[] = {2.5f, 0.5f, -1.5f, 0.5f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(u[i], cosine[i], 1e-6);
}

TEST(DQFunctionTable, CurvesWriteTheirGuardPoint)
{
    DQFunctionTable pan(1024);
    pan.FillPanCurve();
    EXPECT_NEAR(pan[0], 1.0f, 1e-6);
    EXPECT_NEAR(pan[256], 1.2071f, 1e-4);
    EXPECT_NEAR(pan[512], 1.0f, 1e-6);
    // The guard is 0 while entry 0 is 1, so this curve writes its own guard instead of wrapping
    // entry 0.
    EXPECT_NEAR(pan[1024], 0.0f, 1e-6);

    DQFunctionTable sq(100);
    sq.FillSqrtCurve();
    EXPECT_EQ(sq[0], 0.0f);
    EXPECT_FLOAT_EQ(sq[25], 0.5f);
    EXPECT_EQ(sq[100], 1.0f);
}

class LoadChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = std::filesystem::path(dir.path()) / "channel.raw";
        // 10 header bytes, then 3 stereo frames: (100, -100), (16384, -32768), (32767, 1)
        std::vector<unsigned char> bytes(10, 0xEE);
        const int16_t frames[] = {100, -100, 16384, -32768, 32767, 1};
        for (int16_t v : frames) {
            bytes.push_back(static_cast<unsigned char>(v & 0xFF));
            // Casting to uint16_t first keeps the shift off a negative value. For -100 this writes
            // bytes 0x9C, then 0xFF.
            bytes.push_back(static_cast<unsigned char>((static_cast<uint16_t>(v) >> 8) & 0xFF));
        }
        bytes.push_back(0x12);  // half a frame at the end
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    TempDir dir;
    std::filesystem::path path;
};

TEST_F(LoadChannelTest, ReadsOneChannelAndZeroesTheTail)
{
    DQFunctionTable t(5);
    for (uint32_t i = 0; i <= 5; ++i) t[i] = 9.0f;
    // With a 10-byte header and two channels, frames 1 and 2 give -32768 as -1 and 1 as 1/32768.
    // The trailing byte is not a whole frame, so entries 2 to 4 are zeroed.
    t.LoadChannel(path.c_str(), 1, 1, 2, 10);  // right channel from frame 1
    EXPECT_FLOAT_EQ(t[0], -1.0f);
    EXPECT_FLOAT_EQ(t[1], 1.0f / 32768.0f);
    EXPECT_EQ(t[2], 0.0f);
    EXPECT_EQ(t[4], 0.0f);
    EXPECT_EQ(t[5], 9.0f) << "the guard point is not written";
}

TEST_F(LoadChannelTest, BadPathOrChannelChangesNothing)
{
    DQFunctionTable t(3);
    t[1] = 4.0f;
    t.LoadChannel("/nonexistent/file.wav", 0, 0, 2, 0);
    EXPECT_EQ(t[1], 4.0f);
    t.LoadChannel(path.c_str(), 0, 2, 2, 10);  // channel 2 of a stereo file does not exist
    EXPECT_EQ(t[1], 4.0f);
}

}  // namespace
