/*
 * Tests the trig spline edit: the mapping between unit coordinates and pixels, the step-shortening
 * and segment-intersection helpers, and the comma text, which lists the points starting at the
 * selected one. It also checks that each drawn piece matches the library's path, and covers mouse
 * editing: Shift-click selects, Ctrl-click deletes, a click near the curve inserts, and a drag
 * moves a point or the whole shape. The fixture shows a 151 × 151 edit and counts OnChange calls.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "DQTrigSplinePath.h"
#include "KWTrigSplineEdit.h"

namespace {

// The three points the edit reports when it is created, as x,y pairs joined by ", ".
const QString Default = QStringLiteral("0,0.5, -0.5,-0.2, 0.5,-0.2");

class SplineEditFixture : public ::testing::Test {
protected:
    KWTrigSplineEdit edit;
    int changes = 0;

    void SetUp() override
    {
        edit.resize(151, 151);
        edit.show();
        edit.OnChange = [this](QObject*) { ++changes; };
    }
    // Converts point i to widget pixels; i must be below the current point count.
    QPoint Pixel(int i) const { return edit.Mapping().ToPixel(edit.Points()[static_cast<size_t>(i)]); }
    void Click(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseClick(&edit, Qt::LeftButton, m, p); }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&edit, Qt::LeftButton, {}, from);
        QTest::mouseMove(&edit, to);
        QTest::mouseRelease(&edit, Qt::LeftButton, {}, to);
    }
};

TEST(SplineEditGeometry, MappingAndShortening)
{
    // At 151 pixels the scale is 74 around centre 75, so x -0.5 maps to 75 - 37 = 38, and 37
    // pixels are 37 / 74 = 0.5 units.
    const KWSplineEditMapping m = KWSplineEditMapping::For(151, 151);
    EXPECT_EQ(m.xScale, 74.0f);
    EXPECT_EQ(m.centreX, 75);
    EXPECT_EQ(m.ToPixel({0.0f, 0.5f}), QPoint(75, 38));
    EXPECT_EQ(m.ToPixel({-0.5f, -0.2f}), QPoint(38, 89));
    EXPECT_EQ(m.UnitsX(37.0f), 0.5f);
    // A control too small to draw in maps every offset to nothing instead of dividing by zero.
    const KWSplineEditMapping tiny = KWSplineEditMapping::For(3, 2);
    EXPECT_EQ(tiny.UnitsX(5.0f), 0.0f);
    EXPECT_EQ(tiny.UnitsY(5.0f), 0.0f);

    struct Case {
        float value, delta, expected;
    };
    // With limits ±0.98 a step is cut to reach the limit: 0.9 + 0.3 becomes 0.08. A value already
    // past the limit gets 0 for an outward step but keeps an inward one (0.99 with -0.1).
    const Case cases[] = {{0.5f, 0.3f, 0.3f}, {0.9f, 0.3f, 0.08f}, {-0.9f, -0.3f, -0.08f},
                          {0.99f, 0.1f, 0.0f}, {0.99f, -0.1f, -0.1f}, {-1.5f, -0.1f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(KWShortenStep(c.value, c.delta, -0.98f, 0.98f), c.expected, 1e-6f);
    // The step is cut so both ends stay within 0 to 100: from 10 a step of -20 becomes -10, from
    // 90 a step of 20 becomes 10, and a pair already outside on both sides gets 0.
    EXPECT_EQ(KWShortenSpanStep(10, 50, -20, 100), -10);
    EXPECT_EQ(KWShortenSpanStep(10, 90, 20, 100), 10);
    EXPECT_EQ(KWShortenSpanStep(-5, 120, 3, 100), 0);
}

TEST(SplineEditGeometry, SegmentIntersection)
{
    struct Case {
        QPoint a0, a1, b0, b1;
        bool hit;
    };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},    // crossing
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, false},     // parallel
        {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true},       // touching at an end
        {{0, 0}, {10, 0}, {11, 0}, {20, 0}, false},    // collinear apart
        {{0, 0}, {10, 0}, {5, 0}, {20, 0}, true},      // collinear overlapping
        {{0, 0}, {4, 4}, {5, 5}, {9, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(KWSegmentsIntersect(c.a0, c.a1, c.b0, c.b1), c.hit) << c.b0.x() << "," << c.b0.y();
}

TEST_F(SplineEditFixture, CommaTextRoundTripsAndStartsAtTheSelectedPoint)
{
    EXPECT_EQ(edit.GetCommaText(), Default);
    // Three points give three segments, so the curve closes back on its first point.
    EXPECT_EQ(edit.SegmentCount(), 3);
    edit.SetCommaText(Default);
    EXPECT_EQ(edit.GetCommaText(), Default);
    // Spaces around numbers are dropped, and the text is rewritten as x,y pairs joined by ", ".
    edit.SetCommaText("0.25,0.125,-0.75,0.5, 0,-0.5,  0.3 , -0.3 ");
    EXPECT_EQ(edit.GetCommaText(), "0.25,0.125, -0.75,0.5, 0,-0.5, 0.3,-0.3");
    EXPECT_EQ(edit.SegmentCount(), 4);

    edit.SetCommaText(Default);
    // Shift-click selects point 2, so the text now starts at it: 2, 0, 1. The selection counts as
    // one change.
    Click(Pixel(2), Qt::ShiftModifier);
    EXPECT_EQ(edit.SelectedIndex(), 2);
    EXPECT_EQ(edit.GetCommaText(), "0.5,-0.2, 0,0.5, -0.5,-0.2");
    EXPECT_EQ(changes, 1);
}

TEST_F(SplineEditFixture, TextItCannotUseLeavesThePoints)
{
    // Refused are empty text, an odd count, fewer than three points, a trailing comma, a
    // non-number, an empty field, an infinite value and one outside float range.
    const char* refused[] = {"", "1", "0,0.5, -0.5,-0.2", "0,0.5, -0.5,-0.2, 0.5", "0,0.5, -0.5,-0.2, 0.5,-0.2,",
                             "0,0.5, x,-0.2, 0.5,-0.2", "0,0.5, -0.5,, 0.5,-0.2", "0,0.5, inf,-0.2, 0.5,-0.2",
                             "0,0.5, 1e40,-0.2, 0.5,-0.2"};
    for (const char* text : refused) {
        edit.SetCommaText("0.1,0.1, 0.2,0.2, 0.3,-0.3");
        // Selects point 1, so the text starts with 0.2,0.2.
        Click(Pixel(1), Qt::ShiftModifier);
        edit.SetCommaText(text);
        // After refused text the points, their order and the selection are all unchanged.
        EXPECT_EQ(edit.GetCommaText(), "0.2,0.2, 0.3,-0.3, 0.1,0.1") << text;
        EXPECT_EQ(edit.SelectedIndex(), 1) << text;
    }
}

TEST_F(SplineEditFixture, PiecesPassThroughThePointsAsThePathDoes)
{
    edit.SetCommaText("0.1,0.1, 0.2,-0.3, -0.4,0.6, 0.7,0.8");
    const auto& P = edit.Points();
    // Piece j starts at the point before j in cyclic order, so piece 0 starts at point 3.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(edit.PiecePoint(j, 0), P[static_cast<size_t>((j + 3) % 4)]) << j;

    // The editor draws the same curve the library's path renders: piece j at entry k lies at path
    // position j + 1 - k / 256.
    DQTrigSplinePath path(2048);
    path.SetPoints(edit.GetCommaText().toUtf8().constData());
    for (int j = 0; j < 4; ++j)
        for (int k : {1, 64, 128, 200, 255}) {
            const TFloatPoint e = edit.PiecePoint(j, k);
            float x = 0.0f, y = 0.0f;
            // For example j = 0 and k = 128 give path position 0.5.
            path.GetPoint(static_cast<float>(j + 1 - k / 256.0), x, y);
            EXPECT_NEAR(e.x, x, 2e-3f) << j << " " << k;
            EXPECT_NEAR(e.y, y, 2e-3f) << j << " " << k;
        }
}

TEST_F(SplineEditFixture, CtrlClickDeletesWhileMoreThanThreeRemain)
{
    // With only three points, Ctrl-click removes nothing.
    Click(Pixel(1), Qt::ControlModifier);
    EXPECT_EQ(edit.SegmentCount(), 3);
    EXPECT_EQ(edit.GetEditMode(), emMove);

    struct Case {
        int selected, deleted, selectedAfter;
    };
    // A deletion before the selected point moves the selection down one (2 → 1). Deleting the
    // selected point itself also gives 1, and deleting a later point keeps 2.
    const Case cases[] = {{2, 1, 1}, {2, 2, 1}, {2, 3, 2}, {0, 0, 0}, {0, 2, 0}};
    for (const Case& c : cases) {
        edit.SetCommaText("0,0.6, -0.6,0, 0,-0.6, 0.6,0");
        Click(Pixel(c.selected), Qt::ShiftModifier);
        Click(Pixel(c.deleted), Qt::ControlModifier);
        EXPECT_EQ(edit.SegmentCount(), 3) << c.selected << " " << c.deleted;
        EXPECT_EQ(edit.SelectedIndex(), c.selectedAfter) << c.selected << " " << c.deleted;
    }
}

TEST_F(SplineEditFixture, ClickingTheCurveInsertsAPointThere)
{
    edit.SetCommaText("0,0.6, -0.6,0, 0,-0.6, 0.6,0");
    Click(Pixel(3), Qt::ShiftModifier);  // start point 3
    const TFloatPoint on = edit.PiecePoint(2, 128);  // piece 2 runs from point 1 towards point 0
    // The click lands 3 pixels beside the curve and still inserts.
    const QPoint at = edit.Mapping().ToPixel(on) + QPoint(3, -3);
    Click(at);
    ASSERT_EQ(edit.SegmentCount(), 5);
    EXPECT_EQ(edit.Mapping().ToPixel(edit.Points()[1]), at) << "inserted between points 0 and 1";
    // Inserting at index 1, before the selected point 3, moves the selection to 4.
    EXPECT_EQ(edit.SelectedIndex(), 4);
    EXPECT_EQ(edit.GetEditMode(), emEdit);

    // A click on a marker grabs it, and one far from the curve inserts nothing.
    Click(Pixel(2));
    Click({75, 75});
    EXPECT_EQ(edit.SegmentCount(), 5);
    // Piece 1 runs from the last point to the first: a point there is appended.
    const QPoint tail = edit.Mapping().ToPixel(edit.PiecePoint(1, 128));
    Click(tail);
    ASSERT_EQ(edit.SegmentCount(), 6);
    EXPECT_EQ(edit.Mapping().ToPixel(edit.Points()[5]), tail);
}

TEST_F(SplineEditFixture, DraggedPointsStopAtTheLimit)
{
    // Dragged 500 pixels out in both directions, each coordinate stops at 0.98; each drag's
    // release counts one change.
    Drag(Pixel(0), Pixel(0) + QPoint(500, -500));
    EXPECT_NEAR(edit.Points()[0].x, 0.98f, 1e-6f);
    EXPECT_NEAR(edit.Points()[0].y, 0.98f, 1e-6f);
    Drag(Pixel(1), Pixel(1) + QPoint(-500, 500));
    EXPECT_NEAR(edit.Points()[1].x, -0.98f, 1e-6f);
    EXPECT_NEAR(edit.Points()[1].y, -0.98f, 1e-6f);
    EXPECT_EQ(changes, 2);
}

TEST_F(SplineEditFixture, TheWholeShapeMovesUntilItsMarkersNearAnEdge)
{
    // A press at (140, 140), away from all points and the curve, drags the whole shape left as far
    // as allowed.
    Drag({140, 140}, {-400, 75});  // a press away from points and curve moves the shape
    EXPECT_EQ(edit.GetEditMode(), emMove);
    int left = 1000;
    for (int i = 0; i < 3; ++i) left = std::min(left, Pixel(i).x());
    EXPECT_EQ(left - 2, 5) << "the leftmost marker stops 5 pixels from the edge";
    EXPECT_EQ(edit.PointBox().left(), 0);
    const QString before = edit.GetCommaText();
    // A further drag left moves nothing, yet its release still counts as a change.
    Drag({140, 140}, {100, 140});  // further left: nothing moves
    EXPECT_EQ(edit.GetCommaText(), before);
    EXPECT_EQ(changes, 2) << "every release reports, changed or not";
}

}  // namespace
