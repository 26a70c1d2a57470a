/*
 * Reads and writes the value's text through shared helpers; Read passes StoreRead the parse result
 * and number.
 */
#include "DQDoubleProperty.h"

#include "DQPropertyText.h"

std::istream& DQDoubleProperty::Read(std::istream& in)
{
    double number = 0.0;
    const bool parsed = DQReadDouble(in, number);
    StoreRead(parsed, number);
    return in;
}

std::ostream& DQDoubleProperty::Write(std::ostream& out) const
{
    DQWriteDouble(out, Get());
    return out;
}
