/*
 * One row of the automation pane: a bevelled header strip holding a mute button, and a breakpoint
 * editor for one property controller's points. Header mouse events are forwarded to the enclosing
 * TAutomationForm in the coordinates of its CurvesContents. The editor's change bracket calls
 * BeginChange and EndChange, which hold the contraption's graph lock across the change, counting
 * nested brackets in lockDepth. Only the outermost EndChange marks the contraption modified and
 * tells the pane. PXAutomationChannelPanelOf binds an editor, a controller and a window value
 * type, and it is instantiated for the value, range, preset and bool kinds.
 */
#include "PXAutomationChannelPanel.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>

#include <type_traits>
#include <vector>

#include "DQDynSigContext.h"
#include "DQPropertyInfo.h"
#include "DQSignalProcessor.h"
#include "KWBevel.h"
#include "KWBoolBreakpointEdit.h"
#include "KWBreakpointEdit.h"
#include "KWPresetBreakpointEdit.h"
#include "KWRangeBreakpointEdit.h"
#include "PXContraption.h"
#include "PXGraphLock.h"
#include "PXPropertyController.h"
#include "TAutomationForm.h"
#include "TToolbarButton.h"

namespace {
// The kinds of header mouse event HeaderMouse forwards; kLeave carries no QMouseEvent.
enum HeaderEvent { kPress, kMove, kRelease, kLeave };

// The graph lock of the controller's contraption; null while the contraption is in no graph.
DQMutex* GraphLockOf(const PXPropertyController& controller)
{
    // Any link may be missing, and then no lock is returned; BeginChange and EndChange then change
    // the points without locking.
    DQSignalProcessor* processor = controller.GetContraption().GetSignalProcessor();
    DQDynSigContext* context = processor ? processor->Context() : nullptr;
    return context ? &context->GetLock() : nullptr;
}
}  // namespace

// The header strip: a raised panel whose mouse events go to the pane's scroll box, so that the
// pane resizes and reorders rows by their headers. Tracks the mouse, so that the pane can show the
// split cursor over a row border.
class PXAutomationChannelPanel::Header final : public QWidget {
public:
    explicit Header(PXAutomationChannelPanel* row) : QWidget(row), row(row)
    {
        setObjectName(QStringLiteral("header"));
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        KWDrawBevel(p, rect(), pal.color(QPalette::Light), pal.color(QPalette::Dark));
    }
    void mousePressEvent(QMouseEvent* e) override { row->HeaderMouse(kPress, e); }
    void mouseMoveEvent(QMouseEvent* e) override { row->HeaderMouse(kMove, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { row->HeaderMouse(kRelease, e); }
    // A leave event has no mouse position, so HeaderMouse returns before it would read the null
    // event.
    void leaveEvent(QEvent*) override { row->HeaderMouse(kLeave, nullptr); }

private:
    PXAutomationChannelPanel* row;
};

PXAutomationChannelPanel::PXAutomationChannelPanel(QWidget* owner, PXPropertyController& controller_)
    : QFrame(owner), controller(&controller_)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    header = new Header(this);
    muteButton = new TToolbarButton(header);
    muteButton->setObjectName(QStringLiteral("muteButton"));
    QFont bold = muteButton->font();
    bold.setBold(true);
    muteButton->setFont(bold);
    muteButton->SetCaption(QStringLiteral("M"));
    muteButton->setGeometry(1, 10, 15, 15);
    muteButton->SetGroupIndex(1);
    muteButton->SetAllowAllUp(true);
    const uint8_t mode = controller->mode;
    // The button starts down in modes 3 and 5, the two modes MuteButtonClick sets when the button
    // goes down.
    muteButton->SetDown(mode == 3 || mode == 5);
    muteButton->OnClick = [this](TToolbarButton*) { MuteButtonClick(); };
}

PXAutomationChannelPanel::~PXAutomationChannelPanel()
{
    // A change bracket never stays open past its row (the editors close it synchronously).
    while (lockDepth > 0) {
        // Releases the lock once for each BeginChange still open.
        --lockDepth;
        heldLock->unlock();
    }
}

QString PXAutomationChannelPanel::CaptionFor(const PXPropertyController& controller)
{
    // Gives "contraption.property", or "contraption.Preset" for a controller without property
    // info.
    const QString name = QString::fromStdString(controller.GetContraption().GetName());
    const DQPropertyInfo* info = controller.GetPropertyInfo();
    return info ? name + QStringLiteral(".") + QString::fromUtf8(info->GetName()) : name + QStringLiteral(".Preset");
}

void PXAutomationChannelPanel::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes are taken as zero. Without a parent the children are not laid out.
    setGeometry(left, top, std::max(0, width), std::max(0, height));
    if (!parentWidget()) return;
    header->setGeometry(0, 0, kHeaderWidth, this->height());
    // The editor gets the width right of the header and one row less than the row's height.
    LayoutEditor(std::max(0, this->width() - kHeaderWidth), std::max(0, this->height() - 1));
}

