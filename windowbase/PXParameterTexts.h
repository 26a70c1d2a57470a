#pragma once

#include <QString>

class DQPropertyInfo;
class DQPropertyUnits;
class PXContraption;

// Texts the mapping dialogs show about a parameter.

// "TestGen_1.Frequency": the contraption's instance name, ".", and the property's name.
QString PXParameterFullName(const PXContraption& contraption, const char* propertyName);

// The parameter's total range, one form for every dialog that shows it: "true or false" for a
// bool; "%d to %d" of the truncated bounds for an integer in abstract units; "-100% (left) to
// 100% (right)" for panning units; otherwise the units' text of the minimum, " to ", and that of
// the maximum.
QString PXTotalRangeText(const DQPropertyInfo& info);

// The number `units` show for a stored value, in display units and with as many decimals as the
// units' own text of that value gives ("-6.00 dB" reads "-6.00", "440.00 Hz" "440.00", "50%"
// "50"; a text without a number, as "-oo dB", takes the decimals of the widest text of
// `minimum` .. `maximum`): the value as the value hint and the range label show it, without the
// unit. Empty when the value has no finite display number.
QString PXDisplayNumberText(const DQPropertyUnits& units, double stored, double minimum, double maximum);

// The preset entry's range.
inline constexpr const char* PXPresetRangeText = "1 to 20";
