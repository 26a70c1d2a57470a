/*
 * Computes where a toolbar's items go and how big its client area is, apart from any widget.
 * LayoutToolbar splits the items into groups that end at separators, lays them along one line when
 * docked and wraps them into lines when floating, turning a separator at a break into a line
 * separator. ToolbarSizeCandidates measures the layout across wrap widths to collect the distinct
 * sizes a floating toolbar can take. TToolbarSizing uses that list during a resize: Begin must run
 * first, setting a dead zone from the current size's neighbours, then each Track call snaps the
 * window rectangle to a candidate and yields the wrap width.
 */
#include "ToolbarLayout.h"

#include "ToolWindowDrag.h"

#include <algorithm>
#include <climits>

int ToolbarBarThickness(const std::vector<TToolbarItem>& items, TDockAxis axis)
{
    // Separators are ignored. Example: horizontal controls 22 and 16 high give 22; no controls
    // give 8.
    int size = 8;
    for (const auto& it : items)
        if (!it.Separator) size = std::max(size, axis == daVertical ? it.Width : it.Height);
    return size;
}

TToolbarLayoutResult LayoutToolbar(std::vector<TToolbarItem>& items, TDockAxis axis, int floatRightX, int curRowSize,
                                   bool moveControls)
{
    TToolbarLayoutResult result;
    const bool floating = axis == daNone;
    const bool vertical = axis == daVertical;
    const TToolbarMargins m = floating ? kFloatingToolbarMargins : kDockedToolbarMargins;

    // INT_MAX means no wrapping: docked, or floatRightX 0.
    int rightX = INT_MAX;
    if (floating && floatRightX != 0) {
        int widest = 0;
        for (const auto& it : items)
            if (!it.Separator) widest = std::max(widest, it.Width);
        // The wrap width is raised so the widest control fits a line: floatRightX 20 with widest
        // 30 gives 38, and 4 + 30 + 4 > 38 is false.
        rightX = std::max(floatRightX, widest + 8);
    }
    const int rowSize = ToolbarBarThickness(items, axis);

    // Groups: a separator ends the group it belongs to.
    struct Group {
        size_t First, Last;  // inclusive item range
        // Sums of the controls only; a separator adds nothing.
        int Width = 0, Height = 0;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < items.size(); ++i) {
        // A new group starts at the first item and after each separator: A B | C gives {A, B, |}
        // and {C}.
        if (groups.empty() || items[groups.back().Last].Separator) groups.push_back({i, i});
        Group& g = groups.back();
        g.Last = i;
        if (!items[i].Separator) {
            g.Width += items[i].Width;
            g.Height += items[i].Height;
        }
    }

    // 64-bit sums cannot overflow; maxXBeforeSep is the extent before the last separator, restored
    // when that separator becomes a break.
    long long x = m.Left, y = m.Top, maxX = m.Left, maxXBeforeSep = m.Left;
    bool forceNewLine = false;
    long long lastSep = -1;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const Group& g = groups[gi];
        const int s = vertical ? g.Height : g.Width;
        // The whole group moves to a new line if it does not fit, or if the previous group already
        // wrapped inside itself.
        if (floating && (forceNewLine || x + s + m.Right > rightX)) {
            forceNewLine = false;
            x = m.Left;
            // A first group that does not fit only returns to the left margin; no line is added
            // above it.
            if (gi > 0) {
                // The 6 extra pixels hold the line separator between the two lines.
                y += rowSize + 6;
                // lastSep is set only when the previous group ended with a separator; that
                // separator's width then leaves the extent.
                if (lastSep >= 0) {
                    maxX = maxXBeforeSep;
                    TToolbarItem& sep = items[static_cast<size_t>(lastSep)];
                    if (moveControls) {
                        sep.ZeroWidth = true;
                        sep.Bounds.setWidth(0);
                        result.LineSeps.push_back({static_cast<int>(y), sep.Blank});
                    }
                }
            }
        }
        maxX = std::max(maxX, x);
        for (size_t i = g.First; i <= g.Last; ++i) {
            TToolbarItem& c = items[i];
            const int len = c.Separator ? (vertical ? c.SizeVert : c.SizeHorz) : (vertical ? c.Height : c.Width);
            // A single control that does not fit wraps on its own, without the 6-pixel gap, and
            // forces the next group onto a new line; separators never wrap here.
            if (floating && !c.Separator && x + len + m.Right > rightX) {
                x = m.Left;
                y += rowSize;
                forceNewLine = true;
            }
            if (moveControls) {
                const int X = static_cast<int>(x), Y = static_cast<int>(y);
                // Controls are centred across the row: 16 high in a 22 row gives Y + 3. Vertical
                // layouts swap x and y.
                if (!vertical)
                    c.Bounds = c.Separator ? QRect(X, Y, c.SizeHorz, curRowSize)
                                           : QRect(X, Y + (curRowSize - c.Height) / 2, c.Width, c.Height);
                else
                    c.Bounds = c.Separator ? QRect(Y, X, curRowSize, c.SizeVert)
                                           : QRect(Y + (curRowSize - c.Width) / 2, X, c.Width, c.Height);
                c.Placed = true;
                c.ZeroWidth = false;
            }
            if (c.Separator) maxXBeforeSep = maxX;
            x += len;
            // Any control clears lastSep, so only a separator that ends its group counts at the
            // next group.
            lastSep = c.Separator ? static_cast<long long>(i) : -1;
            maxX = std::max(maxX, x);
        }
    }
    // An empty list still gets 8 pixels of width: floating, that makes a 16 by 11 client.
    if (groups.empty()) maxX += 8;
    const long long w = maxX + m.Right, h = y + rowSize + m.Bottom;
    // Sizes past INT_MAX are clamped.
    const int W = static_cast<int>(std::min<long long>(w, INT_MAX)), H = static_cast<int>(std::min<long long>(h, INT_MAX));
    result.ClientSize = vertical ? QSize(H, W) : QSize(W, H);
    return result;
}