TAutomationForm* PXAutomationChannelPanel::Pane() const
{
    // Walks up every ancestor, since the row sits inside the pane's scroll contents rather than
    // directly in the pane.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* pane = dynamic_cast<TAutomationForm*>(w)) return pane;
    return nullptr;
}

void PXAutomationChannelPanel::HeaderMouse(int kind, QMouseEvent* e)
{
    TAutomationForm* pane = Pane();
    if (!pane) return;
    if (kind == kLeave) {
        pane->CurvesScrollBoxMouseLeave();
        return;
    }
    // Mapping into CurvesContents lets the pane treat the headers of all rows in one coordinate
    // system.
    const QPoint at = header->mapTo(pane->CurvesContents, e->position().toPoint());
    switch (kind) {
    case kPress:
        pane->CurvesScrollBoxMouseDown(e->button(), e->modifiers(), at.x(), at.y());
        break;
    case kMove:
        pane->CurvesScrollBoxMouseMove(e->modifiers(), at.x(), at.y());
        break;
    default:
        // Any other kind is kRelease here, since kLeave returned above.
        pane->CurvesScrollBoxMouseUp(e->button(), e->modifiers(), at.x(), at.y());
        break;
    }
}

void PXAutomationChannelPanel::ShowTimeCursor(double time)
{
    if (TAutomationForm* pane = Pane()) pane->ShowTimeCursor(time, Editor());
}

void PXAutomationChannelPanel::HideTimeCursor()
{
    if (TAutomationForm* pane = Pane()) pane->HideTimeCursor();
}

void PXAutomationChannelPanel::MuteButtonClick()
{
    const uint8_t mode = controller->mode;
    uint8_t next = 0;
    // Pressed down: playing becomes 3 and any other mode becomes 5; released: 3 becomes playing
    // and any other mode becomes 4.
    if (muteButton->Down())
        next = mode == PXPropertyController::kModePlaying ? 3 : 5;
    else
        next = mode == 3 ? PXPropertyController::kModePlaying : 4;
    // The mode is written under the graph lock, so that it is never changed while the graph holds
    // that lock.
    PXUnderGraphLock(controller->GetContraption().GetSignalProcessor(), [&] { controller->mode = next; });
    controller->GetContraption().SetModified();
}

void PXAutomationChannelPanel::BeginChange(void* context)
{
    auto* row = static_cast<PXAutomationChannelPanel*>(context);
    // The lock is looked up only at the outermost begin. Each nested begin locks it again, and
    // EndChange pairs each of those locks with an unlock.
    if (row->lockDepth == 0) row->heldLock = GraphLockOf(*row->controller);
    if (row->heldLock) row->heldLock->lock();
    ++row->lockDepth;
}

void PXAutomationChannelPanel::EndChange(void* context)
{
    auto* row = static_cast<PXAutomationChannelPanel*>(context);
    // An end without a matching begin is ignored.
    if (row->lockDepth == 0) return;
    if (row->heldLock) row->heldLock->unlock();
    // Inner ends only unlock; the outermost end forgets the lock, marks the contraption modified
    // and tells the pane that the points changed.
    if (--row->lockDepth > 0) return;
    row->heldLock = nullptr;
    row->controller->GetContraption().SetModified();
    if (TAutomationForm* pane = row->Pane()) pane->RowPointsChanged();
}

// ---- the four kinds -------------------------------------------------------------------------------

template <class EditorT, class ControllerT, class WindowT>
PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::PXAutomationChannelPanelOf(QWidget* owner, ControllerT& c,
                                                                                     WindowT low, WindowT high)
    : PXAutomationChannelPanel(owner, c), valueLow(low), valueHigh(high), kind(c)
{
    // A channel shown without points starts with the property's present value at time 0 (the
    // preset entry only when a preset is current). The spare buffer is made before the lock, so
    // that nothing allocates while the audio thread waits for it.
    std::remove_reference_t<decltype(c.points)> spare;
    // Four points are reserved here, outside the lock.
    spare.reserve(4);
    PXUnderGraphLock(c.GetContraption().GetSignalProcessor(), [&] {
        // A channel that already has points is left as it is.
        if (!c.points.empty()) return;
        // The swap hands the empty vector the reserved buffer, so RecordPoint appends without
        // allocating; the old empty buffer is freed when spare leaves scope, after the lock.
        c.points.swap(spare);
        c.RecordPoint(0.0);
    });
    editor = new EditorT(this);
    editor->setObjectName(QStringLiteral("editor"));
    // The editor edits kind's points in place; the destructor detaches it again.
    editor->SetPoints(&kind.points);
    editor->SetCaption(CaptionFor(c));
    // Times range from 0 to kTimeMax, and values over the window given to the constructor.
    editor->SetLimits(0.0, kTimeMax, static_cast<double>(low), static_cast<double>(high));
    PassWindow();
    const auto current = [this] {
        // The index check skips -1 (no current point) and any index beyond the vector.
        const int i = editor->CurrentPointIndex();
        if (i >= 0 && static_cast<size_t>(i) < kind.points.size()) ShowTimeCursor(kind.points[static_cast<size_t>(i)].time);
    };
    editor->OnBeginHandleMove = [current](QObject*) { current(); };
    editor->OnHandleMove = [current](QObject*) { current(); };
    editor->OnEndHandleMove = [this](QObject*) { HideTimeCursor(); };
    // The row itself is the callback context; BeginChange and EndChange cast it back.
    editor->OnBeginChange = KWChangeCallback{&PXAutomationChannelPanel::BeginChange, this};
    editor->OnEndChange = KWChangeCallback{&PXAutomationChannelPanel::EndChange, this};
}

