#pragma once

#include <QString>

class DQPropertyInfo;
class PXContraption;

// Texts the mapping dialogs show about a parameter.

// "TestGen_1.Frequency": the contraption's instance name, ".", and the property's name.
QString PXParameterFullName(const PXContraption& contraption, const char* propertyName);

// The parameter's total range, one form for every dialog that shows it: "true or false" for a
// bool; "%d to %d" of the truncated bounds for an integer in abstract units; "-100% (left) to
// 100% (right)" for panning units; otherwise the units' text of the minimum, " to ", and that of
// the maximum.
QString PXTotalRangeText(const DQPropertyInfo& info);

// The preset entry's range.
inline constexpr const char* PXPresetRangeText = "1 to 20";
