/*
 * Tests DQTrigSplinePath, which parses comma-separated x,y pairs into control points and renders a
 * closed curve through them into X and Y sample tables. GetPoint reads a placed point at a float
 * position, where each whole unit is one control point. The tests cover the four basis weight
 * tables, the default single point, table layout and closure, positions that land on control
 * points, wrapping of any float position, rotation, scale and origin, snapping of near-zero
 * coordinates, tolerant parsing, refusal of unusable text and the limits on point count. At folds
 * GetPoint's two output references into one value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "DQTrigSplinePath.h"

namespace {

// Three points, (0,0.5), (-0.5,-0.2) and (0.5,-0.2), are the fewest SetPoints accepts; the
// refused-text test shows that two pairs are rejected.
constexpr const char* Triangle = "0,0.5, -0.5,-0.2, 0.5,-0.2";

struct Placed {
    float x, y;
};

Placed At(const DQTrigSplinePath& path, float position)
{
    Placed p{};
    path.GetPoint(position, p.x, p.y);
    return p;
}

TEST(DQTrigSplinePath, BasisWeightsSumToOneAndMeetTheEndValues)
{
    // GetBasis(0..3) return the four weight tables, indexed by a phase k from 0 to BasisSize - 1;
    // at each k the four weights must sum to 1.
    DQTrigSplinePath path(16);
    const float* A = path.GetBasis(0);
    const float* B = path.GetBasis(1);
    const float* C = path.GetBasis(2);
    const float* D = path.GetBasis(3);
    for (uint32_t k = 0; k < DQTrigSplinePath::BasisSize; ++k)
        ASSERT_NEAR(A[k] + B[k] + C[k] + D[k], 1.0f, 1e-6f) << k;
    // At k = 0 all the weight lies on the third table, and at k = 1024 all of it lies on the
    // second.
    EXPECT_EQ(A[0], 0.0f);
    EXPECT_EQ(B[0], 0.0f);
    EXPECT_EQ(C[0], 1.0f);
    EXPECT_EQ(D[0], 0.0f);
    EXPECT_NEAR(A[1024], 0.0f, 1e-7f);
    EXPECT_NEAR(B[1024], 1.0f, 1e-7f);
    EXPECT_NEAR(C[1024], 0.0f, 1e-7f);
    EXPECT_NEAR(D[1024], 0.0f, 1e-7f);
}

TEST(DQTrigSplinePath, ConstructionHoldsOnePointAndReturnsTheOrigin)
{
    // A new path holds one point and uses all 2048 samples.
    DQTrigSplinePath path(2048);
    EXPECT_EQ(path.GetPointCount(), 1u);
    EXPECT_EQ(path.GetUsedSamples(), 2048u);
    path.SetOrigin(0.25f, -0.75f);
    // With a single point, every position, including 5.0 past the path's end, returns the origin.
    for (float pos : {0.0f, 0.3f, 5.0f}) {
        const Placed p = At(path, pos);
        EXPECT_FLOAT_EQ(p.x, 0.25f);
        EXPECT_FLOAT_EQ(p.y, -0.75f);
    }
}

TEST(DQTrigSplinePath, ThreePointsRenderWholeSegmentsAndCloseTheTable)
{
    DQTrigSplinePath path(2048);
    path.SetPoints(Triangle);
    EXPECT_EQ(path.GetPointCount(), 3u);
    // Each segment gets a whole number of samples: 2048 / 3 rounds down to 682, and 3 * 682 = 2046
    // samples are used.
    EXPECT_EQ(path.GetUsedSamples(), 2046u);
    // Entry 2046, just past the used range, repeats entry 0, which closes the table.
    EXPECT_EQ(path.GetXTable()[2046], path.GetXTable()[0]);
    EXPECT_EQ(path.GetYTable()[2046], path.GetYTable()[0]);
    // Segment boundaries are control points: the path starts at point n - 2.
    EXPECT_NEAR(path.GetXTable()[0], -0.5f, 1e-6f);
    EXPECT_NEAR(path.GetYTable()[0], -0.2f, 1e-6f);
    // Segment boundaries fall at multiples of 682: entry 0 is point 1, entry 682 is point 2 (x
    // 0.5) and entry 1364 is point 0 (0, 0.5).
    EXPECT_NEAR(path.GetXTable()[682], 0.5f, 1e-6f);
    EXPECT_NEAR(path.GetXTable()[1364], 0.0f, 1e-6f);
    EXPECT_NEAR(path.GetYTable()[1364], 0.5f, 1e-6f);
}

TEST(DQTrigSplinePath, IntegerPositionsLandOnControlPoints)
{
    struct Case {
        const char* text;
        float position;
        float x, y;
    };
    // Position p lands on control point (p + n - 2) mod n; for the four-point text, position 0
    // gives point 2 (-0.4,0.6) and position 3 gives point 1 (0.2,-0.3).
    const Case cases[] = {
        {Triangle, 0.0f, -0.5f, -0.2f},
        {Triangle, 1.0f, 0.5f, -0.2f},
        {Triangle, 2.0f, 0.0f, 0.5f},  // x = 0, y > 0 keeps its place
        {"0.1,0.1, 0.2,-0.3, -0.4,0.6, 0.7,0.8", 0.0f, -0.4f, 0.6f},
        {"0.1,0.1, 0.2,-0.3, -0.4,0.6, 0.7,0.8", 2.0f, 0.1f, 0.1f},
        {"0.1,0.1, 0.2,-0.3, -0.4,0.6, 0.7,0.8", 3.0f, 0.2f, -0.3f},
    };
    for (const Case& c : cases) {
        DQTrigSplinePath path(2048);
        path.SetPoints(c.text);
        const Placed p = At(path, c.position);
        EXPECT_NEAR(p.x, c.x, 1e-5f) << c.text << " @ " << c.position;
        EXPECT_NEAR(p.y, c.y, 1e-5f) << c.text << " @ " << c.position;
    }
}

TEST(DQTrigSplinePath, PositionsWrapOntoThePath)
{
    DQTrigSplinePath path(2048);
    path.SetPoints(Triangle);
    const Placed half = At(path, 0.5f);
    // The period is the point count, 3: positions 3.5 and 6.5 are one and two periods above 0.5,
    // and -2.5 and -5.5 are one and two periods below.
    for (float pos : {3.5f, -2.5f, 6.5f, -5.5f}) {
        const Placed p = At(path, pos);
        EXPECT_NEAR(p.x, half.x, 1e-5f) << pos;
        EXPECT_NEAR(p.y, half.y, 1e-5f) << pos;
    }
    // Positions that repeated subtraction could never bring home, and values that are not numbers,
    // still give a point on the path.
    const Placed start = At(path, 0.0f);
    // Each input must come back within 1e-3 of the start. -1e-9 and the float just below 3 lie a
    // hair before the start of the closed path. At 1e30 a float has no fractional bits left, and
    // infinity and NaN have no position at all.
    for (float pos : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN(), -1e-9f, std::nextafter(3.0f, 0.0f)}) {
        const Placed p = At(path, pos);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << pos;
        EXPECT_NEAR(p.x, start.x, 1e-3f) << pos;
        EXPECT_NEAR(p.y, start.y, 1e-3f) << pos;
    }
}

TEST(DQTrigSplinePath, PlacementRotatesScalesAndMoves)
{
    struct Case {
        double rotation, scale;
        float ox, oy;
        float x, y;
    };
    // The unplaced point (1, 0) at position 0.
    const Case cases[] = {
        {0.0, 1.0, 0.0f, 0.0f, 1.0f, 0.0f},
        {1.5707963, 1.0, 0.0f, 0.0f, 0.0f, 1.0f},
        {0.0, 2.0, 0.0f, 0.0f, 2.0f, 0.0f},
        {1.5707963, 2.0, 0.5f, -0.5f, 0.5f, 1.5f},
        {3.1415926, 1.0, 0.0f, 0.0f, -1.0f, 0.0f},
    };
    // The origin is added after rotating and scaling. In the fourth case, (1,0) turns a quarter to
    // (0,1), doubles to (0,2) and then shifts by (0.5,-0.5) to (0.5,1.5). A positive rotation in
    // radians turns counter-clockwise.
    for (const Case& c : cases) {
        DQTrigSplinePath path(2048);
        // Point 1, (1,0), is the one at position 0, since (0 + 3 - 2) mod 3 = 1.
        path.SetPoints("0,0.5, 1,0, -0.5,-0.5");
        path.SetRotation(c.rotation);
        path.SetScale(c.scale);
        path.SetOrigin(c.ox, c.oy);
        const Placed p = At(path, 0.0f);
        EXPECT_NEAR(p.x, c.x, 1e-5f) << c.rotation << " " << c.scale;
        EXPECT_NEAR(p.y, c.y, 1e-5f) << c.rotation << " " << c.scale;
    }
}

TEST(DQTrigSplinePath, CoordinatesNearZeroAreCleared)
{
    DQTrigSplinePath path(2048);
    // Control point 1 lies at x = 0.0004: read as 0 before placing, so x comes back exactly 0.
    path.SetPoints("0.3,0.3, 0.0004,0.5, -0.5,-0.5");
    // Position 0 is point 1, the point whose x was written as 0.0004.
    Placed p = At(path, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
    // A placed coordinate inside +-1e-6 is returned as 0.
    path.SetOrigin(5e-7f, 0.0f);
    p = At(path, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
    path.SetOrigin(5e-6f, 0.0f);
    p = At(path, 0.0f);
    EXPECT_NEAR(p.x, 5e-6f, 1e-7f);
}

TEST(DQTrigSplinePath, ParsingReadsPairsAndToleratesOddText)
{
    struct Case {
        const char* text;
        uint32_t count;
        float lastX, lastY;  // the last point, found at position count - 1 (point count - 3 wraps)
    };
    const Case cases[] = {
        {"0,0.5,-0.5,-0.2,0.5,-0.2", 3, 0.5f, -0.2f},
        {"  +0.25 , 5e-1,  -.5,-2E-1, 0.5,-0.2,", 3, 0.5f, -0.2f},  // blanks, signs, exponents, trailing comma
        {"abc,0.5, -0.5,x, 0.5,-0.2", 3, 0.5f, -0.2f},              // text that is no number reads 0
        {"0,0.5, -0.5,-0.2, 0.5,-0.2, 0.9", 3, 0.5f, -0.2f},         // a lone trailing value is dropped
        {"1e99,0.5, -0.5,-0.2, 0.5,-0.2", 3, 0.5f, -0.2f},           // beyond float range reads 0
    };
    // Each case must parse to three points, the last being (0.5,-0.2); dropped or unreadable
    // values must not shift how the remaining values pair up.
    for (const Case& c : cases) {
        DQTrigSplinePath path(2048);
        path.SetPoints(c.text);
        EXPECT_EQ(path.GetPointCount(), c.count) << c.text;
        // Position 1 of a three-point path is control point 2, the last one.
        const Placed p = At(path, 1.0f);
        EXPECT_NEAR(p.x, c.lastX, 1e-5f) << c.text;
        EXPECT_NEAR(p.y, c.lastY, 1e-5f) << c.text;
    }
    // Position 2 lands on point 0, whose unreadable x text "abc" reads as exactly 0 and whose y
    // still reads 0.5.
    DQTrigSplinePath path(2048);
    path.SetPoints("abc,0.5, -0.5,x, 0.5,-0.2");
    const Placed first = At(path, 2.0f);
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_NEAR(first.y, 0.5f, 1e-6f);
}

TEST(DQTrigSplinePath, TextsItCannotUseKeepThePreviousPath)
{
    // The refused texts are empty, blank, commas only, null, and texts with fewer than three whole
    // pairs. The path set before must stay as it was, compared with exact equality.
    const char* refused[] = {"", "0,0.5, -0.5,-0.2", "0,0.5, -0.5", "   ", ",,,", nullptr};
    for (const char* text : refused) {
        DQTrigSplinePath path(2048);
        path.SetPoints(Triangle);
        const Placed before = At(path, 0.7f);
        path.SetPoints(text);
        EXPECT_EQ(path.GetPointCount(), 3u) << (text ? text : "null");
        const Placed after = At(path, 0.7f);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    }
}

TEST(DQTrigSplinePath, PointCountIsBoundedByTheLimitAndTheCapacity)
{
    std::string many;
    // This builds 150 pairs, more than the path accepts; the x values cycle through seven steps of
    // 0.1.
    for (int i = 0; i < 150; ++i) many += std::to_string(i % 7 * 0.1) + ",0.5, ";
    DQTrigSplinePath big(2048);
    big.SetPoints(many.c_str());
    // The excess points are cut down to MaxPoints, and entry 2000 repeats entry 0, closing the
    // table as in the three-point case.
    EXPECT_EQ(big.GetPointCount(), DQTrigSplinePath::MaxPoints);
    EXPECT_EQ(big.GetUsedSamples(), 2000u);
    EXPECT_EQ(big.GetXTable()[2000], big.GetXTable()[0]);

    // More points than samples: the small path keeps what it had and stays readable.
    DQTrigSplinePath small(4);
    // Four samples hold four points at one sample each. A fifth point would need more samples than
    // exist, so that text is refused and the four-point path remains.
    small.SetPoints("0,0, 1,0, 0,1, 1,1");
    EXPECT_EQ(small.GetPointCount(), 4u);
    EXPECT_EQ(small.GetUsedSamples(), 4u);
    small.SetPoints("0,0, 1,0, 0,1, 1,1, 0.5,0.5");
    EXPECT_EQ(small.GetPointCount(), 4u);
    for (float pos : {0.0f, 1.5f, 3.999f}) {
        const Placed p = At(small, pos);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }

    // A path with zero samples refuses even three points, keeps its single default point and
    // returns (0,0) for any position.
    DQTrigSplinePath empty(0);
    empty.SetPoints(Triangle);
    EXPECT_EQ(empty.GetPointCount(), 1u);
    const Placed p = At(empty, 0.5f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}

}  // namespace
