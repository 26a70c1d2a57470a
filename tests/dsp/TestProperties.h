/*
 * Provides test processors and a display-units stub for property-table tests. Each processor's
 * GetPropertyTable binds its per-object table to one class-wide ClassInfo, held in a
 * function-local static. The lambda registers each member with a name, units, a range and a flag;
 * the comment above ThreeValues calls that flag persistence. ThreeValues counts Reset and
 * PropertiesChanged calls and registers one name twice. AllKinds holds one property of each kind,
 * with values that are awkward to write as text.
 */
#pragma once

#include <string>

#include "DQ8CharsProperty.h"
#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// Display units for tests: values shown as they are.
struct PlainUnits : DQPropertyUnits {
    // Returns the same four-character text whatever range is passed.
    std::string GetWidestText(double, double) const override { return "0000"; }
    // std::to_string prints six decimals, so 0.5 becomes 0.500000.
    std::string Format(double stored) const override { return std::to_string(stored); }
};
// An inline const variable is one object across every translation unit that includes this header,
// so each &kPlainUnits is the same address.
inline const PlainUnits kPlainUnits;

// Three persistent values (0.5, 440, 1) around a non-persistent switch, and a fifth entry that
// registers the name "Mix" a second time.
struct ThreeValues : DQSignalProcessor {
    explicit ThreeValues(DQDynSigContext* context = nullptr) : DQSignalProcessor(context, 1, 1) {}

    void Process() noexcept override {}
    void Reset() noexcept override { ++resets; }
    void PropertiesChanged() override;

    DQPropertyTable* GetPropertyTable() override
    {
        // There is one ClassInfo for all ThreeValues objects, while table belongs to each object.
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, mix, "Mix", &kPlainUnits, 0.0, 1.0, true);
            c.AddProperty(table, bypass, "Bypass", &kPlainUnits, 0.0, 1.0, false);
            c.AddProperty(table, frequency, "Frequency", &kPlainUnits, 20.0, 20000.0, true);
            c.AddProperty(table, mode, "Mode", &kPlainUnits, 0.0, 3.0, true);
            // This is the second registration of the name "Mix", bound to shadow (initial value 9)
            // with a 0..0 range and the flag false.
            c.AddProperty(table, shadow, "Mix", &kPlainUnits, 0.0, 0.0, false);
        });
    }

    DQDoubleProperty mix{0.5};
    DQBoolProperty bypass{false};
    DQDoubleProperty frequency{440.0};
    DQIntProperty mode{1};
    DQIntProperty shadow{9};
    DQStaticPropertyTable table;

    int resets = 0;
    int changes = 0;              // PropertiesChanged calls
    bool lockedDuringChange = false;  // another thread found the graph lock taken during the last call
};

// One persistent property of every kind.
struct AllKinds : DQSignalProcessor {
    // The context is null, with no inlets and one outlet.
    AllKinds() : DQSignalProcessor(nullptr, 0, 1) {}

    void Process() noexcept override {}

    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, on, "On", &kPlainUnits, 0.0, 1.0, true);
            c.AddProperty(table, count, "Count", &kPlainUnits, 0.0, 16.0, true);
            c.AddProperty(table, gain, "Gain", &kPlainUnits, 0.0, 2.0, true);
            c.AddProperty(table, band, "Band", &kPlainUnits, 20.0, 20000.0, true);
            // The non-numeric kinds are given a 0..0 range.
            c.AddProperty(table, file, "File", &kPlainUnits, 0.0, 0.0, true);
            c.AddProperty(table, notes, "Notes", &kPlainUnits, 0.0, 0.0, true);
        });
    }

    DQBoolProperty on{true};
    DQIntProperty count{4};
    // One third has no finite binary or decimal form, so it cannot be written out exactly as text.
    DQDoubleProperty gain{1.0 / 3.0};
    DQRangeProperty band{440.0f, 1600.0f};
    // The file name contains a double quote and a backslash, both characters that text escaping
    // must handle.
    DQCStringProperty file{"a\"b\\c.wav"};
    // Eight distinct integer values fill the DQ8Chars.
    DQ8CharsProperty notes{DQ8Chars{60, 62, 64, 65, 67, 69, 71, 72}};
    DQStaticPropertyTable table;
};
