#pragma once

#include <cstdint>

#include "DQValueProperty.h"

// A signed 32-bit integer property (type tag 1). Text: the decimal integer.
class DQIntProperty : public DQValueProperty<DQIntProperty, int32_t, DQProperty::IntType> {
public:
    explicit DQIntProperty(int32_t initial = 0) noexcept : DQValueProperty(initial) {}

    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;
};
