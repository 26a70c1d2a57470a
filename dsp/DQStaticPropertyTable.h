#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"

class DQBoolProperty;
class DQProperty;
class DQPropertyUnits;

// The property table of a processor class with a fixed set of member properties. The table object
// is a member of the processor; the class's properties are described once, in a static ClassInfo
// shared by every processor of the class, by their place relative to the table object, so any
// processor's table finds that processor's own properties.
//
// Registration, in the processor's GetPropertyTable (UI thread):
//
//     static DQStaticPropertyTable::ClassInfo info;
//     return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
//         c.AddProperty(table, frequency, "Frequency", &units, 20.0, 20000.0, true);
//         ...
//     });
class DQStaticPropertyTable : public DQPropertyTable {
public:
    class ClassInfo {
    public:
        class PropertyInfo : public DQPropertyInfo {
        public:
            PropertyInfo(const char* name, uint16_t typeTag, const DQPropertyUnits* units, double minimum,
                         double maximum, bool persistent, std::ptrdiff_t offset);
            // The property's address minus the table object's address, in bytes.
            std::ptrdiff_t GetOffset() const noexcept { return offset; }

        private:
            std::ptrdiff_t offset;
        };

        ClassInfo() = default;
        ClassInfo(const ClassInfo&) = delete;
        ClassInfo& operator=(const ClassInfo&) = delete;

        // Appends the description of `property`, a member of the same object as `table`. A name
        // registered twice stays with its first index (the later entry is reached by index only).
        // The type tag is taken from the property. UI thread, before the class is filled.
        void AddProperty(const DQStaticPropertyTable& table, const DQProperty& property, const char* name,
                         const DQPropertyUnits* units, double minimum, double maximum, bool persistent);

        bool IsFilled() const noexcept { return filled; }
        void SetFilled() noexcept { filled = true; }
        int GetCount() const noexcept { return static_cast<int>(properties.size()); }
        int GetPersistentCount() const noexcept { return persistentCount; }
        int IndexOf(const char* name) const;
        // Null for an index outside 0 .. GetCount() - 1.
        const PropertyInfo* GetEntry(int index) const noexcept;

    private:
        bool filled = false;                                   // the class has registered its properties
        std::vector<std::unique_ptr<PropertyInfo>> properties;  // registration order = index order
        int persistentCount = 0;
        std::map<std::string, int, std::less<>> names;  // byte-wise, case-sensitive
    };

    DQStaticPropertyTable() noexcept = default;
    // The offsets are relative to this object: it never moves or copies.
    DQStaticPropertyTable(const DQStaticPropertyTable&) = delete;
    DQStaticPropertyTable& operator=(const DQStaticPropertyTable&) = delete;

    // The registration protocol: fills `info` through `fill` the first time a processor of the
    // class asks, then binds this table to it and returns the table.
    template <class Fill>
    DQStaticPropertyTable* Bind(ClassInfo& info, Fill&& fill)
    {
        if (!info.IsFilled()) {
            std::invoke(std::forward<Fill>(fill), info);
            info.SetFilled();
        }
        SetClassInfo(&info);
        return this;
    }
    void SetClassInfo(ClassInfo* info) noexcept { classInfo = info; }
    const ClassInfo* GetClassInfo() const noexcept { return classInfo; }

    // The one shared property (a bool, true at start) that GetProperty and FindProperty give for
    // an index or a name that a table does not have. What a caller writes into it, every later
    // caller of a missing entry sees.
    static DQBoolProperty& DummyProperty();
    // The shared table of processors without properties.
    static DQStaticPropertyTable& EmptyTable();

    // The dummy property for an unknown index.
    DQProperty* GetProperty(int index) const override;
    // The dummy property for an unknown name.
    DQProperty* FindProperty(const char* name) const override;
    int GetCount() const override;
    int GetPersistentCount() const override;
    int IndexOf(const char* name) const override;
    const DQPropertyInfo* GetPropertyInfo(int index) const override;
    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;

private:
    std::vector<DQProperty*> PersistentProperties() const;

    ClassInfo* classInfo = nullptr;  // set at every GetPropertyTable; null reads as an empty class
};
