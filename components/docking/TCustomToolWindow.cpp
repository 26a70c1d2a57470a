/*
 * Implements a tool window that either docks into a TDock or floats inside its own
 * TFloatingWindowParent above a host form. SetParent is the single path between these places: it
 * hides the bar, silences moves and detaches it from the old dock or floating parent. It then
 * reparents and lets suspended relayout and visibility run again through scope guards. RelayoutBar
 * and SetBounds size the bar from its controls and frame and ask the dock to rearrange, while the
 * mouse and key handlers drive close-button tracking or a TToolWindowDrag. Floating bars are kept
 * in a process list that the registered hook walks to refresh their visibility.
 */
#include "TCustomToolWindow.h"

#include "ComponentExceptions.h"
#include "DockArrangement.h"
#include "KWBevel.h"
#include "KWToolWindowFrame.h"
#include "KWWindowPlace.h"
#include "TDock.h"
#include "TFloatingWindowParent.h"
#include "ToolWindowDrag.h"
#include "ToolbarHooks.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The bars that float at present; the hook procedure walks them.
std::vector<TCustomToolWindow*>& FloatingBars()
{
    // Holds floating bars only; JoinFloating and LeaveFloating keep each bar in it at most once.
    static std::vector<TCustomToolWindow*> bars;
    return bars;
}

void JoinFloating(TCustomToolWindow* bar)
{
    auto& list = FloatingBars();
    if (std::find(list.begin(), list.end(), bar) == list.end()) list.push_back(bar);
}

void LeaveFloating(TCustomToolWindow* bar)
{
    auto& list = FloatingBars();
    list.erase(std::remove(list.begin(), list.end(), bar), list.end());
}

void ToolWindowHookProc(THookCode code, QWidget* wnd, intptr_t, intptr_t)
{
    // The list is copied, so bars that join or leave it while being refreshed do not disturb the
    // loop.
    const std::vector<TCustomToolWindow*> bars = FloatingBars();
    for (TCustomToolWindow* bar : bars) {
        if (code == hcActivateApp) {
            bar->RefreshFloatingVisibility();
        } else if (code == hcWindowPosChanged && wnd) {
            QWidget* form = bar->FindHostForm();
            if (form && (form == wnd || wnd->isAncestorOf(form))) bar->RefreshFloatingVisibility();
        }
    }
}

constexpr THookCodes kToolWindowHooks =
    HookCodeBit(hcActivateApp) | HookCodeBit(hcWindowPosChanged) | HookCodeBit(hcWindowDestroying);

quint64 NextSerial()
{
    // The first window gets serial 1, and each later one gets the next number.
    static quint64 serial = 0;
    return ++serial;
}

// Runs a cleanup on every exit of a scope, also when an exception passes.
template <class F>
struct ScopeExit {
    F f;
    // Destructors run in reverse order of declaration, so guards nested in one scope undo their
    // steps last-in first-out.
    ~ScopeExit() { f(); }
};
template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace

// The parent argument is ignored: the bar starts with no parent and is placed later through
// SetParent.
TCustomToolWindow::TCustomToolWindow(QWidget*) : QWidget(nullptr), FSerial(NextSerial())
{
    AddThreadHook(ToolWindowHookProc, kToolWindowHooks, false);
    FillToolWindowOptions(FParams);
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateFrame();
}

TCustomToolWindow::~TCustomToolWindow()
{
    // Set first so that calls made during teardown skip notifications and relayout.
    FDestroying = true;
    FDrag.reset();
    LeaveFloating(this);
    // The bar is removed from the dock's list directly rather than through AddRemoveDockedBar.
    if (TDock* dock = qobject_cast<TDock*>(parentWidget())) dock->FDockedBars.removeAll(this);
    // The bar is taken out of its floating parent before that parent is deleted, since deleting a
    // Qt parent deletes its children; a floating parent that is already being destroyed is left
    // alone.
    if (FFloatParent && !FFloatParent->Destroying()) {
        TFloatingWindowParent* fp = FFloatParent;
        FFloatParent = nullptr;
        if (parentWidget() == fp) QWidget::setParent(nullptr);
        delete fp;
    }
    RemoveThreadHook(ToolWindowHookProc);
}

