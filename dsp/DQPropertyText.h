#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>

class DQProperty;

// Text primitives of properties, property tables and presets. Numbers are written and read with
// "." as the decimal separator and without digit grouping whatever locale the stream carries, so
// documents read back the same on every machine.

// A double in general notation with the stream's precision: 6 significant digits for a stream in
// its default state (1/3 is written 0.333333, 440 as 440, 1e-07 with an exponent).
void DQWriteDouble(std::ostream& out, double value);
void DQWriteInteger(std::ostream& out, int64_t value);

// Skip white space, then read one number. When no number parses (or the integer does not fit in
// 32 bits) the stream is failed and `value` is left alone. Never reads past the number's end.
bool DQReadDouble(std::istream& in, double& value);
bool DQReadInteger(std::istream& in, int32_t& value);

// Value lists: "{ ", the values each in its own text form joined by ", ", then " }". No names:
// values match properties by position.
std::ostream& DQWritePropertyList(std::ostream& out, std::span<DQProperty* const> properties);
// Extracts the next non-blank character; fails the stream unless it is "{".
bool DQReadOpeningBrace(std::istream& in);
// After the opening brace: reads values into `properties` in order until the closing brace.
// Properties without a value in the text keep theirs; values beyond the last property are skipped
// (quoted texts among them whole) up to the closing brace. A bad separator, a value that does not
// parse or the end of the input fails the stream; the values read before stay.
std::istream& DQReadPropertyList(std::istream& in, std::span<DQProperty* const> properties);
