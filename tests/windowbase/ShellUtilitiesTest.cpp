// The progress window, the remembered folders, path shortening and the patterned scroll box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "PXRememberedDirectories.h"
#include "TAnimate.h"
#include "TPatternedScrollBox.h"
#include "TProgressForm.h"

namespace {

// ---- AbbreviatePath, with widths counted in characters --------------------

struct AbbreviateCase {
    const char* path;
    int chars;  // width in characters
    const char* expected;
};

// Parameterized fixture: each AbbreviateCase listed in INSTANTIATE_TEST_SUITE_P below runs once
// through ShortensToFit.
class AbbreviatePathTest : public testing::TestWithParam<AbbreviateCase> {};

TEST_P(AbbreviatePathTest, ShortensToFit)
{
    // The measure counts characters, so every width in the cases is simply a string length; the
    // next test passes a QFontMetrics in the same place.
    const auto chars = [](const QString& text) { return static_cast<int>(text.size()); };
    const AbbreviateCase& c = GetParam();
    const QString result = AbbreviatePath(QString::fromUtf8(c.path), chars, c.chars);
    EXPECT_EQ(result.toStdString(), c.expected);
    // Besides matching the expected text, every result must fit the width it was given.
    EXPECT_LE(result.size(), c.chars);
}

TEST(AbbreviatePath, MeasuresWithTheFont)
{
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("/home/user/music/drums/kick.wav");
    // Half the path's own width forces shortening, yet leaves room for the file name.
    const int width = metrics.horizontalAdvance(path) / 2;
    const QString result = AbbreviatePath(path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(result), width);
    EXPECT_TRUE(result.endsWith(QStringLiteral("kick.wav"))) << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral("..."))) << result.toStdString();
}

// Worked from the 31-character path: at 24 the middle folders become "..." (24 chars), at 20
// "home" goes too (19), at 13 only "/.../" stays before the name, at 12 the leading slash goes,
// and at 10 the bare name (8) is left; a name too wide by itself keeps its tail behind "...".
// Cases are named Case0, Case1 and so on by index.
INSTANTIATE_TEST_SUITE_P(
    Cases, AbbreviatePathTest,
    testing::Values(AbbreviateCase{"", 5, ""},                                                  // empty
                    AbbreviateCase{"/home/user/kick.wav", 19, "/home/user/kick.wav"},          // fits exactly
                    AbbreviateCase{"/home/user/music/drums/kick.wav", 20, "/.../drums/kick.wav"},
                    AbbreviateCase{"/home/user/music/drums/kick.wav", 24, "/home/.../drums/kick.wav"},
                    AbbreviateCase{"/home/user/music/drums/kick.wav", 13, "/.../kick.wav"},
                    AbbreviateCase{"/home/user/music/drums/kick.wav", 12, ".../kick.wav"},
                    AbbreviateCase{"/home/user/music/drums/kick.wav", 10, "kick.wav"},        // only the name fits
                    AbbreviateCase{"/x/averyveryverylongfilename.wav", 12, "...name.wav"},  // the name alone is too wide
                    AbbreviateCase{"averyveryverylongfilename.wav", 12, "...name.wav"}),    // no folder at all
    [](const testing::TestParamInfo<AbbreviateCase>& info) { return "Case" + std::to_string(info.index); });

// ---- Remembered folders -------------------------------------------------------------------------

TEST(RememberedDirectories, FallBackAlongTheirChain)
{
    // The remembered folders are shared state; clearing them first keeps earlier tests from
    // changing the fallbacks checked here.
    ForgetRememberedDirectories();
    EXPECT_EQ(DirectoryOf(QString()), QString());
    // A bare name has no folder part, so the result is empty rather than ".".
    EXPECT_EQ(DirectoryOf(QStringLiteral("kick.wav")), QString());
    EXPECT_EQ(DirectoryOf(QStringLiteral("/kick.wav")), QStringLiteral("/"));
    EXPECT_EQ(DirectoryOf(QStringLiteral("/a/b/kick.wav")), QStringLiteral("/a/b"));
    EXPECT_FALSE(GetProgramDirectory().isEmpty());

    // Before anything is set, the sound-file and output folders fall back to the document folder,
    // captured here for the final check.
    const QString home = GetDocumentDirectory();
    EXPECT_EQ(GetSoundfileDirectory(), home);
    EXPECT_EQ(GetOutputDirectory(), home);
    // The setters take a file path and keep only its folder, so "/songs/live/set.pxh" is
    // remembered as "/songs/live".
    SetDocumentDirectory(QStringLiteral("/songs/live/set.pxh"));
    EXPECT_EQ(GetDocumentDirectory(), QStringLiteral("/songs/live"));
    EXPECT_EQ(GetSoundfileDirectory(), QStringLiteral("/songs/live")) << "before any sound file: the document's";
    EXPECT_EQ(GetOutputDirectory(), QStringLiteral("/songs/live"));
    SetSoundfileDirectory(QStringLiteral("/samples/kick.wav"));
    SetOutputDirectory(QStringLiteral("/renders/take1.wav"));
    EXPECT_EQ(GetSoundfileDirectory(), QStringLiteral("/samples"));
    EXPECT_EQ(GetOutputDirectory(), QStringLiteral("/renders"));
    // After forgetting, the sound-file folder is back to the value it had before any setter ran.
    ForgetRememberedDirectories();
    EXPECT_EQ(GetSoundfileDirectory(), home);
}

