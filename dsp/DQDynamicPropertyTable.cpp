/*
 * A run-time property table: the shared ClassInfo maps names to description indexes, and the table
 * maps those indexes onto the processor's property pointers. Lookups that miss return the dummy
 * property, -1 or null, and text goes through the shared list readers and writers.
 */
#include "DQDynamicPropertyTable.h"

#include <istream>
#include <ostream>

#include "DQBoolProperty.h"
#include "DQPropertyText.h"
#include "DQStaticPropertyTable.h"

DQDynamicPropertyTable::ClassInfo::PropertyInfo::PropertyInfo(const char* name, const DQPropertyUnits* units)
    : DQPropertyInfo(name, DQProperty::DoubleType, units, 0.0, 1.0, true)
{
}

void DQDynamicPropertyTable::ClassInfo::Add(const char* name, const DQPropertyUnits* units)
{
    // The index is taken before the push, so it is the new entry's slot; emplace leaves a
    // duplicate name on its first index, though the description still takes a slot.
    const int index = GetCount();
    descriptions.push_back(std::make_unique<PropertyInfo>(name, units));
    names.emplace(descriptions.back()->GetName(), index);  // an existing name keeps its index
}

int DQDynamicPropertyTable::ClassInfo::IndexOf(const char* name) const
{
    if (!name) return -1;
    const auto found = names.find(std::string_view(name));
    return found == names.end() ? -1 : found->second;
}

const DQDynamicPropertyTable::ClassInfo::PropertyInfo* DQDynamicPropertyTable::ClassInfo::GetEntry(
    int index) const noexcept
{
    // The unsigned cast turns a negative index into a huge one, so one test rejects both ends.
    if (static_cast<unsigned>(index) >= descriptions.size()) return nullptr;
    return descriptions[static_cast<size_t>(index)].get();
}

DQDynamicPropertyTable::DQDynamicPropertyTable(const ClassInfo* info_, std::vector<DQProperty*> properties_)
    : info(info_), properties(std::move(properties_))
{
}

DQProperty* DQDynamicPropertyTable::GetProperty(int index) const
{
    if (static_cast<unsigned>(index) >= properties.size()) return &DQStaticPropertyTable::DummyProperty();
    return properties[static_cast<size_t>(index)];
}

DQProperty* DQDynamicPropertyTable::FindProperty(const char* name) const { return GetProperty(IndexOf(name)); }

int DQDynamicPropertyTable::IndexOf(const char* name) const
{
    const int index = info ? info->IndexOf(name) : -1;
    // A name whose description lies beyond the properties handed in counts as missing: with 5
    // descriptions and 3 properties, index 4 gives -1.
    return index < GetCount() ? index : -1;
}

const DQPropertyInfo* DQDynamicPropertyTable::GetPropertyInfo(int index) const
{
    return index < GetCount() && info ? info->GetEntry(index) : nullptr;
}

std::istream& DQDynamicPropertyTable::Read(std::istream& in)
{
    if (DQReadOpeningBrace(in)) DQReadPropertyList(in, properties);
    return in;
}

std::ostream& DQDynamicPropertyTable::Write(std::ostream& out) const
{
    // Nine digits only for this write; the stream's earlier precision is put back afterwards.
    const std::streamsize saved = out.precision(TextDigits());
    DQWritePropertyList(out, properties);
    out.precision(saved);
    return out;
}
