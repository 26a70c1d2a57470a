/*
 * Reads and writes the eight signed bytes of the property, as a whole through Set, one element
 * through Modify, and as text through the shared integer helpers.
 */
#include "DQ8CharsProperty.h"

#include <ostream>

#include "DQPropertyText.h"

void DQ8CharsProperty::SetChars(const int8_t* values) noexcept
{
    DQ8Chars chars;
    for (size_t k = 0; k < chars.size(); ++k) chars[k] = values[k];
    Set(chars);
}

void DQ8CharsProperty::SetChar(int index, int8_t newValue) noexcept
{
    if (index < 0 || index >= 8) return;
    Modify([&](DQ8Chars& chars) { chars[static_cast<size_t>(index)] = newValue; });
}

std::istream& DQ8CharsProperty::Read(std::istream& in)
{
    DQ8Chars chars{};
    bool parsed = true;
    for (size_t k = 0; parsed && k < chars.size(); ++k) {
        int32_t number = 0;
        parsed = DQReadInteger(in, number);
        // Only the low 8 bits of each number are kept: 200 is stored as -56 and 256 as 0.
        chars[k] = static_cast<int8_t>(static_cast<uint8_t>(number & 0xFF));
    }
    // Reading stops at the first number that fails to parse.
    StoreRead(parsed, chars);
    return in;
}

std::ostream& DQ8CharsProperty::Write(std::ostream& out) const
{
    for (const int8_t value : Get()) {
        DQWriteInteger(out, value);
        out << ' ';
    }
    return out;
}