// Starts from the one-line size and walks the wrap width down to minimumRightX, keeping each width
// at which the layout comes out exactly that wide.
std::vector<QSize> ToolbarSizeCandidates(const std::function<QSize(int floatRightX)>& measure, int minimumRightX,
                                         QSize nonClient, bool vertical)
{
    std::vector<QSize> list;
    const QSize one = measure(0);
    list.push_back(one + nonClient);
    int lastHeight = one.height();
    int skipAbove = INT_MAX;
    for (int x = one.width() - 1; x >= minimumRightX; --x) {
        if (x > skipAbove) continue;
        const QSize s = measure(x);
        // A layout narrower than x skips every wrap width above its width: measure(99) giving
        // width 80 skips 98 to 81 and measures 80 again.
        if (s.width() == x) {
            // A narrower layout with the same height as the last kept candidate replaces it, even
            // the one-line size.
            if (s.height() == lastHeight && !list.empty()) list.pop_back();
            const QSize candidate = s + nonClient;
            if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(candidate);
            lastHeight = s.height();
        } else {
            skipAbove = s.width();
        }
    }
    // Largest first along the resize axis; stable, so equal extents keep their order.
    std::stable_sort(list.begin(), list.end(), [vertical](const QSize& a, const QSize& b) {
        return vertical ? a.height() > b.height() : a.width() > b.width();
    });
    return list;
}

// The dead zone stays 12 pixels unless a neighbour of the current size is nearer: neighbours 120
// and 95 around 100 give min(12, 19, 4) = 4, and it never goes below 0.
void TToolbarSizing::Begin(int hitTest, std::vector<QSize> sizes, QSize current, int floatRightX, int frameWidth)
{
    HitTest = hitTest;
    Sizes = std::move(sizes);
    NewFloatRightX = floatRightX;
    SizeChanged = false;
    LastWasShrinking = false;
    FrameWidth = frameWidth;
    Threshold = 12;
    const bool vertical = hitTest == HTTOP || hitTest == HTBOTTOM;
    auto extent = [vertical](const QSize& s) { return vertical ? s.height() : s.width(); };
    for (size_t i = 0; i < Sizes.size(); ++i) {
        if (Sizes[i] != current) continue;
        if (i > 0) Threshold = std::min(Threshold, extent(Sizes[i - 1]) - extent(current) - 1);
        if (i + 1 < Sizes.size()) Threshold = std::min(Threshold, extent(current) - extent(Sizes[i + 1]) - 1);
    }
    Threshold = std::max(Threshold, 0);
}

// p becomes the extent the pointer asks for; for a left or top edge it is measured from the
// opposite side, so a pointer at x = -10 asks for current + 10.
void TToolbarSizing::Track(QRect& Rect, const QRect& StartRect, QPoint pointer)
{
    const bool vertical = HitTest == HTTOP || HitTest == HTBOTTOM;
    const bool left = HitTest == HTLEFT || HitTest == HTTOPLEFT || HitTest == HTBOTTOMLEFT;
    const bool top = HitTest == HTTOP || HitTest == HTTOPLEFT || HitTest == HTTOPRIGHT;
    const int current = vertical ? StartRect.height() : StartRect.width();
    int p = vertical ? pointer.y() : pointer.x();
    if (vertical ? top : left) p = current - p;
    const bool shrinking = current > p;
    // The dead zone holds until the size has changed in the current direction; reversing direction
    // sets it up again.
    if (!(SizeChanged && LastWasShrinking == shrinking)) {
        SizeChanged = false;
        LastWasShrinking = shrinking;
        if (p >= current - Threshold && p < current + Threshold) p = current;
    }
    Rect = StartRect;
    // With no candidates the rectangle stays StartRect.
    if (Sizes.empty()) return;
    auto extent = [vertical](const QSize& s) { return vertical ? s.height() : s.width(); };
    auto take = [&](size_t i) {
        const QSize s = Sizes[i];
        // A left or top edge moves while the opposite edge stays where it was.
        if (left)
            Rect.setLeft(StartRect.left() + StartRect.width() - s.width());
        else
            Rect.setWidth(s.width());
        if (top)
            Rect.setTop(StartRect.top() + StartRect.height() - s.height());
        else
            Rect.setHeight(s.height());
        // The one-line candidate wraps nowhere: the widest one, or the shortest one.
        const bool oneLine = vertical ? i == Sizes.size() - 1 : i == 0;
        // The wrap width is the client width, the frame taken off both sides.
        NewFloatRightX = oneLine ? 0 : s.width() - 2 * FrameWidth;
        if (Rect != StartRect) SizeChanged = true;
    };
    // Growing ends on the smallest candidate longer than p, shrinking on the largest not longer
    // than p; widths 200, 150, 100 give 200 for p = 160 growing and 100 for p = 120 shrinking.
    if (!shrinking) {
        for (size_t i = 0; i < Sizes.size(); ++i) {
            if (i == 0 || extent(Sizes[i]) > p)
                take(i);
            else
                break;
        }
    } else {
        for (size_t i = Sizes.size(); i-- > 0;) {
            if (i == Sizes.size() - 1 || extent(Sizes[i]) <= p)
                take(i);
            else
                break;
        }
    }
}
