#pragma once

#include <QList>
#include <QRgb>

#include <cstdint>
#include <vector>

class QWidget;

// Application-wide notifications that floating tool windows and hot-tracking buttons need about
// other windows: the application being activated or deactivated, a window being shown, hidden or
// having its state changed, a window being destroyed, and the mouse moving over a widget.
// One event filter on the application object serves every registered procedure; it is installed
// while any procedure needs it. UI thread only.
enum THookCode : uint8_t { hcActivateApp = 0, hcWindowPosChanged = 1, hcWindowDestroying = 2, hcMouseMove = 3 };
using THookCodes = uint8_t;
constexpr THookCodes HookCodeBit(THookCode c) { return static_cast<THookCodes>(1u << c); }

// Wnd: the window concerned (null for hcActivateApp); for hcActivateApp WParam is 1 when the
// application now has an active window and 0 when it lost it; for hcWindowPosChanged WParam is
// the Qt event type (show, hide, state change); for hcMouseMove WParam and LParam are the
// pointer's global x and y.
using THookProc = void (*)(THookCode Code, QWidget* Wnd, intptr_t WParam, intptr_t LParam);

// A procedure registered again only gains a reference (its codes stay as first given).
// DontInstall registers without raising the use counts of the filters.
void AddThreadHook(THookProc Proc, THookCodes Codes, bool DontInstall = false);
// Drops one reference; the record goes at 0. Only registrations that raised the filters' use
// counts lower them again, so a registration made with DontInstall never drops a filter that
// another registration needs.
void RemoveThreadHook(THookProc Proc);

// Inspection for tests: the use count of hook kind 0 (activation and window state), 1 (window
// destruction) or 2 (mouse moves), whether the application event filter is installed, and the
// number of registered procedures.
int ThreadHookUseCount(int Kind);
bool ThreadHookFilterInstalled();
int ThreadHookProcCount();

// An independent copy of an indexed image's colour table (at most 256 entries); empty for an empty
// table. Used where a bitmap with a palette is copied.
QList<QRgb> DuplicatePalette(const QList<QRgb>& Palette);

// True while one of the application's windows is active.
bool AppHasActiveWindow();

// Sorts a list in place with a comparison that receives extra data. Equal items keep their
// order, so arrangements built on it are reproducible.
template <class T, class Compare, class Data>
void SortListWithData(std::vector<T>& List, Compare compare, const Data& data);

#include <algorithm>

template <class T, class Compare, class Data>
void SortListWithData(std::vector<T>& List, Compare compare, const Data& data)
{
    if (List.size() < 2) return;
    std::stable_sort(List.begin(), List.end(), [&](const T& a, const T& b) { return compare(a, b, data) < 0; });
}