bool TCustomToolWindow::Floating() const
{
    // Owning a floating parent is not enough; the bar must be its child at present.
    return FFloatParent && parentWidget() == FFloatParent.data();
}

TDockAxis TCustomToolWindow::CurrentAxis() const { return FDockedTo ? FDockedTo->Axis() : daNone; }

// Without a set color, the palette's button color is used.
QColor TCustomToolWindow::Color() const { return FColor ? *FColor : palette().color(QPalette::Button); }

void TCustomToolWindow::SetColor(const QColor& value)
{
    if (FColor && *FColor == value) return;
    FColor = value;
    update();
}

void TCustomToolWindow::SetBorderStyle(TBorderStyle value)
{
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // Only the docked frame draws the border.
    if (FDocked) update();
}

void TCustomToolWindow::SetCaption(const QString& value)
{
    if (FCaption == value) return;
    FCaption = value;
    setWindowTitle(value);
    // The caption's width feeds FloatingClientSize, so a floating bar may need to widen.
    if (Floating()) RelayoutBar();
    update();
}

void TCustomToolWindow::SetCloseButton(bool value)
{
    if (FCloseButton == value) return;
    FCloseButton = value;
    if (Floating()) RelayoutBar();
    update();
}

void TCustomToolWindow::SetDefaultDock(TDock* value) { FDefaultDock = value; }

void TCustomToolWindow::SetDockedTo(TDock* value)
{
    // Null means floating over the host form; RequireHostForm throws when there is none.
    if (value)
        SetParent(value);
    else
        SetParent(RequireHostForm());
}

void TCustomToolWindow::SetDockPos(int value)
{
    // Clamped to the arrangement's limits, so a stored value cannot overflow it; only a docked bar
    // triggers ArrangeToolbars.
    value = ClampDockPos(value);
    if (FDockPos == value) return;
    FDockPos = value;
    if (FDocked && FDockedTo) FDockedTo->ArrangeToolbars();
}

void TCustomToolWindow::SetDockRow(int value)
{
    value = ClampDockRow(value);
    if (FDockRow == value) return;
    FDockRow = value;
    if (FDocked && FDockedTo) FDockedTo->ArrangeToolbars();
}

void TCustomToolWindow::SetDragHandleStyle(TDragHandleStyle value)
{
    if (FDragHandleStyle == value) return;
    FDragHandleStyle = value;
    if (FDocked) {
        UpdateFrame();
        RelayoutBar();
    }
}

void TCustomToolWindow::SetFullSize(bool value)
{
    if (FFullSize == value) return;
    FFullSize = value;
    RelayoutBar();
}

void TCustomToolWindow::SetHideWhenInactive(bool value)
{
    if (FHideWhenInactive == value) return;
    FHideWhenInactive = value;
    RefreshFloatingVisibility();
}

void TCustomToolWindow::SetVisible(bool value)
{
    if (FVisible == value) return;
    FVisible = value;
    UpdateVisibility();
    // The dock learns of the change after the bar's own visibility has been updated.
    if (FDocked && FDockedTo) FDockedTo->AddRemoveDockedBar(true, this, FVisible);
    if (OnVisibleChanged) OnVisibleChanged(this);
}

QMargins TCustomToolWindow::DockedFrameFor(const TDock* dock) const
{
    // The handle sits on the leading side: left on horizontal docks, top on vertical ones.
    // Example: a horizontal dock that allows dragging, with dhDouble, gives margins of 11, 2, 2,
    // 2.
    const int handle = (dock && dock->AllowDrag()) ? DragHandleSize(FDragHandleStyle) : 0;
    const bool vertical = dock && dock->Axis() == daVertical;
    return QMargins(kDockedBorder + (vertical ? 0 : handle), kDockedBorder + (vertical ? handle : 0), kDockedBorder,
                    kDockedBorder);
}

int TCustomToolWindow::FloatingFrameThickness() const
{
    return SizableFrame ? kFloatingSizingFrame : kFloatingDialogFrame;
}

