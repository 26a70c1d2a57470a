#include "KWBoolBreakpointEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

// Label up to x + 21, check box x + 6 .. x + 19 by rows 15 .. 28 (exclusive bounds).
constexpr KWFlagShape kBoolFlag{21, 6, 19, 15, 28};

}  // namespace

bool BoolValueInForceAt(const std::vector<PXBoolTimepoint>& points, double t)
{
    const PXBoolTimepoint* p = KWFlagInForce(points, t);
    return p && p->value;
}

KWBoolBreakpointEdit::KWBoolBreakpointEdit(QWidget* owner) : KWFlagBreakpointEdit(owner, kBoolFlag) {}

KWBoolBreakpointEdit::~KWBoolBreakpointEdit() = default;

bool KWBoolBreakpointEdit::PixelToPoint(int x, int, double& time, bool& value) const
{
    time = ColumnToTime(x);
    if (std::isnan(time)) return false;
    value = points && BoolValueInForceAt(*points, time);
    return true;
}

PXBoolTimepoint KWBoolBreakpointEdit::NewFlagAt(double time) const
{
    // A switch to the other state.
    return {time, !(points && BoolValueInForceAt(*points, time))};
}

int KWBoolBreakpointEdit::FlagState(int index) const { return index == dragIndex && IsBoxPressed() ? 1 : 0; }

void KWBoolBreakpointEdit::RenderContents()
{
    // The lightened face of a classic grey button; the palettes' own button faces are nearly white
    // and would vanish on the editor, their mid tone is that classic grey.
    onColour = KWLightenedColour(palette().color(QPalette::Mid));
    KWFlagBreakpointEdit::RenderContents();
}

void KWBoolBreakpointEdit::DrawUnderFlags(QPainter& canvas) const
{
    // A 4-pixel bar over the baseline wherever the value plays on: from each on flag to the next
    // drawn flag (or the right edge), and before the first flag when that one is on, since the
    // controller plays the first flag's value from the song's start.
    const int w = ClientWidth();
    const auto bar = [&](int from, int to) {
        if (to > from) canvas.fillRect(QRect(from, BarRow - 2, to - from, 4), onColour);
    };
    int previous = -1;  // last drawn flag
    int previousColumn = std::clamp(TimeToColumn(0.0), 0, w);
    for (int i = 0; i < Count(); ++i) {
        if (Hidden(i)) continue;
        int x, y;
        PointToPixel(i, x, y);
        const bool on = previous == -1 ? (*points)[static_cast<size_t>(i)].value
                                       : (*points)[static_cast<size_t>(previous)].value;
        if (on) bar(previousColumn, x);
        previous = i;
        previousColumn = x;
    }
    if (previous != -1 && (*points)[static_cast<size_t>(previous)].value) bar(previousColumn, w);
}

void KWBoolBreakpointEdit::DrawFlag(QPainter& canvas, int x, int y, const PXBoolTimepoint& point, int state) const
{
    DrawFlagBody(canvas, x, y);
    QStyleOptionButton box;
    box.initFrom(this);
    box.rect = QRect(x + 6, y - 20, 13, 13);  // x + 6 .. x + 19, y - 20 .. y - 7
    box.state = QStyle::State_Enabled | (point.value ? QStyle::State_On : QStyle::State_Off);
    if (state != 0) box.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &canvas, this);
}

void KWBoolBreakpointEdit::BoxDown()
{
    boxPressed = true;
    RedrawFlag(dragIndex);
}

void KWBoolBreakpointEdit::BoxMove(int x, int y)
{
    int kind = hkNone;
    const bool on = HandleAt(x, y, kind) == dragIndex && kind == hkBox;
    if (on == boxPressed) return;
    boxPressed = on;
    RedrawFlag(dragIndex);
}

void KWBoolBreakpointEdit::BoxUp(int x, int y)
{
    int kind = hkNone;
    const bool toggle = HandleAt(x, y, kind) == dragIndex && kind == hkBox;
    boxPressed = false;
    if (toggle) {
        {
            const KWChangeBracket change(OnBeginChange, OnEndChange);
            PXBoolTimepoint& p = (*points)[static_cast<size_t>(dragIndex)];
            p.value = !p.value;
        }
        Refresh();  // the bars from this flag on change with it
    } else {
        RedrawFlag(dragIndex);
    }
}
