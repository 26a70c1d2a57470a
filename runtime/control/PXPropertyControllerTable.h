#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "PXPropertyController.h"

class PXContraption;

// A contraption's property controllers, created on demand, updated once per block and saved in
// the document's "controllers:" section.
class PXPropertyControllerTable {
public:
    explicit PXPropertyControllerTable(PXContraption* contraption) noexcept : contraption(contraption) {}
    PXPropertyControllerTable(const PXPropertyControllerTable&) = delete;
    PXPropertyControllerTable& operator=(const PXPropertyControllerTable&) = delete;
    ~PXPropertyControllerTable();

    PXContraption* GetContraption() const noexcept { return contraption; }

    // True once a controller was asked for (even one that could not be made).
    bool HasAny() const noexcept { return presetController != nullptr || !controllers.empty(); }
    // Created on first use. UI thread.
    PXPresetPropertyController* PresetController();
    // The preset controller if it exists, without creating one. Any thread.
    PXPresetPropertyController* ExistingPresetController() const noexcept { return presetController.get(); }
    // The controller of property `index`, created on first use; null for an index out of range,
    // a property without a range, or a text property. UI thread.
    PXPropertyController* Controller(int index);
    // The controller of property `index` if it exists, without creating one. Any thread.
    PXPropertyController* ExistingController(int index) const noexcept;
    int GetSize() const noexcept { return static_cast<int>(controllers.size()); }

    // Audio thread, graph lock held: the preset controller first, then the others in index order.
    void UpdateAll(double time, uint8_t transport) noexcept;

    // The table's text: the preset controller (or ". "), then "*" when no controller was ever
    // asked for, else each entry (". " for none) in index order. Read expects the text of one
    // document line: it skips entries that no longer fit the processor's properties. With
    // PXTimepointOrder::Later the points are appended as read and the table plays nothing until
    // OrderPoints (graph lock held for both): a reader of many lines for one table sorts once.
    void Read(std::istream& in, PXTimepointOrder order = PXTimepointOrder::Now);
    // Puts every controller's points in time order and lets UpdateAll play them again; nothing to
    // do after a Read that ordered them. Graph lock held.
    void OrderPoints();
    void Write(std::ostream& out) const;

private:
    template <class Make>
    PXPropertyController* Store(std::unique_ptr<PXPropertyController>& slot, Make make);

    PXContraption* contraption;  // owner
    std::unique_ptr<PXPresetPropertyController> presetController;
    std::vector<std::unique_ptr<PXPropertyController>> controllers;  // by property index
    bool pointsUnordered = false;  // a Read with PXTimepointOrder::Later awaits OrderPoints; graph lock
};

inline std::istream& operator>>(std::istream& in, PXPropertyControllerTable& table)
{
    table.Read(in);
    return in;
}
inline std::ostream& operator<<(std::ostream& out, const PXPropertyControllerTable& table)
{
    table.Write(out);
    return out;
}
inline std::istream& operator>>(std::istream& in, PXPropertyController& controller)
{
    controller.Read(in);
    return in;
}
inline std::ostream& operator<<(std::ostream& out, const PXPropertyController& controller)
{
    controller.Write(out);
    return out;
}