QMargins TCustomToolWindow::FloatingFrame() const
{
    const int f = FloatingFrameThickness();
    // Example: a sizable frame gives 4 on three sides and 4 + 16 = 20 on top for the caption.
    return QMargins(f, f + kFloatingCaptionHeight, f, f);
}

void TCustomToolWindow::UpdateFrame()
{
    // A dock wins over floating; a bar in neither place has no frame.
    const QMargins m = FDockedTo ? DockedFrameFor(FDockedTo) : Floating() ? FloatingFrame() : QMargins();
    if (contentsMargins() != m) setContentsMargins(m);
}

QRect TCustomToolWindow::CloseButtonRect() const
{
    if (!Floating() || !FCloseButton) return QRect();
    const int f = FloatingFrameThickness();
    const int side = kFloatingCaptionHeight - 1;
    // The button is a square one pixel smaller than the caption height, at the caption's right
    // end. Example: width 100 with frame 3 gives x = 100 - 3 - 15 = 82.
    return QRect(width() - f - side, f, side, side);
}

QSize TCustomToolWindow::FloatingClientSize(QSize laidOut) const
{
    const int closeButton = FCloseButton ? kFloatingCaptionHeight - 1 : 0;
    const int caption = KWToolCaptionNeed(font(), FCaption);
    // Width grows to fit the caption text and close button; height is left as laid out.
    if (caption > 0) laidOut.setWidth(std::max(laidOut.width(), caption + closeButton));
    return laidOut;
}

int TCustomToolWindow::SizingHitTest(const QPoint& p) const
{
    if (!Floating() || !SizableFrame) return HTNOWHERE;
    // Points inside the client area never start sizing.
    if (contentsRect().contains(p)) return HTNOWHERE;
    return FloatingSizingHitTest(size(), p, FloatingFrameThickness(), kFloatingCaptionHeight, FParams.CornerSizing);
}

bool TCustomToolWindow::IsTransparentChild(QWidget*) const { return false; }
void TCustomToolWindow::FillToolWindowOptions(TToolWindowParams& Params) const { Params = TToolWindowParams{}; }
void TCustomToolWindow::PrepareControlOrder() {}
void TCustomToolWindow::SizingBegin(int) {}
void TCustomToolWindow::SizingEnd(bool) {}
void TCustomToolWindow::SizingTrack(QRect&, const QRect&) {}
void TCustomToolWindow::BeforeSizeChange(int, int) {}
void TCustomToolWindow::LoadExtraPositionValues(const TPositionReadIntProc&, const TPositionReadStringProc&, void*) {}
void TCustomToolWindow::ExtraPositionValuesLoaded(const TPositionReadIntProc&, const TPositionReadStringProc&, void*) {}
void TCustomToolWindow::SaveExtraPositionValues(const TPositionWriteIntProc&, const TPositionWriteStringProc&, void*) {}

QWidget* TCustomToolWindow::FindHostForm() const
{
    QWidget* form = window();
    if (form == this) return nullptr;
    // A floating bar's window is its floating parent, so the form it floats over is answered
    // instead; an unparented bar answers null.
    if (auto* fp = qobject_cast<TFloatingWindowParent*>(form)) return fp->HostForm;
    return form;
}

QWidget* TCustomToolWindow::RequireHostForm() const
{
    QWidget* form = FindHostForm();
    if (!form) throw EInvalidOperation("Control '" + objectName().toStdString() + "' has no parent window");
    return form;
}

