#pragma once

#include <iosfwd>

class DQProperty;
class DQPropertyInfo;

// A processor's ordered, named properties. Indexes run from 0 to GetCount() - 1; IndexOf,
// GetProperty and GetPropertyInfo agree with each other for the life of the program.
//
// Text form: "{ ", the values of the persistent properties in index order joined by ", ", " }".
// Values are matched to properties by position, so the order is part of the document format.
class DQPropertyTable {
public:
    virtual ~DQPropertyTable() = default;

    // The property at `index`. Implementations say what an unknown index gives.
    virtual DQProperty* GetProperty(int index) const = 0;
    virtual DQProperty* FindProperty(const char* name) const = 0;
    virtual int GetCount() const = 0;
    // Number of persistent properties; by default every property is persistent.
    virtual int GetPersistentCount() const { return GetCount(); }
    // The index of `name`, or -1.
    virtual int IndexOf(const char* name) const = 0;
    // The description at `index`, or null for an index outside the table (indexes read from
    // documents reach here).
    virtual const DQPropertyInfo* GetPropertyInfo(int index) const = 0;
    // UI thread. Failures leave the stream failed for the caller to test.
    virtual std::istream& Read(std::istream& in) = 0;
    virtual std::ostream& Write(std::ostream& out) const = 0;
    // Significant digits of the numbers in the text form (of the table and of its presets);
    // 0 keeps the stream's own precision.
    virtual int TextDigits() const { return 0; }
};

inline std::istream& operator>>(std::istream& in, DQPropertyTable& table) { return table.Read(in); }
inline std::ostream& operator<<(std::ostream& out, const DQPropertyTable& table) { return table.Write(out); }
