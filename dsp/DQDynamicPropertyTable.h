#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"

class DQProperty;

// A property table built at run time, for processors whose properties are known only once they
// run (a plug-in's parameters). The descriptions (ClassInfo) are shared by every processor of one
// type and owned by whoever learnt them; the properties belong to the processor, which hands the
// table their addresses in index order. Every property is persistent.
//
// Text: "{ ", every value joined by ", ", " }", doubles with nine significant digits, so that a
// value that came from a float (a plug-in's parameter) reads back as the same float. Reading
// follows the class-built tables: values match by position, missing values leave properties as
// they are, extra values are skipped up to the group's own closing brace.
class DQDynamicPropertyTable : public DQPropertyTable {
public:
    static constexpr int kWriteDigits = 9;

    class ClassInfo {
    public:
        // One description: type double, the given units, range 0..1, persistent.
        class PropertyInfo : public DQPropertyInfo {
        public:
            PropertyInfo(const char* name, const DQPropertyUnits* units);
        };

        ClassInfo() = default;
        ClassInfo(const ClassInfo&) = delete;
        ClassInfo& operator=(const ClassInfo&) = delete;

        // Appends a description; a name already present keeps its first index. UI thread.
        void Add(const char* name, const DQPropertyUnits* units);
        bool IsBuilt() const noexcept { return built; }
        void SetBuilt() noexcept { built = true; }
        int GetCount() const noexcept { return static_cast<int>(descriptions.size()); }
        int IndexOf(const char* name) const;
        // Null outside 0 .. GetCount() - 1.
        const PropertyInfo* GetEntry(int index) const noexcept;

    private:
        bool built = false;                                       // the descriptions are complete
        std::vector<std::unique_ptr<PropertyInfo>> descriptions;  // index = parameter index
        std::map<std::string, int, std::less<>> names;            // first index of each name
    };

    // `info` outlives the table; `properties` (not owned) are the processor's, one per description.
    DQDynamicPropertyTable(const ClassInfo* info, std::vector<DQProperty*> properties);

    // The shared dummy property of the class-built tables for an index or name the table lacks.
    DQProperty* GetProperty(int index) const override;
    DQProperty* FindProperty(const char* name) const override;
    int GetCount() const override { return static_cast<int>(properties.size()); }
    int IndexOf(const char* name) const override;
    const DQPropertyInfo* GetPropertyInfo(int index) const override;
    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;
    int TextDigits() const override { return kWriteDigits; }

private:
    const ClassInfo* info;              // shared descriptions
    std::vector<DQProperty*> properties;  // index = parameter index
};
