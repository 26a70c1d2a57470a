/*
 * Checks the mapping between a control's value and its 0..1 position on linear, logarithmic and
 * octave scales, how out-of-range values and ranges a scale cannot map are handled, and how
 * automatic tick values are bounded. Table cases are checked in both directions, so each row fixes
 * a forward mapping and its inverse together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KWValueMapping.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row serves both directions: value inside min..max on scale maps to position, and position
// maps back to value.
struct MappingCase {
    KWValueScale scale;
    double min, max, value, position;
};

TEST(ValueMapping, MapsValuesToPositionsAndBack)
{
    // On the logarithmic and octave rows the midpoint 0.5 falls on the geometric mean of the
    // bounds: sqrt(1 × 100) = 10, sqrt(20 × 20000) ≈ 632.455532, sqrt(1 × 24) ≈ 4.898979; on the
    // octave row 1..16, value 2 is one doubling of four, so 0.25.
    const MappingCase cases[] = {
        {KWValueScale::Linear, 0, 1, 0.25, 0.25},
        {KWValueScale::Linear, -1, 1, 0, 0.5},
        {KWValueScale::Logarithmic, 1, 100, 10, 0.5},
        {KWValueScale::Logarithmic, 20, 20000, 632.455532, 0.5},
        {KWValueScale::Octave, 1, 24, 4.898979, 0.5},
        {KWValueScale::Octave, 1, 16, 2, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(KWValueToPosition(c.value, c.min, c.max, c.scale), c.position, 1e-6);
        // The expected values are rounded to six decimals, so the inverse check uses a looser
        // tolerance than the forward one.
        EXPECT_NEAR(KWPositionToValue(c.position, c.min, c.max, c.scale), c.value, 1e-5);
    }
}

TEST(ValueMapping, OutOfRangeClampsBeforeTheScaleIsLookedAt)
{
    // Above Max wins over below Min, and neither reaches the logarithm.
    EXPECT_EQ(KWValueToPosition(5, 0, 1, KWValueScale::Linear), 1.0);
    EXPECT_EQ(KWValueToPosition(-3, 0, 1, KWValueScale::Linear), 0.0);
    EXPECT_EQ(KWValueToPosition(0, 1, 100, KWValueScale::Logarithmic), 0.0);
    EXPECT_EQ(KWValueToPosition(-1, 1, 100, KWValueScale::Octave), 0.0);
    EXPECT_EQ(KWValueToPosition(std::numeric_limits<double>::infinity(), 1, 100, KWValueScale::Logarithmic), 1.0);
}

TEST(ValueMapping, RangesTheScaleCannotMapGiveFiniteResults)
{
    struct Case {
        KWValueScale scale;
        double min, max, value;
    };
    const Case cases[] = {
        {KWValueScale::Linear, 3, 3, 3},          // empty range: 0 / 0
        {KWValueScale::Logarithmic, 0, 100, 10},  // log10(0)
        {KWValueScale::Octave, -4, 4, 1},         // log of a negative bound
        {KWValueScale::Linear, 0, 1, kNaN},
    };
    for (const auto& c : cases) {
        const double p = KWValueToPosition(c.value, c.min, c.max, c.scale);
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        EXPECT_TRUE(std::isfinite(KWPositionToValue(0.5, c.min, c.max, c.scale)));
    }
    EXPECT_EQ(KWLinearFraction(2, 2, 2), 0.0);
}

TEST(ValueMapping, AutomaticTicksAreBoundedForAnySpacing)
{
    // Ticks lie strictly inside the range: neither 0 nor 1 is included.
    EXPECT_EQ(KWAutoTickValues(0, 1, 0.25), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_TRUE(KWAutoTickValues(0, 1, 0).empty());
    EXPECT_TRUE(KWAutoTickValues(0, 1, -1).empty());
    EXPECT_TRUE(KWAutoTickValues(0, 1, kNaN).empty());
    EXPECT_TRUE(KWAutoTickValues(1, 0, 0.1).empty());
    // A spacing too small to move the value, or far too many ticks, ends the loop.
    EXPECT_TRUE(KWAutoTickValues(1e17, 2e17, 1).empty());
    EXPECT_EQ(KWAutoTickValues(0, 1, 1e-12).size(), static_cast<size_t>(kMaxAutoTicks));
    EXPECT_EQ(KWAutoTickValues(0, std::numeric_limits<double>::infinity(), 1).size(),
              static_cast<size_t>(kMaxAutoTicks));
}

}  // namespace
