#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "DQProperty.h"

class DQPropertyTable;

// A stored copy of the values of one processor's persistent properties, kept as clones so that
// every property type, text included, can be stored. Its text form is that of a property table:
// "{ ", the values joined by ", ", " }"; an empty preset is "{  }".
class DQPreset {
public:
    // An empty preset of `table`'s processor. The table outlives the preset.
    explicit DQPreset(DQPropertyTable* table) noexcept : table(table) {}
    DQPreset(const DQPreset&) = delete;
    DQPreset& operator=(const DQPreset&) = delete;

    bool IsStored() const noexcept { return stored.has_value(); }
    // Copies the current values of the persistent properties into the preset; the live
    // properties and their changed bits are not touched. UI thread.
    void Store();
    // Writes the stored values back into the properties, which get their changed bits set (a text
    // only when it differs). Nothing when empty. Takes no lock and does not call
    // PropertiesChanged. Any thread: every stored text, whether stored from the live property or
    // read from text, is already held by its live property, so a recall allocates nothing.
    void Recall();
    void Clear() noexcept { stored.reset(); }

    // The stored value of the k-th persistent property, or null.
    const DQProperty* GetStored(int k) const noexcept;

    std::ostream& Write(std::ostream& out) const;
    // Reads the text form into the preset, never into the live properties. An empty text ("{",
    // blanks, "}") empties the preset; values missing from a text read into an empty preset are
    // the properties' current ones. Failures leave the stream failed and keep what was read.
    // The live values and changed bits stay as they are; live text properties only keep a copy
    // of each text read, for Recall.
    std::istream& Read(std::istream& in);

private:
    std::vector<DQProperty*> LiveProperties() const;  // the persistent ones, in index order
    std::vector<DQProperty*> StoredProperties() const;
    // Lets each live text property keep a copy of the stored text, for an allocation-free Recall.
    void ReserveStoredTexts();

    DQPropertyTable* table;  // not owned
    std::optional<std::vector<std::unique_ptr<DQProperty>>> stored;  // one clone per persistent property
};

inline std::ostream& operator<<(std::ostream& out, const DQPreset& preset) { return preset.Write(out); }
inline std::istream& operator>>(std::istream& in, DQPreset& preset) { return preset.Read(in); }
