/*
 * Reads and writes the controller table's text and creates controllers on demand. Read cuts each
 * entry out of the stream by its shape alone (ExtractController), checks it against the controller
 * the property now needs (Fits), and passes that controller only its own text. New controllers and
 * the vector's first sizing are published under the graph lock, because UpdateAll walks them on
 * the audio thread. Reading with PXTimepointOrder::Later sets pointsUnordered, which keeps
 * UpdateAll silent until OrderPoints clears it.
 */
#include "PXPropertyControllerTable.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXGraphLock.h"

namespace {

// The shape of one controller's text, found without knowing its class: 3 header numbers, the
// curve list, 4 base numbers, 3 or 6 binding numbers, the point list.
struct ControllerText {
    std::string text;
    bool curveEmpty = false;  // preset and bool controllers
    int bindingNumbers = 0;   // 3, or 6 for a range
};

// Copies one balanced {...} group, braces included. `empty` stays true only if the group holds
// nothing but spaces and tabs inside the outer braces, so "{ }" is empty and "{ {} }" is not.
// Returns false if the stream ends before the group closes.
bool ReadBraceGroup(std::istream& in, std::string& out, bool& empty)
{
    char c = 0;
    if (!(in >> c) || c != '{') return false;
    out += c;
    int depth = 1;
    empty = true;
    while (depth > 0 && in.get(c)) {
        out += c;
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        else if (c != ' ' && c != '\t') empty = false;
        // Any nested group makes the outer group non-empty, even if it is blank itself.
        if (depth > 1) empty = false;
    }
    return depth == 0;
}

// Takes any whitespace-separated token; whether it is a number is left to the controller's own
// Read.
bool ReadNumberToken(std::istream& in, std::string& out)
{
    std::string token;
    if (!(in >> token)) return false;
    out += token;
    out += ' ';
    return true;
}

bool ExtractController(std::istream& in, ControllerText& t)
{
    for (int i = 0; i < 3; ++i)
        if (!ReadNumberToken(in, t.text)) return false;
    bool empty = false;
    if (!ReadBraceGroup(in, t.text, empty)) return false;
    t.curveEmpty = empty;
    t.text += ' ';
    for (int i = 0; i < 4; ++i)
        if (!ReadNumberToken(in, t.text)) return false;
    // The binding numbers are counted rather than fixed, because their count (3 or 6) is what
    // tells a range apart.
    for (;;) {
        in >> std::ws;
        const int c = in.peek();
        if (c == '{' || c == std::char_traits<char>::eof()) break;
        // A seventh token fails at once, so a malformed entry cannot swallow the rest of the line.
        if (!ReadNumberToken(in, t.text) || ++t.bindingNumbers > 6) return false;
    }
    if (!ReadBraceGroup(in, t.text, empty)) return false;
    t.text += ' ';
    return t.bindingNumbers == 3 || t.bindingNumbers == 6;
}

// Example: text saved for a bool property (empty curve, 3 bindings) now meets a double controller.
// isContinuous is true but curveEmpty is also true, so the text does not fit and is skipped.
bool Fits(const PXPropertyController& controller, const ControllerText& t)
{
    const bool isRange = dynamic_cast<const PXRangePropertyController*>(&controller) != nullptr;
    const bool isContinuous = dynamic_cast<const PXContinuousPropertyController*>(&controller) != nullptr;
    return t.curveEmpty == !isContinuous && (t.bindingNumbers == 6) == isRange;
}

}  // namespace

PXPropertyControllerTable::~PXPropertyControllerTable() = default;

PXPresetPropertyController* PXPropertyControllerTable::PresetController()
{
    if (!presetController) {
        // Built outside the lock and only moved in under it, so the audio thread sees either no
        // preset controller or a complete one.
        auto made = std::make_unique<PXPresetPropertyController>(this);
        PXUnderGraphLock(contraption->GetSignalProcessor(), [&] { presetController = std::move(made); });
    }
    return presetController.get();
}

PXPropertyController* PXPropertyControllerTable::ExistingController(int index) const noexcept
{
    if (index < 0 || index >= static_cast<int>(controllers.size())) return nullptr;
    return controllers[static_cast<size_t>(index)].get();
}

