/*
 * Text form of a range property: two doubles, low then high, with one blank between; values read
 * are narrowed to float.
 */
#include "DQRangeProperty.h"

#include <ostream>

#include "DQPropertyText.h"

std::istream& DQRangeProperty::Read(std::istream& in)
{
    double low = 0.0;
    double high = 0.0;
    // Short-circuit: the high bound is read only when the low bound parsed.
    const bool parsed = DQReadDouble(in, low) && DQReadDouble(in, high);
    StoreRead(parsed, DQRange{static_cast<float>(low), static_cast<float>(high)});
    return in;
}

std::ostream& DQRangeProperty::Write(std::ostream& out) const
{
    const DQRange range = Get();
    DQWriteDouble(out, range.low);
    out << ' ';
    DQWriteDouble(out, range.high);
    return out;
}