void TCustomToolWindow::SetParent(QWidget* AParent)
{
    // Passing a floating parent means floating over its host form.
    if (auto* fp = qobject_cast<TFloatingWindowParent*>(AParent)) AParent = fp->HostForm;
    TDock* newDock = qobject_cast<TDock*>(AParent);
    if (AParent && !newDock && !AParent->isWindow())
        throw EInvalidOperation("A tool window can only be placed on a TDock or directly on the form");

    QWidget* target = AParent;
    QPointer<TFloatingWindowParent> previousOwn;
    // An existing floating parent is reused for the same host form. Otherwise a new one is made,
    // and the old one is kept in previousOwn for deletion after the move.
    if (AParent && !newDock) {
        if (!FFloatParent || FFloatParent->HostForm != AParent) {
            previousOwn = FFloatParent;
            FFloatParent = new TFloatingWindowParent(AParent);
        }
        target = FFloatParent;
    }

    // No move is needed: only the dock flags and the floating list are brought up to date, without
    // notifications.
    if (target == parentWidget()) {
        FDockedTo = newDock;
        FDocked = newDock != nullptr;
        if (Floating())
            JoinFloating(this);
        else
            LeaveFloating(this);
        return;
    }

    // No notifications are sent while destroying or when the bar is being unparented.
    const bool notify = !FDestroying && target;
    if (notify) {
        if (OnDockChanging) OnDockChanging(this);
        if (OnDockChangingEx) OnDockChangingEx(this, newDock);
        if (OnRecreating) OnRecreating(this);
    }

    // FHidden above zero keeps the bar hidden, and FDisableOnMove silences OnMove for the whole
    // move; the restore guard undoes both, even when an exception passes.
    ++FDisableOnMove;
    ++FHidden;
    UpdateVisibility();
    // Held by a QPointer so EndUpdate is skipped if the dock goes away meanwhile.
    QPointer<TDock> updatingDock = newDock;
    if (newDock) newDock->BeginUpdate();
    ++FUpdatingBounds;
    {
        ScopeExit restore{[&] {
            --FUpdatingBounds;
            if (updatingDock) updatingDock->EndUpdate();
            --FDisableOnMove;
            --FHidden;
            UpdateVisibility();
        }};
        if (target && !FDestroying) {
            if (OnDockChangingHidden) OnDockChangingHidden(this, newDock);
            if (FLastDockAxisValid) {
                QSize ignored;
                LayoutControls(true, FLastDockAxis, ignored, newDock);
            }
        }
        SuspendRelayout();
        // Declared after restore, so it runs first when the block ends: the pending relayout
        // happens while the bar is still hidden and before the dock's EndUpdate.
        ScopeExit resume{[&] { ResumeRelayout(); }};
        QWidget* oldParent = parentWidget();
        // The old dock lets go of the bar before it is reparented, and both dock flags read false
        // while setParent runs.
        if (auto* oldDock = qobject_cast<TDock*>(oldParent)) oldDock->AddRemoveDockedBar(false, this, false);
        FDockedTo = nullptr;
        FDocked = false;
        QWidget::setParent(target);
        FDockedTo = newDock;
        FDocked = newDock != nullptr;
        // The old floating parent is hidden at once and deleted from the event loop; the bar
        // forgets it first if it was its own.
        if (auto* oldFloat = qobject_cast<TFloatingWindowParent*>(oldParent)) {
            if (oldFloat == FFloatParent) FFloatParent = nullptr;
            oldFloat->hide();
            oldFloat->deleteLater();
        }
        // A floating parent replaced above but never used as the parent is deleted the same way.
        if (previousOwn && previousOwn.data() != oldParent) previousOwn->deleteLater();
        UpdateFrame();
        if (newDock) newDock->AddRemoveDockedBar(true, this, FVisible);
        if (Floating()) {
            JoinFloating(this);
            // A floating bar returns to its last floating position with its current size.
            SetBounds(FFloatingPosition.x(), FFloatingPosition.y(), width(), height());
        } else {
            LeaveFloating(this);
        }
        // The controls follow the new place once relayout resumes.
        FArrangeNeeded = true;
        if (target) {
            // Remembered for the next move's layout; unparenting keeps the previous axis.
            FLastDockAxis = newDock ? newDock->Axis() : daNone;
            FLastDockAxisValid = true;
        }
    }
    // Raised after the guards have restored FDisableOnMove, so OnMove does fire.
    if (target) RaiseMove();
    if (notify) {
        if (OnRecreated) OnRecreated(this);
        if (OnDockChanged) OnDockChanged(this);
    }
}

void TCustomToolWindow::SuspendRelayout() { ++FDisableArrange; }

