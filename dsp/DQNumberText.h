#pragma once

#include <string>

// Locale-independent number texts. Every number the library shows uses "." as the decimal point
// whatever the process's C or C++ locale says, so these go through std::to_chars and never
// through printf or streams.
//
// Values that are not finite never reach an integer conversion: infinity is written "oo" (with
// "-" when negative, and "+" when a sign is asked for) and NaN is written "nan".

// The text of printf's "%.<decimals>f" (or "%+.<decimals>f" when showPlus is set) in the C locale.
// Negative decimals count as 0.
std::string DQFixedText(double value, int decimals, bool showPlus = false);

// The text of printf's "%.<significant>g" in the C locale: fixed notation without trailing zeros
// for ordinary magnitudes, scientific notation for very large or very small ones.
std::string DQGeneralText(double value, int significant);

// `text` right-aligned in `width` characters, as printf's field width does.
std::string DQPadLeft(std::string text, std::size_t width);
