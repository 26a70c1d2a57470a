/*
 * Builds a toolbar on the tool-window base by keeping its child controls in FOrderList, handing
 * their sizes to the shared layout routines and placing them from the result. Children added or
 * removed reach event(), while a child being shown, hidden or resized reaches the event filter,
 * and each of these triggers RelayoutBar. The floating wrap width lives in FFloatRightX: frame
 * sizing changes it through a TToolbarSizing object that exists only between SizingBegin and
 * SizingEnd, and it is saved and loaded with the bar's position. While the bar floats, the line
 * separators from its last layout are painted as etched lines.
 */
#include "TCustomToolbar.h"

#include "DockArrangement.h"
#include "TDock.h"
#include "TToolbarSep.h"
#include "ToolWindowDrag.h"

#include <QChildEvent>
#include <QResizeEvent>
#include <QPainter>

#include <algorithm>

TCustomToolbar::TCustomToolbar(QWidget* owner) : TCustomToolWindow(owner)
{
    // Called from the constructor, these virtual calls resolve to this class's versions, and they
    // fill both option records before SetParent docks or floats the bar.
    FillToolWindowOptions(MutableToolWindowParams());
    FillToolbarOptions(FToolbarParams);
    if (owner) SetParent(owner);
}

TCustomToolbar::~TCustomToolbar()
{
    // Undoes the filter that event() installed on each tracked control.
    for (QWidget* w : FOrderList) w->removeEventFilter(this);
}

void TCustomToolbar::FillToolbarOptions(TToolbarParams& Params) const { Params = TToolbarParams{}; }

void TCustomToolbar::FillToolWindowOptions(TToolWindowParams& Params) const
{
    Params.InheritedAlignment = false;
    Params.CornerSizing = false;
    Params.ConfinePointer = false;
}

void TCustomToolbar::SetFloatRightX(int value)
{
    // Negative values become 0, and an unchanged value skips the relayout.
    value = std::max(0, value);
    if (FFloatRightX == value) return;
    FFloatRightX = value;
    RelayoutBar();
}

bool TCustomToolbar::IsTransparentChild(QWidget* Ctl) const { return qobject_cast<TToolbarSep*>(Ctl) != nullptr; }

std::vector<TToolbarItem> TCustomToolbar::VisibleItems(std::vector<QWidget*>& controls, TDockAxis) const
{
    std::vector<TToolbarItem> items;
    controls.clear();
    for (QWidget* w : FOrderList) {
        // Controls are visible unless hidden on purpose (one made after the toolbar was shown is
        // still hidden by Qt until laid out).
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        TToolbarItem it;
        // A separator also carries its per-axis sizes and its blank flag. Items and controls are
        // pushed together, so index i matches in both, which LayoutControls relies on.
        if (auto* sep = qobject_cast<TToolbarSep*>(w)) {
            it.Separator = true;
            it.SizeHorz = sep->SizeHorz();
            it.SizeVert = sep->SizeVert();
            it.Blank = sep->Blank();
        }
        it.Width = w->width();
        it.Height = w->height();
        items.push_back(it);
        controls.push_back(w);
    }
    return items;
}

int TCustomToolbar::GetBarThickness(TDockAxis Axis) const
{
    std::vector<QWidget*> controls;
    return ToolbarBarThickness(VisibleItems(controls, Axis), Axis);
}

QSize TCustomToolbar::MinimumClientSize() const { return QSize(0, 0); }

void TCustomToolbar::PrepareControlOrder()
{
    if (!FToolbarParams.OrderByPositionOnLoad) return;
    // A bar that floats or sits in a horizontal dock sorts by x. The sort is stable, so controls
    // at equal positions keep their current order.
    const bool vertical = DockedTo() && DockedTo()->Axis() == daVertical;
    std::vector<QWidget*> list(FOrderList.begin(), FOrderList.end());
    std::stable_sort(list.begin(), list.end(),
                     [vertical](QWidget* a, QWidget* b) { return vertical ? a->y() < b->y() : a->x() < b->x(); });
    FOrderList = QList<QWidget*>(list.begin(), list.end());
}

void TCustomToolbar::LayoutControls(bool CanMoveControls, TDockAxis, QSize& NewClientSize, TDock* DockingTo)
{
    const TDockAxis axis = DockingTo ? DockingTo->Axis() : daNone;
    std::vector<QWidget*> controls;
    std::vector<TToolbarItem> items = VisibleItems(controls, axis);
    const int rowSize = ToolbarBarThickness(items, axis);
    int curRowSize = rowSize;
    // The actual row thickness is asked for only when the bar is already in that dock. Otherwise
    // the bar's own thickness is used.
    if (DockingTo && DockingTo == DockedTo()) {
        DockingTo->RebuildRowSizes();
        curRowSize = DockingTo->RowThickness(DockRow(), this);
    }
    // Docked layouts pass 0 as the right edge, and only a floating bar wraps at FFloatRightX.
    const TToolbarLayoutResult r = LayoutToolbar(items, axis, DockingTo ? 0 : FFloatRightX, curRowSize, CanMoveControls);
    if (CanMoveControls) {
        FLineSeps = r.LineSeps;
        for (size_t i = 0; i < items.size(); ++i) {
            QRect b = items[i].Bounds;
            if (items[i].ZeroWidth) b.setWidth(0);
            SetChildBounds(controls[i], b);
            // Shows controls that Qt left hidden because they were made after the bar was shown.
            // Controls hidden on purpose stay hidden.
            if (controls[i]->isHidden() && !controls[i]->testAttribute(Qt::WA_WState_ExplicitShowHide)) controls[i]->show();
        }
        update();
    }
    // The size is returned even when nothing moves, so measuring calls such as SizingBegin's only
    // read it.
    NewClientSize = r.ClientSize;
}

