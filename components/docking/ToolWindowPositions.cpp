/*
 * Saves and restores where each named tool window of a form sits: visibility, its dock by name or
 * "+" for floating, row, position along the dock and floating top-left. It works through
 * caller-given read and write callbacks, and the registry wrappers store every value as text.
 * Loading holds updates on all of the form's docks through TDockUpdateHold, which ends them in
 * reverse order, so dock arrangement waits until the bars are placed. Bars are visited in creation
 * order, and entries of another revision are ignored.
 */
#include "ToolWindowPositions.h"

#include "DockArrangement.h"
#include "Registry.h"
#include "TCustomToolWindow.h"
#include "TDock.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kRevision = 2;
constexpr int kMaxScreenCoordinate = 32767;

// Every tool window of the form in the order they were made.
std::vector<TCustomToolWindow*> ToolWindowsOf(QWidget* form)
{
    // A stable sort, so bars with equal serials keep the findChildren order.
    auto list = form->findChildren<TCustomToolWindow*>();
    std::vector<TCustomToolWindow*> bars(list.begin(), list.end());
    std::stable_sort(bars.begin(), bars.end(),
                     [](auto* a, auto* b) { return a->CreationSerial() < b->CreationSerial(); });
    return bars;
}

// Integers are kept as decimal text; anything else reads as the default.
int ParseInt(const std::string& text, int def)
{
    long long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return def;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Caches one opened key per bar name, failures included, so a failed read-only open is not
// retried. A create request reopens a failed one.
struct RegistryStore {
    std::string base;
    std::map<std::string, std::optional<RegistryKey>> keys;

    RegistryKey* Key(const std::string& name, bool create)
    {
        auto it = keys.find(name);
        if (it == keys.end() || (create && !it->second)) {
            keys[name] = RegistryKey::Open(base + "\\" + name, create);
            it = keys.find(name);
        }
        return it->second ? &*it->second : nullptr;
    }
};

}  // namespace

TDockUpdateHold::TDockUpdateHold(QWidget* Form)
{
    if (!Form) return;
    for (TDock* dock : Form->findChildren<TDock*>()) {
        dock->BeginUpdate();
        // QPointer lets Release skip docks deleted in the meantime.
        docks.emplace_back(dock);
    }
}

TDockUpdateHold::TDockUpdateHold(TDockUpdateHold&& other) noexcept : docks(std::move(other.docks)) { other.docks.clear(); }

TDockUpdateHold& TDockUpdateHold::operator=(TDockUpdateHold&& other) noexcept
{
    if (this != &other) {
        Release();
        docks = std::move(other.docks);
        // The source is emptied so its destructor ends nothing.
        other.docks.clear();
    }
    return *this;
}

TDockUpdateHold::~TDockUpdateHold() { Release(); }

void TDockUpdateHold::Release()
{
    // Cleared first: a dock's arrangement may release the hold again.
    std::vector<QPointer<TDock>> held;
    held.swap(docks);
    // Updates end in the reverse order of BeginUpdate.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (*it) (*it)->EndUpdate();
}

void SavePositionsVia(QWidget* Form, const TPositionWriteIntProc& WriteInt, const TPositionWriteStringProc& WriteString,
                      void* ExtraData)
{
    if (!Form) return;
    for (TCustomToolWindow* bar : ToolWindowsOf(Form)) {
        const std::string name = bar->objectName().toStdString();
        if (name.empty()) continue;
        std::string dockedTo;
        // A bar docked where dragging is not allowed, or with no dock, also stores an empty name,
        // which load leaves in place.
        if (!bar->Docked())
            dockedTo = "+";
        else if (bar->DockedTo() && bar->DockedTo()->AllowDrag())
            dockedTo = bar->DockedTo()->objectName().toStdString();  // empty for an unnamed dock: the bar stays put
        WriteInt(name, "Rev", kRevision, ExtraData);
        WriteInt(name, "Visible", bar->Visible() ? 1 : 0, ExtraData);
        WriteString(name, "DockedTo", dockedTo, ExtraData);
        WriteInt(name, "DockRow", bar->DockRow(), ExtraData);
        WriteInt(name, "DockPos", bar->DockPos(), ExtraData);
        WriteInt(name, "FloatLeft", bar->FloatingPosition().x(), ExtraData);
        WriteInt(name, "FloatTop", bar->FloatingPosition().y(), ExtraData);
        bar->SaveExtraPositionValues(WriteInt, WriteString, ExtraData);
    }
}

