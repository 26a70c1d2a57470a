// The animation control and its clip reader.
#include "AviClip.h"
#include "ComponentExceptions.h"
#include "TAnimate.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

// A small fixture clip: 4 frames of 6 x 3 pixels, frame i a bar i + 1 pixels long.
QByteArray FixtureClip()
{
    std::vector<QImage> frames;
    const QList<QRgb> table = {qRgb(255, 0, 255), qRgb(0, 0, 255)};
    for (int i = 0; i < 4; ++i) {
        QImage f(6, 3, QImage::Format_Indexed8);
        f.setColorTable(table);
        f.fill(0);
        for (int x = 0; x <= i; ++x) f.setPixel(x, 1, 1);
        frames.push_back(f);
    }
    return WriteAviClipRle8(frames, 20'000);
}

TEST(AviClip, HeaderAndFramesOfAFixture)
{
    const QByteArray data = FixtureClip();
    const TAviClipInfo info = ReadAviClipInfo(data);
    EXPECT_EQ(info.FrameCount, 4);
    EXPECT_EQ(info.Width, 6);
    EXPECT_EQ(info.Height, 3);
    const auto clip = TAviClip::Parse(data);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->FrameCount(), 4);
    EXPECT_EQ(clip->Size(), QSize(6, 3));
    EXPECT_EQ(clip->MicroSecPerFrame(), 20'000);
    for (int i = 0; i < 4; ++i)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(clip->Frame(i).pixel(x, 1), x <= i ? qRgb(0, 0, 255) : qRgb(255, 0, 255)) << i << "," << x;
    EXPECT_EQ(clip->Frame(3).pixel(0, 0), qRgb(255, 0, 255));
}

TEST(AviClip, ShortOrDamagedDataNeverReadsPastTheEnd)
{
    const QByteArray data = FixtureClip();
    // Every truncation, and every size field blown up, is refused or decoded within bounds.
    for (qsizetype n = 0; n < data.size(); n += 7) {
        const QByteArray cut = data.left(n);
        const TAviClipInfo info = ReadAviClipInfo(cut);
        EXPECT_EQ(info.FrameCount.has_value(), n >= 52);
        EXPECT_EQ(info.Height.has_value(), n >= 72);
        TAviClip::Parse(cut);
    }
    for (qsizetype at = 0; at + 4 <= data.size(); at += 4) {
        QByteArray bad = data;
        bad[at] = '\xFF';
        bad[at + 1] = '\xFF';
        bad[at + 2] = '\xFF';
        bad[at + 3] = '\x7F';
        if (auto clip = TAviClip::Parse(bad)) {
            EXPECT_LE(static_cast<int64_t>(clip->Size().width()) * clip->Size().height(), TAviClip::kMaxFramePixels);
        }
    }
}

TEST(Animate, PlaysTheProgramsOwnClip)
{
    TAnimate a;
    int opens = 0, starts = 0, stops = 0;
    a.OnOpen = [&](TAnimate*) { ++opens; };
    a.OnStart = [&](TAnimate*) { ++starts; };
    a.OnStop = [&](TAnimate*) { ++stops; };
    a.SetStopFrame(5);
    a.SetRepetitions(-1);
    stops = 0;
    a.SetResName("FileGenerationAvi");
    EXPECT_TRUE(a.Open());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(a.ClipFrameCount(), 27);
    EXPECT_EQ(a.StartFrame(), 1);
    EXPECT_EQ(a.StopFrame(), 27);  // opening overrides stored frames
    EXPECT_EQ(a.size(), QSize(256, 32));  // AutoSize with no alignment
    a.SetActive(true);
    EXPECT_TRUE(a.Active());
    EXPECT_TRUE(a.Playing());
    QTRY_COMPARE(starts, 1);
    QTRY_VERIFY(a.CurrentFrame() > 3);
    a.SetActive(false);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(a.CurrentFrame(), 1);  // the start frame shows
    QTest::qWait(30);
    EXPECT_EQ(stops, 1);  // the control's own stop notice is swallowed
    // Stopping when nothing plays still reports one stop, and later plays report theirs.
    a.Stop();
    EXPECT_EQ(stops, 2);
    a.SetRepetitions(1);  // a change stops, as any change of the played range does
    EXPECT_EQ(stops, 3);
    a.SetActive(true);
    QTRY_COMPARE(stops, 4);
    EXPECT_FALSE(a.Active());
}

TEST(Animate, SourcesAndFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Clip.avi");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FixtureClip());
    }
    TAnimate a;
    a.SetFileName(path);
    EXPECT_TRUE(a.Open());
    EXPECT_EQ(a.ClipWidth(), 6);
    int closes = 0;
    a.OnClose = [&](TAnimate*) { ++closes; };
    // Another spelling is another file here: it is tried, fails, and the old source stays.
    try {
        a.SetFileName(dir.filePath("clip.avi"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can't open AVI");
    }
    EXPECT_EQ(a.FileName(), path);
    EXPECT_FALSE(a.Open());
    EXPECT_EQ(closes, 1);
    // A missing clip name stays set and the control stays closed.
    EXPECT_THROW(a.SetResName("NoSuchClip"), Exception);
    EXPECT_EQ(a.ResName(), "NoSuchClip");
    EXPECT_TRUE(a.FileName().isEmpty());
    // Stock clips of the desktop are not available: the control stays closed.
    EXPECT_THROW(a.SetCommonAVI(aviCopyFiles), Exception);
    EXPECT_FALSE(a.Open());
    // Active read while loading starts playing only once loading has finished.
    TAnimate b;
    b.BeginLoading();
    b.SetResName("FileGenerationAvi");
    b.SetActive(true);
    EXPECT_FALSE(b.Active());
    b.SetOpen(true);
    b.Loaded();
    EXPECT_TRUE(b.Active());
}

}  // namespace
