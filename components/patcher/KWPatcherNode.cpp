/*
 * Holds the geometry and painting of one patcher node. bounds is the node's only stored geometry.
 * CalcSize recomputes its right and bottom from the caption's text size and the port counts and
 * keeps left and top; MoveBy shifts all four edges. Hit tests, connection anchors and every
 * drawing step read bounds. Draw calls CalcSize with the painter's font each time, so the stored
 * size follows whatever font last drew the node.
 */
#include "KWPatcherNode.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

#include "KWBevel.h"
#include "KWPatcherConnection.h"
#include "KWPatcherPanel.h"

namespace {
constexpr int PortBand = 5;  // rows below the top (above the bottom) edge that still hit a port
constexpr int BoxInset = 4;  // rows above and below the box for the port tabs
}  // namespace

KWPatcherHit KWPatcherNodeHitTest(const KWNodeBounds& b, int inletCount, int outletCount, int x, int y)
{
    KWPatcherHit hit;
    // The bounds are half-open, so a point on the right or bottom edge misses.
    if (!(b.left <= x && x < b.right && b.top <= y && y < b.bottom)) return hit;
    hit.part = ppBody;
    // The inlet band covers rows top to top+5; the outlet band covers rows bottom-5 to the last
    // row inside.
    if (y <= b.top + PortBand) {
        // The port comes from the column: x at left+25 gives 23/20 = 1. Columns left and left+1
        // give -2/20 and -1/20, which truncate to 0. A number at or beyond the count falls back to
        // ppBody.
        hit.index = (x - 2 - b.left) / KWPortPitch;
        hit.part = hit.index >= inletCount ? ppBody : ppInlet;
    } else if (y >= b.bottom - PortBand) {
        hit.index = (x - 2 - b.left) / KWPortPitch;
        hit.part = hit.index >= outletCount ? ppBody : ppOutlet;
    }
    // Only port hits carry an index.
    if (hit.part == ppBody) hit.index = 0;
    return hit;
}

KWNodeBounds KWPatcherNodeSize(const KWNodeBounds& b, int inletCount, int outletCount, int textWidth,
                               int textHeight)
{
    KWNodeBounds r = b;
    // A caption 60 wide with 3 inlets and 2 outlets gives max(74, 64) = 74 wide; a text height of
    // 13 gives 27 high.
    r.right = b.left + std::max(textWidth + 14, std::max(inletCount, outletCount) * KWPortPitch + 4);
    r.bottom = b.top + textHeight + 14;
    return r;
}

// Negative port counts become 0.
KWPatcherNode::KWPatcherNode(KWPatcherPanel* panel_, const QString& caption, int inletCount, int outletCount)
    : Caption(caption), InletCount(std::max(0, inletCount)), OutletCount(std::max(0, outletCount)), panel(panel_)
{
}

// Going through MoveBy keeps the width and height.
void KWPatcherNode::SetLeft(int left) { MoveBy(left - bounds.left, 0); }
void KWPatcherNode::SetTop(int top) { MoveBy(0, top - bounds.top); }

void KWPatcherNode::MoveBy(int dx, int dy)
{
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
}

void KWPatcherNode::CalcSize(int textWidth, int textHeight)
{
    bounds = KWPatcherNodeSize(bounds, InletCount, OutletCount, textWidth, textHeight);
}

// Inlet i is anchored at left+12+20i, one row above the top. The outlet anchor's row is bottom,
// the first row below the node, because bottom is exclusive.
QPoint KWPatcherNode::InletPoint(int i) const { return {bounds.left + KWPortPitch * i + 12, bounds.top - 1}; }
QPoint KWPatcherNode::OutletPoint(int i) const { return {bounds.left + KWPortPitch * i + 12, bounds.bottom}; }

KWPatcherHit KWPatcherNode::HitTest(int x, int y) const
{
    return KWPatcherNodeHitTest(bounds, InletCount, OutletCount, x, y);
}

bool KWPatcherNode::IntersectsRect(const QRect& r) const { return !(Rect() & r).isEmpty(); }

bool KWPatcherNode::IsInletConnected(int i) const
{
    // Only connections that end at this node on inlet i count; connections leaving from its
    // outlets are ignored.
    return std::any_of(connections.begin(), connections.end(),
                       [&](const KWPatcherConnection* c) { return c->Destination == this && c->Inlet == i; });
}