TEST(RememberedDirectories, WaitForMouseUpSwallowsTheReleaseThatClosedADialog)
{
    QWidget beneath;
    beneath.resize(100, 100);
    beneath.show();
    int releases = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* n) : n(n) {}
        // Returning false lets each release reach the widget, so a count of 0 below means
        // WaitForMouseUp consumed the release first.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonRelease) ++*n;
            return false;
        }
    } counter(&releases);
    beneath.installEventFilter(&counter);
    // The release arrives while the wait runs, as it would after a double-click closed a dialog.
    QTimer::singleShot(60, &beneath, [&] {
        auto* e = new QMouseEvent(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier);
        QCoreApplication::postEvent(&beneath, e);
    });
    // True means a release was seen before the wait gave up.
    EXPECT_TRUE(WaitForMouseUp());
    EXPECT_EQ(releases, 0);
    // Without a release it gives up after half a second. Keys and a request to close the window that
    // come meanwhile do not reach it: the command that waits goes on with what the window shows.
    int keys = 0;
    struct KeyCounter : QObject {
        int* n;
        explicit KeyCounter(int* n) : n(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress) ++*n;
            return false;
        }
    } keyCounter(&keys);
    // Both filters now stay installed, so releases and key presses are counted separately.
    beneath.installEventFilter(&keyCounter);
    QTimer::singleShot(60, &beneath, [&] {
        QCoreApplication::postEvent(&beneath, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        beneath.close();
    });
    // No release comes this time, so the wait ends on its timeout and reports false.
    EXPECT_FALSE(WaitForMouseUp());
    EXPECT_EQ(keys, 0);
    // The window still being visible shows the close request was held back along with the key.
    EXPECT_TRUE(beneath.isVisible());
    // Afterwards the window takes them again.
    QCoreApplication::postEvent(&beneath, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
    // Only after the wait does the posted key reach the widget's filter, so the blocking lasts
    // exactly as long as the wait.
    QCoreApplication::processEvents();
    EXPECT_EQ(keys, 1);
}

// ---- Progress window ----------------------------------------------------------------------------

TEST(ProgressForm, BarBlocksFollowTheProgress)
{
    struct Case {
        int width;
        double progress;
        int blocks;
    } cases[] = {{283, 0.0, 0}, {283, 0.01, 1}, {283, 0.5, 18}, {283, 1.0, 35}, {16, 0.5, 1}, {16, 0.51, 2}};
    for (const Case& c : cases) {
        const auto blocks = ProgressBlocks(c.width, 11, c.progress);
        ASSERT_EQ(static_cast<int>(blocks.size()), c.blocks) << c.width << " " << c.progress;
        // Blocks are 6 by 9 at an 8-pixel pitch from x = 1, so block 2 starts at x = 17.
        for (int i = 0; i < c.blocks; ++i) EXPECT_EQ(blocks[static_cast<size_t>(i)], QRect(1 + 8 * i, 1, 6, 9));
    }
}

TEST(ProgressForm, StartsPlaysCancelsAndFinishes)
{
    TProgressForm form;
    EXPECT_EQ(form.size(), QSize(374, 136));
    EXPECT_EQ(form.ProgressBarPanel->size(), QSize(285, 13));
    EXPECT_EQ(form.Animate1->size(), QSize(256, 32));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(form.Animate1->Active());

    form.setWindowTitle(QStringLiteral("Exporting Wave File..."));
    form.Label1->setText(QStringLiteral("Pre-rolling..."));
    // Start shows the window and starts the 27-frame clip.
    form.Start();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Animate1->Active()) << "the clip plays";
    EXPECT_EQ(form.Animate1->ClipFrameCount(), 27);
    form.SetProgress(0.5f);
    EXPECT_FLOAT_EQ(form.GetProgress(), 0.5f);
    EXPECT_FALSE(form.CancelRequested());

    // Closing by the frame asks to cancel but leaves the window for the caller to hide.
    form.close();
    EXPECT_TRUE(form.CancelRequested());
    EXPECT_TRUE(form.isVisible());
    // Reaching full progress stops the clip even before Finish hides the window.
    form.SetProgress(1.0f);
    EXPECT_FALSE(form.Animate1->Active()) << "the clip stops at the end";
    form.Finish();
    EXPECT_FALSE(form.isVisible());

    // A second run on the same form: Start clears the earlier cancel request, and the Cancel
    // button sets it again.
    form.Start();
    EXPECT_FALSE(form.CancelRequested()) << "Start clears the request";
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_TRUE(form.CancelRequested());
    form.Finish();
}

