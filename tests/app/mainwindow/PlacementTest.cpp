/*
 * Tests the placement functions for the main window and the notes window. Each function takes
 * stored bounds and the screen geometry and returns the rectangle to show. Each case table pairs
 * stored bounds with the expected rectangle, checked by one call.
 */
#include <gtest/gtest.h>

#include <QRect>

#include <climits>
#include <vector>

#include "PXWindowPlacement.h"
#include "TNotesForm.h"

TEST(MainWindowPlacement, StoredRectanglesComeBackOnTheScreen)
{
    // A 1024x768 screen with a 320x200 minimum window size.
    const QRect screen(0, 0, 1024, 768);
    const std::vector<QRect> screens{screen};
    const QSize minimum(320, 200);
    struct Case {
        const char* what;
        PXWindowBounds stored;
        QRect expected;
    };
    // Worked numbers: a 600x400 window brought back is centred at (1024 - 600) / 2 = 212 or (768 -
    // 400) / 2 = 184; left -590 leaves 10 pixels on the screen and is kept, while -595 leaves 5
    // and is centred; width 2000 is cut to 1024, but 1034 is kept.
    const Case cases[] = {
        {"on the screen", {100, 50, 600, 400}, {100, 50, 600, 400}},
        {"left at 5000 comes back centred", {5000, 50, 600, 400}, {212, 50, 600, 400}},
        {"10 pixels shown are enough", {-590, 50, 600, 400}, {-590, 50, 600, 400}},
        {"fewer than 10 pixels shown", {-595, 50, 600, 400}, {212, 50, 600, 400}},
        {"top above the screen", {100, -5, 600, 400}, {100, 184, 600, 400}},
        {"top below the screen", {100, 800, 600, 400}, {100, 184, 600, 400}},
        {"wider than the screen", {0, 0, 2000, 400}, {0, 0, 1024, 400}},
        {"up to 10 pixels wider is kept", {0, 0, 1034, 400}, {0, 0, 1034, 400}},
        {"too small", {10, 10, 0, -40}, {10, 10, 320, 200}},
        {"damaged to the limits", {INT_MAX, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) EXPECT_EQ(PXPlacedMainWindow(c.stored, screen, screens, minimum), c.expected) << c.what;
}

TEST(MainWindowPlacement, TwoScreensOfDifferentHeights)
{
    // A 1920x1080 screen with a 1024x768 one to its right: the desktop's bounding rectangle has a hole
    // below the second screen.
    const std::vector<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1024, 768}};
    // The bounding rectangle goes in as the screen argument, and the screens list tells the
    // placement where the hole is.
    const QRect desktop = screens[0].united(screens[1]);
    // On the second screen: kept.
    EXPECT_EQ(PXPlacedMainWindow(PXWindowBounds{2000, 100, 800, 600}, desktop, screens, {320, 200}), QRect(2000, 100, 800, 600));
    // Its title bar in the hole: brought onto the first screen.
    const QRect placed = PXPlacedMainWindow(PXWindowBounds{2000, 900, 800, 150}, desktop, screens, {320, 200});
    // Only the top-left corner is checked, and it must lie on the first screen.
    EXPECT_TRUE(screens[0].contains(placed.topLeft())) << placed.x() << "," << placed.y();
}

TEST(NotesWindowPlacement, CasesOfTheStoredPosition)
{
    const QRect screen(0, 0, 1024, 768);
    const QPoint anchor(1000, 100);  // the properties pane's top-right corner
    struct Case {
        const char* what;
        PXWindowBounds bounds;
        QRect expected;
    };
    // kNoPosition in both x and y marks a notes window that has never been shown.
    const int none = TNotesForm::kNoPosition;
    // Worked numbers: on first show, x is 1000 - 5 - 308 = 687 and y is 100 + 5 = 105; a left of
    // 1014 becomes 1024 - 15 = 1009, and a top of 758 becomes 768 - 15 = 753.
    const Case cases[] = {
        {"first show: top-right corner 5 left and 5 below the pane's", {none, none, 308, 177}, {687, 105, 308, 177}},
        {"on the screen: kept", {200, 300, 308, 177}, {200, 300, 308, 177}},
        {"beyond the right edge: at the pane's corner", {1100, 300, 308, 177}, {687, 300, 308, 177}},
        {"10 pixels from the right edge: pulled back to 15", {1014, 300, 308, 177}, {1009, 300, 308, 177}},
        {"10 pixels from the bottom: pulled back to 15", {200, 758, 308, 177}, {200, 753, 308, 177}},
        {"negative top: below the pane's corner", {200, -20, 308, 177}, {200, 105, 308, 177}},
        {"wider and higher than the screen", {0, 0, 3000, 2000}, {0, 0, 1024, 768}},
        {"a damaged size becomes the minimum", {10, 10, -5, 0}, {10, 10, TNotesForm::kMinWidth, TNotesForm::kMinHeight}},
    };
    for (const Case& c : cases) EXPECT_EQ(PXNotesWindowPlacement(c.bounds, screen, anchor), c.expected) << c.what;
    // A pane corner near the left edge never puts the window off the screen.
    EXPECT_EQ(PXNotesWindowPlacement(PXWindowBounds{none, none, 308, 177}, screen, QPoint(100, 50)).x(), 0);
}