template <class EditorT, class ControllerT, class WindowT>
PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::~PXAutomationChannelPanelOf()
{
    // A drag in progress ends here: the editor forgets its grabbed point before it goes.
    editor->CancelDrag();
    // The callbacks capture this, and the points belong to this row's kind, so all of them are
    // detached before the members go.
    editor->OnBeginHandleMove = nullptr;
    editor->OnHandleMove = nullptr;
    editor->OnEndHandleMove = nullptr;
    editor->SetPoints(nullptr);
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::PassWindow()
{
    editor->SetWindow(timeStart, timeEnd, static_cast<double>(valueLow), static_cast<double>(valueHigh));
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::SetTimeWindow(double start, double end)
{
    timeStart = start;
    timeEnd = end;
    PassWindow();
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::SetValueWindow(double low, double high)
{
    // Integer windows (preset and bool) stay fixed, so for them this call changes nothing.
    if constexpr (std::is_floating_point_v<WindowT>) {
        valueLow = low;
        valueHigh = high;
        PassWindow();
    }
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::GetValueWindow(double& low, double& high) const
{
    low = static_cast<double>(valueLow);
    high = static_cast<double>(valueHigh);
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::SetPlayPosition(double time)
{
    editor->ShowPlayPosition(time);
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::HidePlayPosition()
{
    editor->HidePlayPosition();
}

template <class EditorT, class ControllerT, class WindowT>
double PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::LastPointTime() const
{
    return kind.points.empty() ? 0.0 : kind.points.back().time;
}

template <class EditorT, class ControllerT, class WindowT>
bool PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::Resizable() const
{
    // Only the rows with a floating-point window report themselves as resizable.
    return std::is_floating_point_v<WindowT>;
}

template <class EditorT, class ControllerT, class WindowT>
QWidget* PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::Editor() const
{
    return editor;
}

template <class EditorT, class ControllerT, class WindowT>
void PXAutomationChannelPanelOf<EditorT, ControllerT, WindowT>::LayoutEditor(int width, int height)
{
    // The editor sits right of the header, at the header's width.
    editor->SetBounds(kHeaderWidth, 0, width, height);
}

// Explicit instantiations for the four kinds; other combinations are not compiled.
template class PXAutomationChannelPanelOf<KWBreakpointEdit, PXDoublePropertyController, double>;
template class PXAutomationChannelPanelOf<KWRangeBreakpointEdit, PXRangePropertyController, double>;
template class PXAutomationChannelPanelOf<KWPresetBreakpointEdit, PXPresetPropertyController, int32_t>;
template class PXAutomationChannelPanelOf<KWBoolBreakpointEdit, PXBoolPropertyController, int32_t>;

namespace {
// The value and range rows take their value window from the property's minimum and maximum.
double Minimum(const PXPropertyController& c) { return c.GetPropertyInfo()->GetMinimum(); }
double Maximum(const PXPropertyController& c) { return c.GetPropertyInfo()->GetMaximum(); }
}  // namespace

PXValueAutomationChannelPanel::PXValueAutomationChannelPanel(QWidget* owner, PXDoublePropertyController& c)
    : PXAutomationChannelPanelOf(owner, c, Minimum(c), Maximum(c))
{
}

PXRangeAutomationChannelPanel::PXRangeAutomationChannelPanel(QWidget* owner, PXRangePropertyController& c)
    : PXAutomationChannelPanelOf(owner, c, Minimum(c), Maximum(c))
{
}

// Preset rows use the fixed window 1..20, as do bool rows below.
PXPresetAutomationChannelPanel::PXPresetAutomationChannelPanel(QWidget* owner, PXPresetPropertyController& c)
    : PXAutomationChannelPanelOf(owner, c, 1, 20)
{
}

PXBoolAutomationChannelPanel::PXBoolAutomationChannelPanel(QWidget* owner, PXBoolPropertyController& c)
    : PXAutomationChannelPanelOf(owner, c, 1, 20)
{
}
