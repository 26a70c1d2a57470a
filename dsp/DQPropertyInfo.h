#pragma once

#include <cstdint>
#include <string>

class DQPropertyUnits;

// The class-wide description of one property: its name, type tag, display units, the range that
// controls and controllers map onto, and whether it belongs to the text form, presets and
// documents. A property whose minimum equals its maximum has no range (no controller is made).
class DQPropertyInfo {
public:
    // `units` is a display-unit singleton, never null.
    DQPropertyInfo(const char* name, uint16_t typeTag, const DQPropertyUnits* units, double minimum,
                   double maximum, bool persistent);
    DQPropertyInfo(const DQPropertyInfo&) = delete;
    DQPropertyInfo& operator=(const DQPropertyInfo&) = delete;
    virtual ~DQPropertyInfo() = default;

    const char* GetName() const noexcept { return name.c_str(); }
    uint16_t GetTypeTag() const noexcept { return typeTag; }
    const DQPropertyUnits* GetUnits() const noexcept { return units; }
    double GetMinimum() const noexcept { return minimum; }
    double GetMaximum() const noexcept { return maximum; }
    bool IsPersistent() const noexcept { return persistent; }
    bool HasRange() const noexcept { return minimum != maximum; }

private:
    std::string name;              // CamelCase by convention ("WetDryMix")
    uint16_t typeTag;              // the property's type tag at registration
    const DQPropertyUnits* units;  // not owned
    double minimum;                // in the property's own units
    double maximum;
    bool persistent;
};
