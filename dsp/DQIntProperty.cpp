/*
 * Reads and writes the integer as decimal text; StoreRead gets the parse result along with the
 * number.
 */
#include "DQIntProperty.h"

#include "DQPropertyText.h"

std::istream& DQIntProperty::Read(std::istream& in)
{
    int32_t number = 0;
    const bool parsed = DQReadInteger(in, number);
    StoreRead(parsed, number);
    return in;
}

std::ostream& DQIntProperty::Write(std::ostream& out) const
{
    DQWriteInteger(out, Get());
    return out;
}
