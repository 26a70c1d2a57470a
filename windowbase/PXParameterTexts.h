#pragma once

#include <QString>

class DQPropertyInfo;
class DQPropertyUnits;
class KWNumberEdit;
class PXContraption;

// Texts the mapping dialogs show about a parameter.

// The units a parameter's values are shown in: its own, else the abstract units (a plain number).
const DQPropertyUnits& PXUnitsOf(const DQPropertyInfo& info);

// "TestGen_1.Frequency": the contraption's instance name, ".", and the property's name.
QString PXParameterFullName(const PXContraption& contraption, const char* propertyName);

// The parameter's total range, one form for every dialog that shows it: "true or false" for a
// bool; "%d to %d" of the truncated bounds for an integer in abstract units; "-100% (left) to
// 100% (right)" for panning units; otherwise the units' text of the minimum, " to ", and that of
// the maximum.
QString PXTotalRangeText(const DQPropertyInfo& info);

// The number `units` show for a stored value, in display units and with as many decimals as the
// units' own text of that value gives ("-6.00 dB" reads "-6.00", "440.00 Hz" "440.00", "50%"
// "50"; a text without a number takes the decimals of the widest text of `minimum` .. `maximum`):
// the value as the value hint and the range label show it, without the unit. A value at or below
// `minimum` that the units show as a word reads that word (PXMinimumWord: "-oo" for a gain's
// silence). Empty when the value has no finite display number.
QString PXDisplayNumberText(const DQPropertyUnits& units, double stored, double minimum, double maximum);

// The word `units` show in place of a number for a property's `minimum`, without the unit ("-oo"
// for a gain of 0, whose text is "-oo dB"); empty when they show a number there. A number edit
// shows it for its minimum and takes it when typed (KWNumberEdit::SetMinText).
QString PXMinimumWord(const DQPropertyUnits& units, double minimum);

// The stored value of `shown` (display units) for a property whose lowest value is `minimum`:
// the minimum itself where the units show it as a word and `shown` lies at or below the
// minimum's display value (a typed "-oo" stores a gain of exactly 0), else the units' conversion.
double PXStoredValue(const DQPropertyUnits& units, double shown, double minimum);

// A number edit for values of the property `info` in `units`: integers only or not, bounded by the
// display values of the property's minimum and maximum, with the units' word for the minimum
// (PXMinimumWord) where it is the lower bound.
void PXSetEditRange(KWNumberEdit& edit, const DQPropertyUnits& units, const DQPropertyInfo& info, bool integers);
// Shows a stored value of `info` in an edit set up by PXSetEditRange, as the units show it
// (PXDisplayNumberText; an integers-only edit its number). Fires nothing.
void PXShowStoredValue(KWNumberEdit& edit, const DQPropertyUnits& units, const DQPropertyInfo& info, double stored);

// The shortest decimal text that reads back as `value` ("0.2" for the float nearest 0.2, whose
// double is 0.200000002980232), without an exponent: a 32-bit value as it was typed.
QString PXFloatText(float value);

// The preset entry's range.
inline constexpr const char* PXPresetRangeText = "1 to 20";