// ---- Patterned scroll box -------------------------------------------------------------------------

TEST(PatternedScrollBox, RowsShiftLikeBricksAndMoveWithTheContents)
{
    // Tile 20 x 10, shift 50 %: every row starts 10 pixels further right, wrapped.
    auto rowStarts = [](QPoint origin, float percent) {
        std::vector<QPoint> firsts;
        // INT32_MIN is a sentinel that no row's y can equal, so the first tile is always kept as a
        // row start.
        int lastY = INT32_MIN;
        for (const QPoint& p : PatternTilePositions(origin, QSize(20, 10), percent, QSize(60, 35))) {
            if (p.y() != lastY) firsts.push_back(p);
            lastY = p.y();
        }
        return firsts;
    };
    EXPECT_EQ(rowStarts({0, 0}, 50.0f), (std::vector<QPoint>{{0, 0}, {-10, 10}, {0, 20}, {-10, 30}}));
    // 23 % of 20 is 4.6, which becomes 4 pixels per row: row 1 is shifted by 4 and wrapped to 4 −
    // 20 = −16, then −12 and −8.
    EXPECT_EQ(rowStarts({0, 0}, 23.0f), (std::vector<QPoint>{{0, 0}, {-16, 10}, {-12, 20}, {-8, 30}}));
    // Scrolled by 7 across and 25 down: the rows keep their place in the contents.
    EXPECT_EQ(rowStarts({-7, -25}, 50.0f), (std::vector<QPoint>{{-7, -5}, {-17, 5}, {-7, 15}, {-17, 25}}));
    // Every tile of a row, left to right, until the client area is covered.
    const auto all = PatternTilePositions({0, 0}, QSize(20, 10), 50.0f, QSize(45, 10));
    // 45 pixels take three 20-pixel tiles, and a height of 10 takes one row.
    EXPECT_EQ(all, (std::vector<QPoint>{{0, 0}, {20, 0}, {40, 0}}));
    // An empty tile size yields no positions at all.
    EXPECT_TRUE(PatternTilePositions({0, 0}, QSize(), 50.0f, QSize(45, 10)).empty());
}

TEST(PatternedScrollBox, ContentsGrowWithTheirWindowsAndScroll)
{
    TPatternedScrollBox box;
    box.resize(200, 150);
    box.SetTileShiftPercent(50.0f);
    EXPECT_FLOAT_EQ(box.TileShiftPercent(), 50.0f);
    EXPECT_FALSE(box.Tile().isNull());
    box.show();
    // The child reaches x 400 and y 450, so the contents must grow to at least 400 by 450 to hold
    // it.
    auto* child = new QWidget(box.Contents());
    child->setGeometry(300, 400, 100, 50);
    child->show();
    QCoreApplication::processEvents();
    EXPECT_GE(box.Contents()->width(), 400);
    EXPECT_GE(box.Contents()->height(), 450);
    // The child lies outside the 200 by 150 box, so bringing it into view moves both scroll
    // positions.
    box.ScrollInView(child);
    EXPECT_GT(box.HorzPosition(), 0);
    EXPECT_GT(box.VertPosition(), 0);
    // The background under an unscrolled box matches the tile's first pixel row.
    box.horizontalScrollBar()->setValue(0);
    box.verticalScrollBar()->setValue(0);
    const QImage shot = box.viewport()->grab().toImage();
    const QImage tile = box.Tile().toImage();
    // Unscrolled, the first tile row starts at the viewport's origin with no shift, so its pixels
    // line up with the tile's own.
    EXPECT_EQ(shot.pixelColor(1, 0), tile.pixelColor(1, 0));
}

}  // namespace
