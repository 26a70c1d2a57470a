#pragma once

#include <array>
#include <cstdint>

#include "DQValueProperty.h"

using DQ8Chars = std::array<int8_t, 8>;

// Eight signed bytes in one property (type tag 6), for example the note numbers of eight sequencer
// steps. The eight travel together as one 64-bit atomic. Text: each value as a signed decimal
// integer followed by one blank, the last one included; reading keeps the low 8 bits of each.
class DQ8CharsProperty : public DQValueProperty<DQ8CharsProperty, DQ8Chars, DQProperty::EightCharsType> {
public:
    explicit DQ8CharsProperty(DQ8Chars initial = {}) noexcept : DQValueProperty(initial) {}

    // One of the eight values; 0 for an index outside 0..7.
    int8_t GetChar(int index) const noexcept { return index >= 0 && index < 8 ? Get()[static_cast<size_t>(index)] : 0; }
    // Stores eight values from `values` and sets the changed bit. Any thread.
    void SetChars(const int8_t* values) noexcept;
    // Stores one of the eight values (an index outside 0..7 is ignored) and sets the changed bit.
    void SetChar(int index, int8_t newValue) noexcept;

    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;
};