void LoadPositionsVia(QWidget* Form, const TPositionReadIntProc& ReadInt, const TPositionReadStringProc& ReadString,
                      void* ExtraData, TDockUpdateHold* Held)
{
    if (!Form) return;
    // Each dock arranges once, when the hold ends (also when an exception passes).
    TDockUpdateHold updates(Form);
    for (TCustomToolWindow* bar : ToolWindowsOf(Form)) {
        const std::string name = bar->objectName().toStdString();
        if (name.empty()) continue;
        // An entry of another revision is skipped entirely, visibility included.
        if (ReadInt(name, "Rev", 0, ExtraData) != kRevision) continue;
        bar->SetVisible(ReadInt(name, "Visible", bar->Visible() ? 1 : 0, ExtraData) != 0);
        const std::string dockedTo = ReadString(name, "DockedTo", "", ExtraData);
        // An empty DockedTo restores only visibility.
        if (dockedTo.empty()) continue;
        TDock* dock = nullptr;
        if (dockedTo != "+") {
            dock = FindDockByName(Form, dockedTo);
            // A named dock that no longer exists or forbids dragging leaves the bar where it is.
            if (!dock || !dock->AllowDrag()) continue;
        }
        bar->SetDockRow(ClampDockRow(ReadInt(name, "DockRow", bar->DockRow(), ExtraData)));
        bar->SetDockPos(ClampDockPos(ReadInt(name, "DockPos", bar->DockPos(), ExtraData)));
        // Floating coordinates default to 0 and are kept within plus or minus
        // kMaxScreenCoordinate.
        const int left = std::clamp(ReadInt(name, "FloatLeft", 0, ExtraData), -kMaxScreenCoordinate, kMaxScreenCoordinate);
        const int top = std::clamp(ReadInt(name, "FloatTop", 0, ExtraData), -kMaxScreenCoordinate, kMaxScreenCoordinate);
        // Extra values are read before the bar is placed; ExtraPositionValuesLoaded runs after
        // placement and relayout.
        bar->LoadExtraPositionValues(ReadInt, ReadString, ExtraData);
        if (dock) {
            bar->SetParent(dock);
        } else {
            bar->SetFloatingPosition(QPoint(left, top));
            bar->SetParent(Form);
            bar->SetBounds(left, top, bar->width(), bar->height());
        }
        bar->RelayoutBar();
        if (!dock) bar->KeepOnScreen(true);
        bar->ExtraPositionValuesLoaded(ReadInt, ReadString, ExtraData);
    }
    // With Held, the docks stay held until the caller's hold ends, and any docks it already held
    // are released first by the move. Without Held, the docks are released when this function
    // returns.
    if (Held) *Held = std::move(updates);
}

void SaveToolWindowPositions(QWidget* Form, const std::string& BaseKey)
{
    RegistryStore store{BaseKey, {}};
    auto writeString = [](const std::string& bar, const std::string& value, const std::string& data, void* extra) {
        auto* s = static_cast<RegistryStore*>(extra);
        if (RegistryKey* key = s->Key(bar, true)) key->WriteString(value, data);
    };
    auto writeInt = [writeString](const std::string& bar, const std::string& value, int data, void* extra) {
        // Every value, integers included, is stored as decimal text under a key created when
        // missing.
        writeString(bar, value, std::to_string(data), extra);
    };
    SavePositionsVia(Form, writeInt, writeString, &store);
}

void LoadToolWindowPositions(QWidget* Form, const std::string& BaseKey, TDockUpdateHold* Held)
{
    RegistryStore store{BaseKey, {}};
    auto readString = [](const std::string& bar, const std::string& value, const std::string& def,
                         void* extra) -> std::string {
        auto* s = static_cast<RegistryStore*>(extra);
        RegistryKey* key = s->Key(bar, false);
        if (!key) return def;
        // A string value wins, and an integer value is turned into text so readInt can parse
        // either. A missing key or value gives the default.
        if (auto v = key->ReadString(value)) return *v;
        if (auto i = key->ReadInteger(value)) return std::to_string(*i);
        return def;
    };
    auto readInt = [readString](const std::string& bar, const std::string& value, int def, void* extra) {
        // The default travels as text, and ParseInt also returns it when the stored text does not
        // parse.
        return ParseInt(readString(bar, value, std::to_string(def), extra), def);
    };
    LoadPositionsVia(Form, readInt, readString, &store, Held);
}
