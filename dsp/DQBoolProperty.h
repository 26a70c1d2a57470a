#pragma once

#include "DQValueProperty.h"

// An on/off property (type tag 0). Text: "1" or "0"; reading any other integer fails the stream.
class DQBoolProperty : public DQValueProperty<DQBoolProperty, bool, DQProperty::BoolType> {
public:
    explicit DQBoolProperty(bool initial = false) noexcept : DQValueProperty(initial) {}

    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;
};