void TCustomToolWindow::ResumeRelayout()
{
    // Calls nest: relayout runs only when the last suspension ends and a relayout was asked for
    // meanwhile.
    if (FDisableArrange > 0) --FDisableArrange;
    if (FDisableArrange == 0 && FArrangeNeeded) RelayoutBar();
}

void TCustomToolWindow::RelayoutBar()
{
    // Any blocked call only marks a relayout as needed; FInRelayout stops the SetBounds below from
    // re-entering.
    if (FDisableArrange > 0 || FDestroying || !parentWidget() || FInRelayout) {
        FArrangeNeeded = true;
        return;
    }
    FArrangeNeeded = false;
    FInRelayout = true;
    ScopeExit done{[&] { FInRelayout = false; }};
    QSize client;
    LayoutControls(true, CurrentAxis(), client, FDockedTo);
    QMargins frame = contentsMargins();
    if (FDocked && FDockedTo) {
        TDock* dock = FDockedTo;
        dock->RebuildRowSizes();
        const int row = dock->RowThickness(FDockRow, this);
        const bool vertical = dock->Axis() == daVertical;
        // Across the row, the bar is at least as thick as the dock's row.
        if (vertical)
            client.setWidth(std::max(client.width(), row));
        else
            client.setHeight(std::max(client.height(), row));
        // Example: a dock contents width of 500 with frame margins of 11 and 2 gives a full-size
        // client width of 487.
        if (FFullSize) {
            const QRect dc = dock->contentsRect();
            if (vertical)
                client.setHeight(dc.height() - frame.top() - frame.bottom());
            else
                client.setWidth(dc.width() - frame.left() - frame.right());
        }
    } else if (Floating()) {
        client = FloatingClientSize(client);
    }
    if (client != contentsRect().size()) {
        const QRect b = BoundsRect();
        // FUpdatingBounds keeps this resize from calling BeforeSizeChange or overwriting the saved
        // floating position.
        ++FUpdatingBounds;
        ScopeExit guard{[&] { --FUpdatingBounds; }};
        SetBounds(b.left(), b.top(), client.width() + frame.left() + frame.right(),
                  client.height() + frame.top() + frame.bottom());
    }
}

QRect TCustomToolWindow::BoundsRect() const
{
    // The floating parent holds the bar's place on screen, and the bar itself sits at 0,0 inside
    // it.
    if (Floating()) return QRect(KWWindowPlace(*FFloatParent).topLeft(), size());
    return geometry();
}

void TCustomToolWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    const QRect old = BoundsRect();
    const bool sizeChanged = old.width() != AWidth || old.height() != AHeight;
    // BeforeSizeChange hears only of size changes that come from outside relayout and SetParent.
    if (sizeChanged && FUpdatingBounds == 0) BeforeSizeChange(AWidth, AHeight);
    if (Floating()) {
        KWSetWindowPlace(*FFloatParent, QRect(ALeft, ATop, AWidth, AHeight));
        QWidget::setGeometry(0, 0, AWidth, AHeight);
        // Only outer calls record the position that SetParent later restores.
        if (FUpdatingBounds == 0) FFloatingPosition = QPoint(ALeft, ATop);
    } else {
        QWidget::setGeometry(ALeft, ATop, AWidth, AHeight);
    }
    if (old.topLeft() != QPoint(ALeft, ATop)) {
        FMoved = true;
        RaiseMove();
    }
    if (sizeChanged) {
        // A size change relays out the controls, unless it came from RelayoutBar, and rearranges
        // the dock.
        if (!FInRelayout) RelayoutBar();
        if (FDocked && FDockedTo) FDockedTo->ArrangeToolbars();
    }
}

void TCustomToolWindow::RaiseMove()
{
    if (FDisableOnMove == 0 && OnMove) OnMove(this);
}

void TCustomToolWindow::SetChildBounds(QWidget* child, const QRect& clientRect)
{
    // Child rectangles are given in client coordinates and shifted past the frame.
    child->setGeometry(clientRect.translated(contentsRect().topLeft()));
}