void TCustomToolbar::SizingBegin(int HitTest)
{
    // Dragging the top or bottom edge asks for the vertical list of candidate sizes.
    const bool vertical = HitTest == HTTOP || HitTest == HTBOTTOM;
    const int saved = FFloatRightX;
    // Each measurement temporarily changes FFloatRightX and lays out without moving any control.
    // The saved value is put back afterwards.
    auto measure = [this](int rightX) {
        FFloatRightX = rightX;
        QSize s;
        LayoutControls(false, CurrentAxis(), s, nullptr);
        return s;
    };
    const QMargins nc = FloatingFrame();
    auto sizes = ToolbarSizeCandidates(measure, GetBarThickness(daNone) + 8,
                                       QSize(nc.left() + nc.right(), nc.top() + nc.bottom()), vertical);
    FFloatRightX = saved;
    FSizeData = std::make_unique<TToolbarSizing>();
    // This object holds the sizing state until SizingEnd releases it.
    FSizeData->Begin(HitTest, std::move(sizes), size(), FFloatRightX, FloatingFrameThickness());
}

void TCustomToolbar::SizingTrack(QRect& Rect, const QRect& StartRect)
{
    if (!FSizeData) return;
    // Makes the pointer relative to the top-left corner of the starting rectangle.
    const QPoint pointer = SizingPointer() - StartRect.topLeft();
    FSizeData->Track(Rect, StartRect, pointer);
}

void TCustomToolbar::SizingEnd(bool Accepted)
{
    // Only an accepted sizing keeps the new right edge. A cancelled one leaves FFloatRightX as it
    // was.
    if (FSizeData && Accepted) FFloatRightX = FSizeData->NewFloatRightX;
    FSizeData.reset();
}

void TCustomToolbar::LoadExtraPositionValues(const TPositionReadIntProc& ReadInt, const TPositionReadStringProc&,
                                             void* ExtraData)
{
    // The value is keyed by the bar's objectName and clamped to the range 0..kMaxDockPos.
    FFloatRightX = std::clamp(ReadInt(objectName().toStdString(), "FloatRightX", 0, ExtraData), 0, kMaxDockPos);
}

void TCustomToolbar::SaveExtraPositionValues(const TPositionWriteIntProc& WriteInt, const TPositionWriteStringProc&,
                                             void* ExtraData)
{
    WriteInt(objectName().toStdString(), "FloatRightX", FFloatRightX, ExtraData);
}

bool TCustomToolbar::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) {
            auto* w = static_cast<QWidget*>(child);
            // Removing first means a widget added again appears once, at the end of the order.
            FOrderList.removeAll(w);
            if (event->type() == QEvent::ChildAdded) {
                FOrderList.append(w);
                w->installEventFilter(this);
                // The control is still being made: lay it out once it is complete.
                QMetaObject::invokeMethod(this, [this] { RelayoutBar(); }, Qt::QueuedConnection);
            } else {
                w->removeEventFilter(this);
                RelayoutBar();
            }
        }
    }
    return TCustomToolWindow::event(event);
}

bool TCustomToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // A control shown, hidden or resized changes the layout.
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // Only direct children count. The filter returns false, so every event still reaches its
        // control.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this) RelayoutBar();
        break;
    case QEvent::Resize:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this) {
            auto* re = static_cast<QResizeEvent*>(event);
            // A resize that leaves the size unchanged causes no relayout.
            if (re->size() != re->oldSize()) RelayoutBar();
        }
        break;
    default:
        break;
    }
    return false;
}

void TCustomToolbar::paintEvent(QPaintEvent* event)
{
    TCustomToolWindow::paintEvent(event);
    // Docked bars draw no line separators.
    if (!Floating()) return;
    QPainter p(this);
    const QPoint o = ClientRect().topLeft();
    const int w = ClientRect().width();
    for (const TLineSep& s : FLineSeps) {
        if (s.Blank) continue;
        p.fillRect(o.x() + 1, o.y() + s.Y - 4, w - 2, 1, palette().color(QPalette::Dark));
        p.fillRect(o.x() + 1, o.y() + s.Y - 3, w - 2, 1, palette().color(QPalette::Light));
    }
}
