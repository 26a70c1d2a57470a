#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "KWPianoKeyboard.h"
#include "WidgetEvents.h"

namespace {

TEST(PianoKeyboard, KeySizesFollowTheHeight)
{
    struct Case {
        int height, white, black, blackHeight;
    };
    for (const Case c : {Case{65, 10, 7, 37}, Case{53, 8, 7, 30}, Case{100, 16, 13, 58}, Case{2, 0, 1, 0}}) {
        const KWPianoMetrics m = KWPianoKeyMetrics(c.height);
        EXPECT_EQ(m.whiteWidth, c.white) << c.height;
        EXPECT_EQ(m.blackWidth, c.black) << c.height;
        EXPECT_EQ(m.blackWidth % 2, 1);
        EXPECT_EQ(m.blackHeight, c.blackHeight) << c.height;
    }
    const KWPianoMetrics m = KWPianoKeyMetrics(65);  // w 10, black 7, half 3
    EXPECT_EQ(m.leftEdges, (std::array<int, 12>{0, 6, 10, 18, 20, 30, 36, 40, 47, 50, 58, 60}));
}

TEST(PianoKeyboard, AutoSizeEndsTheRangeOnAWhiteKey)
{
    struct Case {
        int bottom, range, whiteWidth, range2, width;
    };
    const Case cases[] = {
        {12, 65, 10, 65, 383},  // ends on F
        {12, 24, 8, 24, 115},
        {12, 13, 8, 12, 59},    // C# shortened to C
        {12, 23, 8, 23, 115},   // ends on B
        {120, 20, 8, 7, 35},    // no key above 127: ends on G 127
        {13, 0, 8, 0, 3},       // a black bottom key with no range
    };
    for (const auto& c : cases) {
        const KWPianoAutoSize a = KWPianoAutoBounds(c.bottom, c.range, c.whiteWidth);
        EXPECT_EQ(a.keyRange, c.range2) << c.bottom << "+" << c.range;
        EXPECT_EQ(a.width, c.width) << c.bottom << "+" << c.range;
    }
    KWPianoKeyboard kb;
    kb.SetAutoSize(true);
    kb.SetBottomKey(12);
    kb.SetKeyRange(65);
    kb.SetBounds(0, 0, 10, 65);
    EXPECT_EQ(kb.width(), 383);
    kb.SetKeyRange(13);
    EXPECT_EQ(kb.GetKeyRange(), 12);
    EXPECT_EQ(kb.width(), static_cast<int>(13 * 7 / 12.0) * 10 + 3);
}

TEST(PianoKeyboard, HitTestFindsBlackKeysOverWhiteOnes)
{
    // Height 65, keys 12 .. 77: white 10 pixels, black 7 pixels and 37 high.
    const KWPianoMetrics m = KWPianoKeyMetrics(65);
    struct Case {
        int x, y, key;
    };
    const Case cases[] = {
        {1, 50, 0},    {2, 50, 12},   {9, 50, 12},  {10, 50, 14},   // C, D below the black keys
        {6, 10, 13},   {13, 10, 13},  {14, 10, 14}, {18, 10, 15},   // C# spans 6 .. 13 inclusive
        {5, 10, 12},   {6, 40, 12},                                 // beside and below the black key
        {29, 10, 16},  {30, 10, 17},  {36, 10, 18}, {69, 10, 23},   // E, F, F#, B
        {70, 50, 24},  {379, 50, 76}, {380, 50, 0}, {-5, 10, 0},    // the far end: beyond width - 4
    };
    for (const auto& c : cases) EXPECT_EQ(KWPianoKeyAt(c.x, c.y, 383, m, 12, 65), c.key) << c.x << "," << c.y;
}

TEST(PianoKeyboard, HitTestIsLimitedToTheKeysShownAndToMidi)
{
    const KWPianoMetrics m = KWPianoKeyMetrics(65);
    // Keys 12 .. 24: the C# above the top C is not shown, so its area belongs to the C.
    EXPECT_EQ(KWPianoKeyAt(76, 10, 1000, m, 12, 12), 24);
    EXPECT_EQ(KWPianoKeyAt(85, 50, 1000, m, 12, 12), 0);  // D 26 is beyond the range
    // A wide keyboard whose range would run past 127 never reports a key above it.
    for (int x = 2; x < 2000; ++x)
        for (int y : {5, 50}) {
            const int key = KWPianoKeyAt(x, y, 2003, m, 100, 500);
            EXPECT_TRUE(key == 0 || (key >= 100 && key <= 127)) << x;
        }
    EXPECT_EQ(KWPianoKeyAt(5, 5, 100, KWPianoKeyMetrics(4), 12, 12), 0);  // keys 0 pixels wide
}

struct Keyboard {
    KWPianoKeyboard kb;
    int changes = 0;
    Keyboard(KWQLKeyboardMode mode)
    {
        kb.SetBounds(0, 0, 383, 65);
        kb.SetBottomKey(12);
        kb.SetKeyRange(65);
        kb.SetInputMode(mode);
        kb.OnChange = [this](QObject*) { ++changes; };
    }
    std::vector<int> Selected() const
    {
        std::vector<int> keys;
        for (int i = 0; i < kb.GetSelectedKeysCount(); ++i) keys.push_back(kb.GetSelectedKeys(i));
        return keys;
    }
};

TEST(PianoKeyboard, MultipleModeTogglesKeys)
{
    Keyboard k(kbMultiple);
    k.kb.ClearSelectedKeys();
    QTest::mouseClick(&k.kb, Qt::LeftButton, Qt::NoModifier, {25, 50});  // E 16
    QTest::mouseClick(&k.kb, Qt::LeftButton, Qt::NoModifier, {6, 10});   // C# 13
    QTest::mouseClick(&k.kb, Qt::LeftButton, Qt::NoModifier, {75, 50});  // C 24
    EXPECT_EQ(k.Selected(), (std::vector<int>{13, 16, 24}));
    EXPECT_EQ(k.kb.GetSelectedKey(), 0);
    k.kb.SetSelectedKey(40);  // several selected: does nothing
    EXPECT_EQ(k.Selected(), (std::vector<int>{13, 16, 24}));
    QTest::mouseClick(&k.kb, Qt::LeftButton, Qt::NoModifier, {25, 50});
    EXPECT_EQ(k.Selected(), (std::vector<int>{13, 24}));
    EXPECT_EQ(k.changes, 4);
    QTest::mouseClick(&k.kb, Qt::LeftButton, Qt::NoModifier, {1, 50});  // the frame: nothing
    EXPECT_EQ(k.changes, 4);
}

TEST(PianoKeyboard, SingleModeGlidesWithTheMouse)
{
    Keyboard k(kbSingle);
    EXPECT_EQ(k.kb.GetSelectedKey(), 12);  // the bottom key was selected for the single mode
    QTest::mousePress(&k.kb, Qt::LeftButton, Qt::NoModifier, {25, 50});
    DragMove(&k.kb, {35, 50});
    DragMove(&k.kb, {37, 50});  // same key: nothing new
    DragMove(&k.kb, {45, 10});
    QTest::mouseRelease(&k.kb, Qt::LeftButton, Qt::NoModifier, {45, 10});
    EXPECT_EQ(k.Selected(), (std::vector<int>{19}));  // G
    EXPECT_EQ(k.changes, 3);
}

TEST(PianoKeyboard, MomentaryKeysAreReleasedWhereverTheMouseGoes)
{
    Keyboard k(kbMomentary);
    EXPECT_EQ(k.kb.GetSelectedKeysCount(), 0);
    QTest::mousePress(&k.kb, Qt::LeftButton, Qt::NoModifier, {25, 50});
    EXPECT_EQ(k.Selected(), (std::vector<int>{16}));
    DragMove(&k.kb, {35, 50});
    EXPECT_EQ(k.Selected(), (std::vector<int>{17}));
    DragMove(&k.kb, {500, 50});  // off the keys
    QTest::mouseRelease(&k.kb, Qt::LeftButton, Qt::NoModifier, {500, 50});
    EXPECT_TRUE(k.Selected().empty());
    EXPECT_EQ(k.changes, 3);
}

TEST(PianoKeyboard, BottomKeyAndSelectionRules)
{
    Keyboard k(kbSingle);
    k.kb.SetSelectedKey(20);
    k.kb.SetBottomKey(0);
    k.kb.SetBottomKey(128);
    EXPECT_EQ(k.kb.GetBottomKey(), 12);
    k.kb.SetBottomKey(24);  // deselects 20 and, in single mode, selects the new bottom
    EXPECT_EQ(k.Selected(), (std::vector<int>{24}));
    k.kb.SetInputMode(kbMultiple);
    k.kb.SelectKey(30);
    k.kb.SelectKey(127);
    k.kb.SelectKey(128);
    k.kb.SelectKey(0);
    k.kb.SelectKey(-4);
    EXPECT_EQ(k.Selected(), (std::vector<int>{24, 30, 127}));
    EXPECT_FALSE(k.kb.IsKeySelected(128));
    EXPECT_EQ(k.kb.GetSelectedKeys(3), 0);
    EXPECT_EQ(k.kb.GetSelectedKeys(-1), 0);
    k.kb.SetInputMode(kbSingle);  // keeps the first
    EXPECT_EQ(k.Selected(), (std::vector<int>{24}));
    k.kb.SetInputMode(kbMomentary);
    EXPECT_TRUE(k.Selected().empty());
    EXPECT_EQ(k.changes, 0);  // none of these is the user's
}

TEST(PianoKeyboard, PaintsSelectedKeysInTheHighlightColour)
{
    Keyboard k(kbMultiple);
    k.kb.ClearSelectedKeys();
    k.kb.SelectKey(14);
    k.kb.SelectKey(13);
    const QImage image = k.kb.grab().toImage();
    const QColor highlight = k.kb.palette().color(QPalette::Highlight);
    EXPECT_EQ(image.pixel(15, 50), highlight);       // D, below the black keys
    EXPECT_EQ(image.pixel(5, 50), QColor(Qt::white));  // C
    EXPECT_EQ(image.pixel(10, 20), highlight);       // C# (left edge 6 + 1)
    EXPECT_EQ(image.pixel(22, 20), QColor(Qt::black)); // D#
    EXPECT_EQ(image.pixel(11, 50), QColor(Qt::black)); // the line between C and D
}

}  // namespace