void TCustomToolWindow::KeepOnScreen(bool OnlyIfFullyOffscreen)
{
    if (!Floating()) return;
    QRect r = BoundsRect();
    const QRect work = MonitorWorkArea(r);
    if (OnlyIfFullyOffscreen && r.intersects(work)) return;
    // Right and bottom are fixed before left and top, so a bar larger than the work area ends with
    // its top-left corner inside it. Example: a work area whose right edge is 799 and a bar at 700
    // with width 300: moveRight puts it at 500.
    if (r.right() > work.right()) r.moveRight(work.right());
    if (r.bottom() > work.bottom()) r.moveBottom(work.bottom());
    if (r.left() < work.left()) r.moveLeft(work.left());
    if (r.top() < work.top()) r.moveTop(work.top());
    SetBounds(r.left(), r.top(), r.width(), r.height());
}

bool TCustomToolWindow::FloatingShouldShow() const
{
    QWidget* form = FindHostForm();
    if (!form || !form->isVisible() || form->isMinimized()) return false;
    // With FHideWhenInactive set, a bar floats only while the application has an active window.
    if (FHideWhenInactive && !AppHasActiveWindow()) return false;
    return true;
}

void TCustomToolWindow::UpdateVisibility()
{
    // Each SetParent in progress adds to FHidden and keeps the bar hidden.
    const bool want = FVisible && FHidden == 0;
    if (!parentWidget()) return;
    if (Floating()) {
        // isHidden() equal to want means the present state differs from the wanted one.
        if (isHidden() == want) QWidget::setVisible(want);
        const bool show = want && FloatingShouldShow();
        // The bar and its floating parent are shown separately: the parent also needs a visible,
        // unminimized host form.
        FFloatParent->ShouldShow = show;
        if (FFloatParent->isVisible() != show) {
            if (show) {
                FFloatParent->show();
                FFloatParent->raise();
            } else {
                FFloatParent->hide();
            }
        }
    } else if (isHidden() == want) {
        QWidget::setVisible(want);
    }
}

void TCustomToolWindow::RefreshFloatingVisibility()
{
    // The inactive caption look applies only to floating bars that stay shown while the
    // application is inactive.
    const bool inactive = Floating() && !FHideWhenInactive && !AppHasActiveWindow();
    if (inactive != FInactiveCaption) {
        FInactiveCaption = inactive;
        update();
    }
    UpdateVisibility();
}

void TCustomToolWindow::AddDockForm(QWidget* form)
{
    if (!form) return;
    for (const auto& f : FDockForms)
        if (f == form) return;
    FDockForms.emplace_back(form);
}

void TCustomToolWindow::RemoveDockForm(QWidget* form)
{
    // Entries whose form is gone are dropped along with the one asked for.
    FDockForms.erase(std::remove_if(FDockForms.begin(), FDockForms.end(),
                                    [&](const QPointer<QWidget>& f) { return !f || f == form; }),
                     FDockForms.end());
}

void TCustomToolWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (Floating())
        PaintFloatingFrame(p);
    else
        PaintDockedFrame(p);
}

