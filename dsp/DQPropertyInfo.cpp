/*
 * Builds a property description, turning a null name into an empty one and throwing
 * std::invalid_argument when no units are given.
 */
#include "DQPropertyInfo.h"

#include <stdexcept>

DQPropertyInfo::DQPropertyInfo(const char* name_, uint16_t typeTag_, const DQPropertyUnits* units_, double minimum_,
                               double maximum_, bool persistent_)
    : name(name_ ? name_ : ""), typeTag(typeTag_), units(units_), minimum(minimum_), maximum(maximum_),
      persistent(persistent_)
{
    if (!units) throw std::invalid_argument("a property needs display units");
}
