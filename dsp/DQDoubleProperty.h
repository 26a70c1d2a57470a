#pragma once

#include "DQValueProperty.h"

// A double property (type tag 2). Text: general notation with 6 significant digits, so a value
// read back can differ from the one written (1/3 comes back as 0.333333).
class DQDoubleProperty : public DQValueProperty<DQDoubleProperty, double, DQProperty::DoubleType> {
public:
    explicit DQDoubleProperty(double initial = 0.0) noexcept : DQValueProperty(initial) {}

    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;
};