PXPropertyController* PXPropertyControllerTable::Controller(int index)
{
    DQPropertyTable* properties = contraption->GetSignalProcessor()->GetPropertyTable();
    const int count = properties->GetCount();
    if (count == 0 || index < 0 || index >= count) return nullptr;
    // The vector is sized once, to the property count at the first call, under the lock because
    // UpdateAll iterates it.
    if (controllers.empty())
        PXUnderGraphLock(contraption->GetSignalProcessor(), [&] { controllers.resize(static_cast<size_t>(count)); });
    // If the processor has gained properties since that sizing, their indices get no controller.
    if (index >= static_cast<int>(controllers.size())) return nullptr;
    auto& slot = controllers[static_cast<size_t>(index)];
    if (slot) return slot.get();

    const DQPropertyInfo* info = properties->GetPropertyInfo(index);
    if (!info || !info->HasRange()) return nullptr;
    DQProperty* property = properties->GetProperty(index);
    std::unique_ptr<PXPropertyController> made;
    switch (property->GetTypeTag()) {
    case DQProperty::BoolType:
        made = std::make_unique<PXBoolPropertyController>(this, info, index, static_cast<DQBoolProperty*>(property));
        break;
    case DQProperty::IntType:
        made = std::make_unique<PXIntegerPropertyController>(this, info, index, static_cast<DQIntProperty*>(property));
        break;
    case DQProperty::DoubleType:
        made = std::make_unique<PXDoublePropertyController>(this, info, index,
                                                            static_cast<DQDoubleProperty*>(property));
        break;
    case DQProperty::RangeType:
        made = std::make_unique<PXRangePropertyController>(this, info, index, static_cast<DQRangeProperty*>(property));
        break;
    default:
        return nullptr;
    }
    // The slot is filled under the lock for the same reason as the preset controller.
    PXUnderGraphLock(contraption->GetSignalProcessor(), [&] { slot = std::move(made); });
    return slot.get();
}

void PXPropertyControllerTable::UpdateAll(double time, uint8_t transport) noexcept
{
    if (pointsUnordered) return;  // lists still being read: a lookup needs them in time order
    if (presetController) presetController->Update(time, transport);
    for (const auto& c : controllers)
        if (c) c->Update(time, transport);
}

void PXPropertyControllerTable::Write(std::ostream& out) const
{
    if (presetController)
        out << *presetController;
    else
        out << ". ";
    // The "*" form lets Read stop without expecting one entry per property.
    if (controllers.empty()) {
        out << "*";
        return;
    }
    for (const auto& c : controllers) {
        if (c)
            out << *c << " ";
        else
            out << ". ";
    }
}

void PXPropertyControllerTable::OrderPoints()
{
    if (!pointsUnordered) return;
    if (presetController) presetController->OrderPoints();
    for (const auto& c : controllers)
        if (c) c->OrderPoints();
    pointsUnordered = false;
}

void PXPropertyControllerTable::Read(std::istream& in, PXTimepointOrder order)
{
    // Set before parsing, so UpdateAll stays silent even if the text ends early.
    if (order == PXTimepointOrder::Later) pointsUnordered = true;
    char c = 0;
    if (!(in >> c)) return;
    if (c != '.') {
        in.putback(c);
        ControllerText text;
        if (!ExtractController(in, text)) return;
        // Preset text has the same shape as bool text; any other shape is consumed and dropped.
        if (text.curveEmpty && text.bindingNumbers == 3) {
            // A separate stream stops a controller's Read from running past its own text.
            std::istringstream one(text.text);
            PresetController()->Read(one, order);
        }
    }
    if (!(in >> c) || c == '*') return;
    in.putback(c);
    const int count = contraption->GetSignalProcessor()->GetPropertyTable()->GetCount();
    // Entries are matched to the processor's present property count; entries past it are left
    // unread.
    for (int i = 0; i < count; ++i) {
        if (!(in >> c)) return;
        if (c == '.') continue;
        in.putback(c);
        ControllerText text;
        if (!ExtractController(in, text)) return;
        // A property that has become fixed, textual or of another kind since the text was
        // written keeps no controller: its text is skipped.
        PXPropertyController* controller = Controller(i);
        if (!controller || !Fits(*controller, text)) continue;
        std::istringstream one(text.text);
        controller->Read(one, order);
    }
}
