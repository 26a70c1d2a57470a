/*
 * Gives the on/off property its text form: one integer is read, and '1' or '0' is written.
 */
#include "DQBoolProperty.h"

#include <istream>
#include <ostream>

#include "DQPropertyText.h"

std::istream& DQBoolProperty::Read(std::istream& in)
{
    int32_t number = 0;
    bool parsed = DQReadInteger(in, number);
    // A number other than 0 or 1 fails the stream and is passed on as unparsed.
    if (parsed && number != 0 && number != 1) {
        in.setstate(std::ios::failbit);
        parsed = false;
    }
    StoreRead(parsed, number == 1);
    return in;
}

std::ostream& DQBoolProperty::Write(std::ostream& out) const { return out << (Get() ? '1' : '0'); }
