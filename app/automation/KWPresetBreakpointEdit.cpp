#include "KWPresetBreakpointEdit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

#include <cmath>

#include "KWBevel.h"
#include "TPresetMenuForm.h"

namespace {

// Label up to x + 27, number box x + 4 .. x + 25 by rows 16 .. 28 (exclusive bounds).
constexpr KWFlagShape kPresetFlag{27, 4, 25, 16, 28};

}  // namespace

int32_t PresetValueAt(const std::vector<PXPresetTimepoint>& points, double t)
{
    const PXPresetTimepoint* p = KWFlagInForce(points, t);
    return p ? p->preset : 0;
}

KWPresetBreakpointEdit::KWPresetBreakpointEdit(QWidget* owner) : KWFlagBreakpointEdit(owner, kPresetFlag)
{
    // The numbers are drawn in the small dialog font the preset grid uses too.
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // The number box is raised while the pointer is over it, with no button down.
    viewport()->setMouseTracking(true);
}

KWPresetBreakpointEdit::~KWPresetBreakpointEdit() = default;

bool KWPresetBreakpointEdit::PixelToPoint(int x, int, double& time, int32_t& preset) const
{
    time = ColumnToTime(x);
    if (std::isnan(time)) return false;
    preset = points ? PresetValueAt(*points, time) : 0;
    return true;
}

PXPresetTimepoint KWPresetBreakpointEdit::NewFlagAt(double time) const
{
    return {time, points ? PresetValueAt(*points, time) : 0};
}

int KWPresetBreakpointEdit::FlagState(int index) const
{
    if (index == menuIndex) return bsPressed;
    if (index == hoverIndex && boxHighlighted) return bsRaised;
    return bsNormal;
}

void KWPresetBreakpointEdit::DrawFlag(QPainter& canvas, int x, int y, const PXPresetTimepoint& point,
                                      int state) const
{
    DrawFlagBody(canvas, x, y);
    const QPalette& pal = palette();
    const QRect box(x + 4, y - 20, 22, 13);  // x + 4 .. x + 25, y - 20 .. y - 8
    if (state == bsRaised) KWDrawBevel(canvas, box, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    if (state == bsPressed) KWDrawBevel(canvas, box, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    // The number centred on column x + 15 in the box, one pixel down and right while pressed.
    const QString text = QString::number(static_cast<qint64>(point.preset) + 1);  // any index a file holds
    const QFontMetrics m(canvas.font());
    const int shift = state == bsPressed ? 1 : 0;
    const int left = x + 15 - m.horizontalAdvance(text) / 2 + shift;
    const int top = box.top() + (box.height() - m.height()) / 2 + shift;
    canvas.setPen(pal.color(QPalette::ButtonText));
    canvas.drawText(left, top + m.ascent(), text);
}

void KWPresetBreakpointEdit::Hover(int x, int y)
{
    int kind = hkNone;
    const int h = HandleAt(x, y, kind);
    if (h != hoverIndex && boxHighlighted) Unhighlight();
    hoverIndex = h;
    if (h == -1) return;
    if (kind == hkBox && !boxHighlighted) {
        boxHighlighted = true;
        RedrawFlag(h);
    } else if (kind == hkFlag && boxHighlighted) {
        Unhighlight();
    }
}

void KWPresetBreakpointEdit::Unhighlight()
{
    boxHighlighted = false;
    RedrawFlag(hoverIndex);
}

void KWPresetBreakpointEdit::ResetPress()
{
    boxHighlighted = false;
    hoverIndex = -1;
}

bool KWPresetBreakpointEdit::viewportEvent(QEvent* event)
{
    // The pointer left the editor: the raised box is put back.
    if (event->type() == QEvent::Leave && boxHighlighted) {
        Unhighlight();
        hoverIndex = -1;
    }
    return KWFlagBreakpointEdit::viewportEvent(event);
}

void KWPresetBreakpointEdit::BoxDown()
{
    // The number box does not grab its flag: it opens the grid.
    const int index = dragIndex;
    dragIndex = -1;
    PickPreset(index);
}

void KWPresetBreakpointEdit::PickPreset(int index)
{
    boxHighlighted = false;
    hoverIndex = -1;
    menuIndex = index;
    RedrawFlag(index);
    int x, y;
    PointToPixel(index, x, y);
    const QPoint at = viewport()->mapToGlobal(QPoint(x + 3, 29));

    TPresetMenuForm& grid = PresetMenuForm();
    grid.stored.fill(true);  // every slot may be chosen, stored or not
    grid.canPaste = false;
    // The grid is a popup with its own event loop: it holds the mouse and the keyboard, so no
    // shortcut reaches the program while it is open. Whatever ran meanwhile, the editor and the flag
    // are checked again before the choice is stored.
    const QPointer<KWPresetBreakpointEdit> alive(this);
    const std::vector<PXPresetTimepoint>* const shown = points;
    const bool chosen = grid.Popup(at.x(), at.y(), true);
    if (!alive) return;
    menuIndex = -1;
    const int slot = grid.hotSlot;
    if (chosen && grid.action == TPresetMenuForm::Recall && slot >= 1 && slot <= TPresetMenuForm::kSlots &&
        points == shown && ValidIndex(index)) {
        const KWChangeBracket change(OnBeginChange, OnEndChange);
        (*points)[static_cast<size_t>(index)].preset = slot - 1;
    }
    if (ValidIndex(index))
        RedrawFlag(index);
    else
        Refresh();
}
