/*
 * Keeps clones of a table's persistent properties; the k-th clone matches the k-th persistent
 * property in index order. Store makes the clones on its first call and copies into them
 * afterwards, and Recall copies them back into the live properties. Write and Read move the clones
 * through the property-list text. After reading, Read lets each live text property keep a copy of
 * its stored text.
 */
#include "DQPreset.h"

#include <istream>

#include "DQCStringProperty.h"
#include "DQProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQPropertyText.h"

namespace {

// Calls `visit` with each persistent property of `table` in index order.
template <class Visit>
void ForEachPersistent(const DQPropertyTable& table, Visit visit)
{
    for (int i = 0; i < table.GetCount(); ++i) {
        const DQPropertyInfo* info = table.GetPropertyInfo(i);
        // An index without a description is skipped.
        if (info && info->IsPersistent()) visit(*table.GetProperty(i));
    }
}

}  // namespace

std::vector<DQProperty*> DQPreset::LiveProperties() const
{
    std::vector<DQProperty*> live;
    ForEachPersistent(*table, [&](DQProperty& property) { live.push_back(&property); });
    return live;
}

std::vector<DQProperty*> DQPreset::StoredProperties() const
{
    std::vector<DQProperty*> values;
    if (stored) {
        for (const auto& value : *stored) values.push_back(value.get());
    }
    return values;
}

const DQProperty* DQPreset::GetStored(int k) const noexcept
{
    // The unsigned cast makes a negative k fail the bound test as well: -1 becomes the largest
    // unsigned value.
    if (!stored || static_cast<unsigned>(k) >= stored->size()) return nullptr;
    return (*stored)[static_cast<size_t>(k)].get();
}

void DQPreset::Store()
{
    const std::vector<DQProperty*> live = LiveProperties();
    if (!stored) {
        std::vector<std::unique_ptr<DQProperty>> clones;
        clones.reserve(live.size());
        for (const DQProperty* property : live) clones.push_back(property->Clone());
        stored = std::move(clones);
        return;
    }
    // If the number of persistent properties differs from the number of clones, only the first
    // min(live, stored) values are copied.
    for (size_t k = 0; k < live.size() && k < stored->size(); ++k) (*stored)[k]->CopyFrom(*live[k]);
}

void DQPreset::Recall()
{
    if (!stored) return;
    // No temporary list here: a preset chosen by MIDI is recalled on the audio thread.
    size_t k = 0;
    ForEachPersistent(*table, [&](DQProperty& property) {
        if (k < stored->size()) property.CopyFrom(*(*stored)[k++]);
    });
}

std::ostream& DQPreset::Write(std::ostream& out) const
{
    const int digits = table->TextDigits();
    // Setting the precision returns the old value, which is restored after writing; with 0 digits
    // the stream's own precision is read and kept.
    const std::streamsize saved = digits > 0 ? out.precision(digits) : out.precision();
    DQWritePropertyList(out, StoredProperties());
    out.precision(saved);
    return out;
}

std::istream& DQPreset::Read(std::istream& in)
{
    if (!DQReadOpeningBrace(in)) return in;
    char c;
    if (!(in >> c)) return in;
    if (c == '}') {
        Clear();
        return in;
    }
    in.unget();
    // An empty preset first takes the current values, so values missing from the text stay the
    // live ones.
    if (!stored) Store();
    DQReadPropertyList(in, StoredProperties());
    ReserveStoredTexts();
    return in;
}

void DQPreset::ReserveStoredTexts()
{
    size_t k = 0;
    ForEachPersistent(*table, [&](DQProperty& property) {
        if (k >= stored->size()) return;
        const DQProperty& value = *(*stored)[k++];
        // Only pairs where both tags say text reach the casts.
        if (property.GetTypeTag() != DQProperty::CStringType || value.GetTypeTag() != DQProperty::CStringType) return;
        auto* live = dynamic_cast<DQCStringProperty*>(&property);
        const auto* text = dynamic_cast<const DQCStringProperty*>(&value);
        if (live && text) live->Reserve(text->Get());
    });
}
