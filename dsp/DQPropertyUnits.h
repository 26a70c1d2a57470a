#pragma once

#include <string>

// A display unit: turns a property's stored value into the number a user sees and types, names
// the unit, and formats values as text. Units are stateless singletons compared by address.
class DQPropertyUnits {
public:
    virtual ~DQPropertyUnits() = default;

    virtual double ToDisplay(double stored) const { return stored; }
    virtual double FromDisplay(double shown) const { return shown; }
    virtual const char* GetLabel() const { return ""; }
    // The widest text a control must leave room for, for a property ranging over [minimum, maximum].
    virtual std::string GetWidestText(double minimum, double maximum) const = 0;
    // The shown text of a stored value.
    virtual std::string Format(double stored) const = 0;
    virtual bool IsFrequency() const { return false; }
};
