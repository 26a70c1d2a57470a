/*
 * Keeps one process-wide registry of hook procedures and a single application event filter that
 * turns Qt events into hook codes. AddThreadHook and RemoveThreadHook keep a reference count per
 * procedure and a use count for each of three hook kinds; UpdateFilter creates the filter while
 * any use count is positive and deletes it when none is. The filter checks the use count of an
 * event's kind before calling Dispatch, which calls every record whose codes include the code. The
 * shared state exists from the first registration until the last record is removed; a palette copy
 * and an active-window test sit alongside.
 */
#include "ToolbarHooks.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// RefCount counts every registration of Proc, InstalledRefs only those made without DontInstall;
// Codes stay those of the first registration.
struct HookRecord {
    THookProc Proc;
    int32_t RefCount;
    THookCodes Codes;
    int32_t InstalledRefs;  // registrations that raised the filters' use counts
};

// Hook kinds: 0 serves hcActivateApp and hcWindowPosChanged, 1 hcWindowDestroying, 2 hcMouseMove.
std::array<bool, 3> KindsOf(THookCodes codes)
{
    // Example: HookCodeBit(hcMouseMove) is 1 << 3 = 8, which gives {false, false, true}; the two
    // codes of kind 0 share one use count.
    return {(codes & (HookCodeBit(hcActivateApp) | HookCodeBit(hcWindowPosChanged))) != 0,
            (codes & HookCodeBit(hcWindowDestroying)) != 0, (codes & HookCodeBit(hcMouseMove)) != 0};
}

class HookFilter;

struct HookState {
    std::vector<HookRecord> records;
    std::array<int, 3> useCount{0, 0, 0};
    // A QPointer, so it reads null again once the filter is deleted.
    QPointer<HookFilter> filter;
};

std::unique_ptr<HookState>& State()
{
    // Null until the first AddThreadHook, and reset when the last record is removed.
    static std::unique_ptr<HookState> state;
    return state;
}

void Dispatch(THookCode code, QWidget* wnd, intptr_t wParam, intptr_t lParam)
{
    auto& state = State();
    if (!state) return;
    // Copy: a procedure may register or remove procedures while it runs.
    const std::vector<HookRecord> records = state->records;
    // A record registered with DontInstall is called too, as long as another registration keeps
    // the filter installed.
    for (const HookRecord& r : records)
        if (r.Codes & HookCodeBit(code)) r.Proc(code, wnd, wParam, lParam);
}

bool KindInstalled(int kind)
{
    auto& state = State();
    return state && state->useCount[static_cast<size_t>(kind)] > 0;
}

class HookFilter : public QObject {
public:
    // Seeded here so the first activation event dispatches only on a real change.
    HookFilter() { lastActive = AppHasActiveWindow(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (KindInstalled(0)) {
                const bool active = AppHasActiveWindow();
                // Three event types can report one change; comparing with lastActive sends
                // hcActivateApp once per change.
                if (active != lastActive) {
                    lastActive = active;
                    Dispatch(hcActivateApp, nullptr, active ? 1 : 0, 0);
                }
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                auto* w = static_cast<QWidget*>(watched);
                // Windows are watched from their first Show after the filter exists, even when
                // kind 0 is not in use, so destruction hooks cover them.
                if (event->type() == QEvent::Show) WatchDestruction(w);
                if (!KindInstalled(0)) break;
                // Qt sends Show before it maps the window: the tool windows hear of it once the
                // request to map it is on its way, so that theirs follow it.
                if (event->type() == QEvent::Show && w->windowHandle() && !w->windowHandle()->isVisible()) {
                    const QPointer<QWidget> shown(w);
                    // The QPointer drops the call if the window is destroyed before the queued
                    // call runs; visibility and use count are checked again then.
                    QMetaObject::invokeMethod(this, [shown] {
                        if (shown && shown->isVisible() && KindInstalled(0)) Dispatch(hcWindowPosChanged, shown, QEvent::Show, 0);
                    }, Qt::QueuedConnection);
                    break;
                }
                Dispatch(hcWindowPosChanged, w, event->type(), 0);
            }
            break;
        case QEvent::MouseMove:
            if (KindInstalled(2) && watched->isWidgetType()) {
                // A move that a widget ignores travels on to its parents; only the first
                // receiver is the widget under the pointer.
                auto* me = static_cast<QMouseEvent*>(event);
                // A later event at a reused address is told apart by its timestamp.
                if (me != lastMove || me->timestamp() != lastMoveTime) {
                    lastMove = me;
                    lastMoveTime = me->timestamp();
                    const QPoint g = me->globalPosition().toPoint();
                    Dispatch(hcMouseMove, static_cast<QWidget*>(watched), g.x(), g.y());
                }
            }
            break;
        default:
            break;
        }
        // Never consumes the event, so its target still receives it.
        return false;
    }

private:
    void WatchDestruction(QWidget* w)
    {
        // The set keeps destroyed from being connected twice for the same window.
        if (watched.contains(w)) return;
        watched.insert(w);
        QObject::connect(w, &QObject::destroyed, this, [this](QObject* o) {
            watched.remove(o);
            // The object is past its QWidget part here: only its address is handed on.
            if (KindInstalled(1)) Dispatch(hcWindowDestroying, static_cast<QWidget*>(o), 0, 0);
        });
    }

