#include "PXKeyboardFocusOrder.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "TContraptionForm.h"
#include "TPatternedScrollBox.h"

namespace {

bool IsTabStop(const QWidget* w, const QWidget* window)
{
    // A widget with a focus proxy passes the focus on; the proxy is the stop.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && !w->isWindow() &&
           w->window() == window && w->isEnabled() && w->isVisibleTo(window);
}

TPatternedScrollBox* PaneOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* pane = qobject_cast<TPatternedScrollBox*>(w)) return pane;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// The child of `contents` that holds `w` (a window in the pane), or null.
QWidget* WindowIn(QWidget* contents, QWidget* w)
{
    for (; w && w != contents; w = w->parentWidget())
        if (w->parentWidget() == contents) return w;
    return nullptr;
}

// Where a control stands in the order: its place in the window's focus chain; inside the pane, the
// pane's place, then its window's place in reading order, then its place in the chain.
using Key = std::tuple<int, int, int>;

struct Order {
    std::vector<QWidget*> stops;
    std::vector<Key> keys;
    std::map<QWidget*, int> chain;       // every widget of the window: its place in the focus chain
    TPatternedScrollBox* pane = nullptr; // the first pane met
    int paneAt = -1;                     // its place in the chain
    std::map<QWidget*, int> windowRank;  // the windows in the pane, in reading order

    Key KeyOf(QWidget* w) const
    {
        const auto at = chain.find(w);
        const int place = at == chain.end() ? -1 : at->second;
        if (pane && PaneOf(w) == pane) {
            QWidget* window = WindowIn(pane->Contents(), w);
            const auto rank = windowRank.find(window);
            if (rank == windowRank.end()) return {paneAt, 0, 0};  // the pane itself
            return {paneAt, 1 + rank->second, place};
        }
        return {place, 0, 0};
    }
};

Order OrderOf(QWidget* window)
{
    Order order;
    std::vector<QWidget*> all;
    int place = 0;
    for (QWidget* w = window->nextInFocusChain(); w && w != window && place < 100000; w = w->nextInFocusChain()) {
        order.chain[w] = place++;
        all.push_back(w);
        if (!order.pane && PaneOf(w)) {
            order.pane = PaneOf(w);
            order.paneAt = order.chain[w];
        }
    }
    if (order.pane) {
        std::vector<QWidget*> windows;
        for (QWidget* w : order.pane->Contents()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisibleTo(window)) windows.push_back(w);
        std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        for (size_t i = 0; i < windows.size(); ++i) order.windowRank[windows[i]] = static_cast<int>(i);
        if (auto at = order.chain.find(order.pane); at != order.chain.end()) order.paneAt = at->second;
    }
    std::vector<std::pair<Key, QWidget*>> stops;
    for (QWidget* w : all) {
        if (!IsTabStop(w, window)) continue;
        // Inside the pane only the windows' controls count: the pane itself is no stop.
        if (order.pane && PaneOf(w) == order.pane && !WindowIn(order.pane->Contents(), w)) continue;
        stops.emplace_back(order.KeyOf(w), w);
    }
    // Sorted by key: the pane's windows in reading order, at the pane's place.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, w] : stops) {
        order.keys.push_back(key);
        order.stops.push_back(w);
    }
    return order;
}

}  // namespace

std::vector<QWidget*> TabStopsOf(QWidget* container)
{
    std::vector<QWidget*> stops;
    QWidget* window = container->window();
    int guard = 0;
    for (QWidget* w = container->nextInFocusChain(); w && w != container && guard < 100000; w = w->nextInFocusChain(), ++guard)
        if (container->isAncestorOf(w) && IsTabStop(w, window)) stops.push_back(w);
    return stops;
}

bool MoveKeyboardFocus(QWidget* window, bool next)
{
    if (!window) return false;
    const Order order = OrderOf(window);
    if (order.stops.empty()) return false;
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = nullptr;
    if (!focus || focus->window() != window) {
        target = next ? order.stops.front() : order.stops.back();
    } else {
        const Key here = order.KeyOf(focus);
        if (next) {
            const auto after = std::upper_bound(order.keys.begin(), order.keys.end(), here);
            target = after == order.keys.end() ? order.stops.front() : order.stops[static_cast<size_t>(after - order.keys.begin())];
        } else {
            const auto before = std::lower_bound(order.keys.begin(), order.keys.end(), here);
            target = before == order.keys.begin() ? order.stops.back() : order.stops[static_cast<size_t>(before - order.keys.begin()) - 1];
        }
    }
    if (order.pane && PaneOf(target) == order.pane) {
        if (QWidget* shown = WindowIn(order.pane->Contents(), target)) {
            if (auto* form = qobject_cast<TContraptionForm*>(shown)) form->BringToFront();
            else shown->raise();
        }
        order.pane->ensureWidgetVisible(target, 4, 4);
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
