/*
 * Keeps per-class property descriptions and resolves them against a particular table object:
 * registration records each property's byte offset from the table, and lookups add that offset
 * back to this. Missing indexes and names give one shared dummy bool rather than null, while
 * GetPropertyInfo gives null. Reading and writing go through the persistent subset, in
 * registration order.
 */
#include "DQStaticPropertyTable.h"

#include <cstdint>
#include <stdexcept>

#include "DQBoolProperty.h"
#include "DQPropertyText.h"

DQStaticPropertyTable::ClassInfo::PropertyInfo::PropertyInfo(const char* name, uint16_t typeTag,
                                                              const DQPropertyUnits* units, double minimum,
                                                              double maximum, bool persistent,
                                                              std::ptrdiff_t offset_)
    : DQPropertyInfo(name, typeTag, units, minimum, maximum, persistent), offset(offset_)
{
}

void DQStaticPropertyTable::ClassInfo::AddProperty(const DQStaticPropertyTable& table, const DQProperty& property,
                                                   const char* name, const DQPropertyUnits* units, double minimum,
                                                   double maximum, bool persistent)
{
    // Once SetFilled has run, further registration throws std::logic_error, so the index order
    // fixed by the first Bind never changes.
    if (filled) throw std::logic_error("a class's properties are registered once");
    const int index = GetCount();
    // Unsigned subtraction then a cast: a property placed before the table gets a negative offset,
    // which GetProperty undoes by unsigned addition.
    const auto offset = static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(&property) -
                                                    reinterpret_cast<std::uintptr_t>(&table));
    properties.push_back(
        std::make_unique<PropertyInfo>(name, property.GetTypeTag(), units, minimum, maximum, persistent, offset));
    names.emplace(properties.back()->GetName(), index);  // keeps an existing name's first index
    if (persistent) ++persistentCount;
}

int DQStaticPropertyTable::ClassInfo::IndexOf(const char* name) const
{
    // A null name finds nothing instead of being turned into a string_view.
    if (!name) return -1;
    const auto found = names.find(std::string_view(name));
    return found == names.end() ? -1 : found->second;
}

const DQStaticPropertyTable::ClassInfo::PropertyInfo* DQStaticPropertyTable::ClassInfo::GetEntry(
    int index) const noexcept
{
    // The unsigned cast makes a negative index huge, so one comparison rejects both ends; -1
    // becomes the largest unsigned value.
    if (static_cast<unsigned>(index) >= properties.size()) return nullptr;
    return properties[static_cast<size_t>(index)].get();
}

DQBoolProperty& DQStaticPropertyTable::DummyProperty()
{
    static DQBoolProperty dummy(true);
    return dummy;
}

DQStaticPropertyTable& DQStaticPropertyTable::EmptyTable()
{
    static ClassInfo noProperties;
    // The lambda runs only on the first call; marking the empty class filled makes any later
    // AddProperty on it throw.
    static DQStaticPropertyTable& empty = []() -> DQStaticPropertyTable& {
        static DQStaticPropertyTable table;
        noProperties.SetFilled();
        table.SetClassInfo(&noProperties);
        return table;
    }();
    return empty;
}

DQProperty* DQStaticPropertyTable::GetProperty(int index) const
{
    const ClassInfo::PropertyInfo* entry = classInfo ? classInfo->GetEntry(index) : nullptr;
    // Also the dummy when no class is bound, so callers never receive null.
    if (!entry) return &DummyProperty();
    // The stored offset plus this table's address gives this processor's own member; a property 40
    // bytes after the table has offset 40.
    const auto address = reinterpret_cast<std::uintptr_t>(this) + static_cast<std::uintptr_t>(entry->GetOffset());
    return reinterpret_cast<DQProperty*>(address);
}

DQProperty* DQStaticPropertyTable::FindProperty(const char* name) const
{
    const int index = IndexOf(name);
    return index < 0 ? &DummyProperty() : GetProperty(index);
}

int DQStaticPropertyTable::GetCount() const { return classInfo ? classInfo->GetCount() : 0; }

int DQStaticPropertyTable::GetPersistentCount() const { return classInfo ? classInfo->GetPersistentCount() : 0; }

int DQStaticPropertyTable::IndexOf(const char* name) const { return classInfo ? classInfo->IndexOf(name) : -1; }

const DQPropertyInfo* DQStaticPropertyTable::GetPropertyInfo(int index) const
{
    return classInfo ? classInfo->GetEntry(index) : nullptr;
}

std::vector<DQProperty*> DQStaticPropertyTable::PersistentProperties() const
{
    std::vector<DQProperty*> persistent;
    for (int i = 0; i < GetCount(); ++i) {
        // GetEntry(i) is not null here: i stays below GetCount, which is nonzero only when
        // classInfo is set.
        if (classInfo->GetEntry(i)->IsPersistent()) persistent.push_back(GetProperty(i));
    }
    return persistent;
}

std::istream& DQStaticPropertyTable::Read(std::istream& in)
{
    // When no opening brace is reported, no list is read and the properties keep their values.
    if (DQReadOpeningBrace(in)) DQReadPropertyList(in, PersistentProperties());
    return in;
}

std::ostream& DQStaticPropertyTable::Write(std::ostream& out) const
{
    return DQWritePropertyList(out, PersistentProperties());
}