    bool lastActive = false;
    const QMouseEvent* lastMove = nullptr;
    quint64 lastMoveTime = 0;
    QSet<QObject*> watched;
};

void UpdateFilter()
{
    auto& state = State();
    if (!state) return;
    const bool needed = std::any_of(state->useCount.begin(), state->useCount.end(), [](int c) { return c > 0; });
    // Without an application object no filter is made; a later call retries.
    if (needed && !state->filter && QCoreApplication::instance()) {
        state->filter = new HookFilter;
        QCoreApplication::instance()->installEventFilter(state->filter);
    } else if (!needed && state->filter) {
        // Deleting the filter also takes it off the application, and the QPointer reads null
        // afterwards.
        delete state->filter.data();
    }
}

}  // namespace

void AddThreadHook(THookProc Proc, THookCodes Codes, bool DontInstall)
{
    auto& state = State();
    if (!state) state = std::make_unique<HookState>();
    auto it = std::find_if(state->records.begin(), state->records.end(), [&](const HookRecord& r) { return r.Proc == Proc; });
    if (it != state->records.end()) {
        // A second registration keeps the first one's Codes.
        ++it->RefCount;
    } else {
        state->records.push_back({Proc, 1, Codes, 0});
        it = state->records.end() - 1;
    }
    // Registered and dispatched to, but the filter's use counts are left alone.
    if (DontInstall) return;
    ++it->InstalledRefs;
    const auto kinds = KindsOf(it->Codes);
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k]) ++state->useCount[k];
    UpdateFilter();
}

void RemoveThreadHook(THookProc Proc)
{
    auto& state = State();
    if (!state) return;
    auto it = std::find_if(state->records.begin(), state->records.end(), [&](const HookRecord& r) { return r.Proc == Proc; });
    if (it == state->records.end()) return;
    // Only a registration that raised the use counts lowers them; the > 0 test keeps a count from
    // going negative.
    if (it->InstalledRefs > 0) {
        --it->InstalledRefs;
        const auto kinds = KindsOf(it->Codes);
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k] && state->useCount[k] > 0) --state->useCount[k];
    }
    if (--it->RefCount <= 0) state->records.erase(it);
    UpdateFilter();
    // Example: AddThreadHook(P, mouse bit) then RemoveThreadHook(P) brings useCount[2] from 1 to
    // 0, deletes the filter, empties the records and discards the state.
    if (state->records.empty()) {
        if (state->filter) delete state->filter.data();
        state.reset();
    }
}

int ThreadHookUseCount(int Kind)
{
    auto& state = State();
    // A Kind outside 0..2 reads as 0.
    return (state && Kind >= 0 && Kind < 3) ? state->useCount[static_cast<size_t>(Kind)] : 0;
}

bool ThreadHookFilterInstalled()
{
    auto& state = State();
    return state && state->filter;
}

int ThreadHookProcCount()
{
    auto& state = State();
    return state ? static_cast<int>(state->records.size()) : 0;
}

bool AppHasActiveWindow() { return QApplication::activeWindow() != nullptr; }

QList<QRgb> DuplicatePalette(const QList<QRgb>& Palette)
{
    QList<QRgb> copy;
    if (Palette.isEmpty()) return copy;
    // Tables longer than 256 entries are cut: 300 entries give 256.
    const qsizetype n = std::min<qsizetype>(Palette.size(), 256);
    copy.reserve(n);
    for (qsizetype i = 0; i < n; ++i) copy.append(Palette[i]);
    return copy;
}