void TCustomToolWindow::PaintDockedFrame(QPainter& p)
{
    const QPalette& pal = palette();
    const QColor face = Color();
    TDock* dock = FDockedTo;
    // Tiles are used only when the dock has a background and shares it with its toolbars.
    const bool tiles = dock && dock->HasBackground() && dock->BackgroundOnToolbars();
    if (tiles)
        dock->PaintBackgroundTiles(p, rect(), nullptr, dock->BackgroundDrawRect(this));
    else
        p.fillRect(rect(), face);
    if (!dock) return;
    const QRect r = rect();
    if (FBorderStyle == bsSingle) {
        KWDrawEdge(p, r, KWEdge::RaisedInner, pal, false);
    } else {
        p.setPen(face);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Without tiles, the second ring inside the edge is also painted in the face color.
    if (!tiles) {
        p.setPen(face);
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    if (!dock->AllowDrag() || FDragHandleStyle == dhNone) return;
    const bool vertical = dock->Axis() == daVertical;
    const QRect client = contentsRect();
    // Each grip is 3 pixels across, drawn at 4 and, for dhDouble, also at 7, inside the 6 or 9
    // pixels DragHandleSize reserves; it is as long as the client area across the row.
    auto grip = [&](int from) {
        if (!vertical) {
            const int h = client.height() + 2;
            KWDrawEdge(p, QRect(from, 2, 3, h - 2), KWEdge::RaisedInner, pal, true);
            p.fillRect(from, h - 1, 1, 1, pal.color(QPalette::Light));
        } else {
            const int w = client.width() + 2;
            KWDrawEdge(p, QRect(2, from, w - 2, 3), KWEdge::RaisedInner, pal, true);
            p.fillRect(w - 1, from, 1, 1, pal.color(QPalette::Light));
        }
    };
    grip(4);
    if (FDragHandleStyle == dhDouble) grip(7);
}

void TCustomToolWindow::PaintFloatingFrame(QPainter& p)
{
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QRect r = rect();
    KWPaintToolWindowEdge(p, r, pal);
    p.fillRect(contentsRect(), Color());

    const int f = FloatingFrameThickness();
    // The caption strip is one pixel less than the caption height and as wide as the client area.
    QRect strip(f, f, contentsRect().width(), kFloatingCaptionHeight - 1);
    const QRect close = CloseButtonRect();
    const bool active = !FInactiveCaption;
    const QColor captionColor = KWToolCaptionColor(pal, active);
    QRect textStrip = strip;
    // The caption text stops before the close button.
    if (!close.isNull()) textStrip.setRight(close.left() - 1);
    KWPaintToolCaption(p, strip, textStrip, FCaption, active, pal);
    if (!close.isNull()) {
        p.fillRect(close, captionColor);
        const QRect b = close.adjusted(1, 1, -1, -1);
        p.fillRect(b, face);
        if (FCloseButtonDown)
            KWDrawBevel(p, b, pal.color(QPalette::Dark), face);  // shadow on the top and left only
        else
            KWDrawEdge(p, b, KWEdge::RaisedInner, pal, false);
        // The cross moves one pixel down and right while pressed.
        const int off = FCloseButtonDown ? 1 : 0;
        const QRect x = b.adjusted(4 + off, 3 + off, -4 + off, -4 + off);
        p.setPen(QPen(pal.color(QPalette::ButtonText), 1.5));
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
}

bool TCustomToolWindow::ClickHitsControl(const QPoint& p) const
{
    for (QObject* o : children()) {
        if (!o->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(o);
        // Top-level, hidden and transparent children do not count, so a press on them can start a
        // drag.
        if (w->isWindow() || w->isHidden() || !w->geometry().contains(p)) continue;
        if (!IsTransparentChild(w)) return true;
    }
    return false;
}

void TCustomToolWindow::mousePressEvent(QMouseEvent* event)
{
    if (FDrag) {
        // A second left press ends the drag without accepting it; other buttons are ignored.
        if (event->button() == Qt::LeftButton) {
            CancelDrag();
        }
        event->accept();
        return;
    }
    // While the close button is tracked, other presses are swallowed.
    if (FCloseButtonTracking) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    if (Floating()) {
        if (ActivateParent) {
            if (QWidget* form = FindHostForm()) form->activateWindow();
        }
        if (CloseButtonRect().contains(p)) {
            FCloseButtonTracking = true;
            FCloseButtonDown = true;
            update();
            event->accept();
            return;
        }
        // A press in the frame of a sizable floating bar starts sizing rather than moving.
        if (const int hit = SizingHitTest(p)) {
            FDrag = std::make_unique<TToolWindowDrag>(this);
            FDrag->StartSizing(hit, global);
            event->accept();
            return;
        }
    }
    if (ClickHitsControl(p)) {
        // A press over a child control is not the bar's to handle and is passed on.
        event->ignore();
        return;
    }
    // A docked bar moves only when its dock allows dragging, and any drag needs a host form.
    if (!Floating() && !(FDockedTo && FDockedTo->AllowDrag())) return;
    if (!FindHostForm()) return;
    FDrag = std::make_unique<TToolWindowDrag>(this);
    FDrag->StartDrag(p, global, (event->modifiers() & Qt::ControlModifier) != 0);
    event->accept();
}

void TCustomToolWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (FDrag) {
        if (event->button() == Qt::LeftButton) {
            CancelDrag();
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || FCloseButtonTracking) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // Double-clicks on controls, the close button or the sizing frame are passed on.
    if (ClickHitsControl(p) || CloseButtonRect().contains(p) || SizingHitTest(p)) {
        event->ignore();
        return;
    }
    if (!Floating() && !(FDockedTo && FDockedTo->AllowDrag())) return;
    event->accept();
    DoubleClickDocking();
}

void TCustomToolWindow::DoubleClickDocking()
{
    try {
        if (Floating()) {
            if (FDefaultDock) {
                FDockRow = 0;
                // -8 sorts the bar ahead of bars placed at 0 or beyond on row 0, and
                // ArrangeDockBars then pushes it to 0. The fields are set directly, so no
                // rearrangement runs before SetParent.
                FDockPos = -8;
                SetParent(FDefaultDock);
            }
        } else if (FDocked) {
            // A docked bar floats over its host form; when RequireHostForm throws, the catch below
            // keeps the bar in place.
            SetParent(RequireHostForm());
        }
    } catch (...) {
        // Never into the event loop: the bar stays where it is.
    }
}

void TCustomToolWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (FDrag) {
        // Drags work in global positions, which stay valid while the bar moves under the pointer.
        FDrag->MouseMoved(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (FCloseButtonTracking) {
        const bool inside = CloseButtonRect().contains(event->position().toPoint());
        // The button looks pressed only while the pointer is over it.
        if (inside != FCloseButtonDown) {
            FCloseButtonDown = inside;
            update();
        }
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TCustomToolWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDrag) {
        if (event->button() == Qt::LeftButton) {
            // The release position is fed to the drag first, so Finish applies the place where the
            // button went up.
            FDrag->MouseMoved(event->globalPosition().toPoint());
            auto drag = std::move(FDrag);
            drag->Finish(true);
        }
        event->accept();
        return;
    }
    if (FCloseButtonTracking) {
        if (event->button() == Qt::LeftButton) {
            FCloseButtonTracking = false;
            // Releasing outside the button cancels the click.
            const bool accepted = CloseButtonRect().contains(event->position().toPoint());
            FCloseButtonDown = false;
            update();
            if (accepted) {
                // The bar is hidden before OnClose runs.
                SetVisible(false);
                if (OnClose) OnClose(this);
            }
        }
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Ends the drag without applying it. FDrag is cleared first: finishing may re-enter this window.
void TCustomToolWindow::CancelDrag()
{
    auto drag = std::move(FDrag);
    drag->Finish(false);
}

// During a drag, Esc cancels it and Ctrl (held or let go) decides whether it may dock.
bool TCustomToolWindow::DragKey(QKeyEvent* event, bool pressed)
{
    if (!FDrag) return false;
    if (event->key() == Qt::Key_Escape) {
        CancelDrag();
    } else if (event->key() == Qt::Key_Control) {
        FDrag->SetCtrl(pressed);
    }
    event->accept();
    return true;
}

void TCustomToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (!DragKey(event, true)) QWidget::keyPressEvent(event);
}

void TCustomToolWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!DragKey(event, false)) QWidget::keyReleaseEvent(event);
}

void TCustomToolWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    FMoved = true;
    // The background tiles are drawn for the bar's place in the dock, so a move repaints them.
    if (FDockedTo && FDockedTo->HasBackground()) update();
}

void TCustomToolWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize) OnResize(this);
}

void TCustomToolWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (PopupMenu) {
        PopupMenu->popup(event->globalPos());
        event->accept();
    } else {
        QWidget::contextMenuEvent(event);
    }
}

void TCustomToolWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

// The drag accessors answer an empty rectangle or null when no drag is running.
QRect TCustomToolWindow::DragOutline() const { return FDrag ? FDrag->Outline() : QRect(); }
TDock* TCustomToolWindow::DragTarget() const { return FDrag ? FDrag->Target() : nullptr; }
bool TCustomToolWindow::Sizing() const { return FDrag && FDrag->Sizing(); }
QRect TCustomToolWindow::PointerConfinement() const { return FDrag ? FDrag->PointerConfinement() : QRect(); }
