#pragma once

#include "DQValueProperty.h"

// The two bounds of a range property. No order between them is kept: users compute
// low + t * (high - low), which works either way.
struct DQRange {
    float low = 0.0f;
    float high = 0.0f;

    bool operator==(const DQRange&) const = default;
};

// A range property (type tag 3): a low and a high bound that always travel together as one
// 64-bit atomic. Text: low, one blank, high, each written as a double property writes a double.
class DQRangeProperty : public DQValueProperty<DQRangeProperty, DQRange, DQProperty::RangeType> {
public:
    explicit DQRangeProperty(DQRange initial = {}) noexcept : DQValueProperty(initial) {}
    DQRangeProperty(float low, float high) noexcept : DQValueProperty(DQRange{low, high}) {}

    float GetLow() const noexcept { return Get().low; }
    float GetHigh() const noexcept { return Get().high; }
    // Sets both bounds from two floats, low first.
    void SetFromValue(const float* bounds) noexcept { Set(DQRange{bounds[0], bounds[1]}); }
    using DQValueProperty::SetFromValue;

    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;
};