void KWPatcherNode::Draw(QPainter& canvas, bool focused)
{
    const QFontMetrics fm = canvas.fontMetrics();
    // The size is refreshed before any position is derived from it.
    CalcSize(fm.horizontalAdvance(Caption), fm.height());
    const QPalette& pal = panel->palette();
    // A selected node is drawn like the others while the panel lacks focus.
    const bool lit = Selected && focused;
    const QColor body = pal.color(lit ? QPalette::Highlight : QPalette::Button);
    const QColor text = pal.color(lit ? QPalette::HighlightedText : QPalette::ButtonText);
    const QColor face = pal.color(QPalette::Button);
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor darkShadow = pal.color(QPalette::Shadow);

    const int l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    // The box leaves BoxInset rows above and below for the port tabs. A node at top 0 that is 27
    // high gets box rows 4 to 22.
    const QRect box(l, t + BoxInset, r - l, b - t - 2 * BoxInset);
    KWDrawBevel(canvas, box, face, darkShadow);
    KWDrawBevel(canvas, box.adjusted(1, 1, -1, -1), light, shadow);
    canvas.fillRect(box.adjusted(2, 2, -2, -2), body);
    if (InletCount > 0) {  // the frame's left edge runs up into the inlet band
        // These columns extend the frame's light left edges up through the inlet band, so the
        // leftmost inlet tab joins the box.
        canvas.fillRect(QRect(l, t, 1, BoxInset), face);
        canvas.fillRect(QRect(l + 1, t + 1, 1, BoxInset), light);
    }

    canvas.setPen(text);
    canvas.drawText(QRect(l + 5, t + 7, r - l - 5, fm.height()), Qt::AlignLeft | Qt::AlignTop, Caption);

    for (int i = 0; i < InletCount; ++i) {
        const int x = l + KWPortPitch * i;
        // The tab's bevel is drawn one row taller so that its bottom lands inside the box's top
        // frame. The body strip drawn next over rows t+4 and t+5 then opens both frames into each
        // other, which is why it must come after the bevel.
        const QRect tab(x + 5, t, 15, BoxInset + 1);
        canvas.fillRect(tab, face);
        KWDrawBevel(canvas, tab.adjusted(0, 0, 0, 1), light, darkShadow);
        canvas.fillRect(QRect(x + 6, t + BoxInset, 13, 2), body);  // the strip joining tab and box
    }
    for (int i = 0; i < OutletCount; ++i) {
        const int x = l + KWPortPitch * i;
        // The outlet tab covers the bottom 6 rows: a light left column, a dark right column and a
        // dark bottom row around the body colour.
        const QRect tab(x + 6, b - 6, 14, 6);
        canvas.fillRect(tab, body);
        canvas.fillRect(QRect(x + 6, b - 6, 1, 6), light);
        canvas.fillRect(QRect(x + 19, b - 6, 1, 6), darkShadow);
        canvas.fillRect(QRect(x + 6, b - 1, 14, 1), darkShadow);
        // The box's bottom frame occupies rows b-6 and b-5, so painting these two rows afterwards
        // removes it above the tab.
        canvas.fillRect(QRect(x + 7, b - 6, 12, 2), body);  // the box's bottom frame opens into the tab
    }
}

namespace {

void DrawSocket(QPainter& canvas, const QRect& socket, bool highlighted, const QColor& normal, const QPalette& pal)
{
    if (highlighted) {
        // A highlighted socket gets a dark fill with the bevel colours swapped (dark top-left,
        // light bottom-right), so it looks sunken.
        canvas.fillRect(socket, pal.color(QPalette::Shadow));
        KWDrawBevel(canvas, socket, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    } else {
        canvas.fillRect(socket, normal);
    }
}

}  // namespace

void KWPatcherNode::DrawInlet(QPainter& canvas, int i, bool highlighted) const
{
    const QPalette& pal = panel->palette();
    // The socket is a 13x4 hole in rows top+1 to top+4, inside the inlet tab.
    const QRect socket(bounds.left + KWPortPitch * i + 6, bounds.top + 1, 13, 4);
    DrawSocket(canvas, socket, highlighted, pal.color(QPalette::Button), pal);
}

void KWPatcherNode::DrawOutlet(QPainter& canvas, int i, bool focused, bool highlighted) const
{
    const QPalette& pal = panel->palette();
    const QRect socket(bounds.left + KWPortPitch * i + 6, bounds.bottom - 5, 13, 4);
    // Unhighlighted, the outlet socket takes the same body colour Draw used for the tab, so it
    // blends in.
    const QColor body = pal.color(Selected && focused ? QPalette::Highlight : QPalette::Button);
    DrawSocket(canvas, socket, highlighted, body, pal);
}
