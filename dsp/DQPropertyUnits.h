#pragma once

#include <string>

// A display unit: turns a property's stored value into the number a user sees and types, names
// the unit, and formats values as text. Units are stateless singletons compared by address.
//
// Texts use "." as the decimal point whatever the locale. A value that is not finite is shown with
// "nan" or "oo" (infinity, signed as the number would be) in place of the number; it never reaches
// an integer conversion.
class DQPropertyUnits {
public:
    DQPropertyUnits(const DQPropertyUnits&) = delete;
    DQPropertyUnits& operator=(const DQPropertyUnits&) = delete;
    virtual ~DQPropertyUnits() = default;

    virtual double ToDisplay(double stored) const { return stored; }
    virtual double FromDisplay(double shown) const { return shown; }
    virtual const char* GetLabel() const { return ""; }
    // The widest text a control must leave room for, for a property ranging over [minimum, maximum].
    virtual std::string GetWidestText(double minimum, double maximum) const = 0;
    // The shown text of a stored value.
    virtual std::string Format(double stored) const = 0;
    virtual bool IsFrequency() const { return false; }

protected:
    constexpr DQPropertyUnits() = default;
};

// Hz, two decimals. The only unit that answers IsFrequency.
class DQFrequencyUnits : public DQPropertyUnits {
public:
    const char* GetLabel() const override { return "Hz"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
    bool IsFrequency() const override { return true; }
};

// A plain level, two decimals, no label.
class DQVolumeUnits : public DQPropertyUnits {
public:
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// A linear factor shown in decibels. Zero (and anything below) is shown as -192 dB by ToDisplay
// and as "-oo dB" by Format.
class DQGainUnits : public DQPropertyUnits {
public:
    static constexpr double kSilenceDecibels = -192.0;

    double ToDisplay(double stored) const override;
    double FromDisplay(double shown) const override;
    const char* GetLabel() const override { return "dB"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// A value already in decibels, always signed.
class DQDecibelUnits : public DQPropertyUnits {
public:
    const char* GetLabel() const override { return "dB"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// A number without a unit, two decimals. Callers recognise this unit by identity.
class DQAbstractUnits : public DQPropertyUnits {
public:
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// A fraction shown in whole percent, rounded half up.
class DQFractionUnits : public DQPropertyUnits {
public:
    double ToDisplay(double stored) const override { return stored * 100.0; }
    double FromDisplay(double shown) const override { return shown * 0.01; }
    const char* GetLabel() const override { return "%"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// Milliseconds, six decimals.
class DQTimeMillisecondsUnits : public DQPropertyUnits {
public:
    const char* GetLabel() const override { return "ms"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// Seconds, six decimals.
class DQTimeSecondsUnits : public DQPropertyUnits {
public:
    const char* GetLabel() const override { return "sec(s)"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// A pan position 0..1 (0.5 the centre) shown as a percentage toward the left or the right.
// Callers recognise this unit by identity.
class DQPanningUnits : public DQPropertyUnits {
public:
    double ToDisplay(double stored) const override { return stored * 200.0 - 100.0; }
    double FromDisplay(double shown) const override { return (shown + 100.0) * 0.005; }
    const char* GetLabel() const override { return "%"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;
};

// A frequency ratio shown in whole cents, rounded half up. A ratio of 0 is -oo cents; a negative
// ratio has no value in cents (NaN).
class DQTranspositionUnits : public DQPropertyUnits {
public:
    static constexpr double kCentRatio = 1.000577789507;  // 1200th root of 2, to twelve decimals

    double ToDisplay(double stored) const override { return Cents(stored); }
    double FromDisplay(double shown) const override;
    const char* GetLabel() const override { return "cents"; }
    std::string GetWidestText(double minimum, double maximum) const override;
    std::string Format(double stored) const override;

    static double Cents(double ratio);
};

// The one instance of each unit, for the whole run; properties name them by address.
extern const DQFrequencyUnits DQFrequencyUnitsInstance;
extern const DQVolumeUnits DQVolumeUnitsInstance;
extern const DQGainUnits DQGainUnitsInstance;
extern const DQDecibelUnits DQDecibelUnitsInstance;
extern const DQAbstractUnits DQAbstractUnitsInstance;
extern const DQFractionUnits DQFractionUnitsInstance;
extern const DQTimeMillisecondsUnits DQTimeMillisecondsUnitsInstance;
extern const DQTimeSecondsUnits DQTimeSecondsUnitsInstance;
extern const DQPanningUnits DQPanningUnitsInstance;
extern const DQTranspositionUnits DQTranspositionUnitsInstance;
