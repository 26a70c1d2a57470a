/*
 * Draws the channel, thumbs and etched ticks that both slider widgets share, and picks which ticks
 * to draw. KWPaintSliderChannel draws the frame, then each thumb's window of face, walls and
 * bevel, then redraws the inner end lines where no thumb covers them. KWSliderTicks yields pixel
 * offsets that the caller turns into rows for KWPaintSliderTick.
 */
#include "KWSliderChannel.h"

#include <QPainter>

#include "KWBevel.h"
#include "KWPixelLines.h"

int KWSliderTickMargin(TTickStyle style) { return style == tsNone ? 0 : 5; }

namespace {

// The channel's content across one window: face between the walls, and the thumb's bevel.
void PaintThumbWindow(QPainter& p, const QPalette& pal, int across, int m, const KWSliderThumbView& v)
{
    // The window is clipped to the strip between the margins and to its rows, so a thumb reaching
    // past its window is cut off; an empty window draws nothing.
    const int first = std::max(v.windowFirst, 0);
    const int last = v.windowLast;
    if (last < first) return;
    const int width = across - 2 * m;  // the strip's width
    const QColor face = pal.color(QPalette::Button);
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor dark = pal.color(QPalette::Shadow);
    const QColor light = pal.color(QPalette::Light);
    p.save();
    p.setClipRect(QRect(m, first, width, last - first + 1), Qt::IntersectClip);
    // After the shift, column 0 is the strip's left wall.
    p.translate(m, 0);
    p.fillRect(QRect(0, first, width, last - first + 1), face);
    KWLineTo(p, 0, first, 0, last + 1, shadow);
    KWLineTo(p, 1, first, 1, last + 1, dark);
    KWLineTo(p, width - 1, first, width - 1, last + 1, light);
    // The thumb box (l, t, r, b); its bevel follows the class library's raised button.
    const int l = 1, t = v.top, r = width - 1, b = v.top + v.length;
    KWDrawBevel(p, QRect(l, t, r - l, b - t), light, dark);
    KWLineTo(p, l + 1, b - 2, r - 2, b - 2, shadow);
    KWLineTo(p, r - 2, b - 2, r - 2, t, shadow);
    // The pressed look fills the thumb's inside with the light colour, only when the box is more
    // than 4 pixels each way.
    if (v.pressed && r - l > 4 && b - t > 4) p.fillRect(QRect(l + 2, t + 2, r - l - 4, b - t - 4), light);
    p.restore();
}

bool Covered(const std::vector<KWSliderThumbView>& thumbs, int row)
{
    // A row is covered only where a thumb's rows and its window both include it.
    for (const auto& v : thumbs)
        if (row >= v.top && row < v.top + v.length && row >= v.windowFirst && row <= v.windowLast) return true;
    return false;
}

}  // namespace

void KWPaintSliderChannel(QPainter& p, const QPalette& pal, int across, int along, int m,
                          const std::vector<KWSliderThumbView>& thumbs)
{
    const QColor face = pal.color(QPalette::Button);
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor dark = pal.color(QPalette::Shadow);
    const QColor light = pal.color(QPalette::Light);
    KWLineTo(p, m, 0, across - m, 0, shadow);
    KWLineTo(p, m + 1, 1, across - m - 2, 1, dark);
    KWLineTo(p, m, along - 1, across - m - 1, along - 1, light);
    KWLineTo(p, across - m - 1, along - 1, across - m - 1, -1, light);
    // A strip narrower than 4 pixels gets the frame only, with no thumbs and no touch-ups.
    if (across - 2 * m < 4) return;  // no room for a thumb
    for (const auto& v : thumbs) PaintThumbWindow(p, pal, across, m, v);
    // Window fills start at row 1 and overwrite the inner top line, so it is redrawn unless a
    // thumb sits on that row.
    if (!Covered(thumbs, 1)) {
        KWPixel(p, m, 1, shadow);
        KWLineTo(p, m + 1, 1, across - m - 2, 1, dark);
        KWPixel(p, across - m - 2, 1, face);
    }
    if (!Covered(thumbs, along - 2)) KWPixel(p, m + 1, along - 2, face);
}

void KWPaintSliderTick(QPainter& p, const QPalette& pal, int across, int row, bool end)
{
    const int from = end ? 0 : 1;
    const int length = end ? 4 : 3;
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor light = pal.color(QPalette::Light);
    for (int i = 0; i < 2; ++i) {
        const QColor& c = i == 0 ? shadow : light;
        // Shadow on the tick row and highlight on the next, on the left margin and mirrored from
        // the right edge.
        KWLineTo(p, from, row + i, from + length, row + i, c);
        KWLineTo(p, across - 1 - from, row + i, across - 1 - from - length, row + i, c);
    }
}

std::vector<KWSliderTick> KWSliderTicks(TTickStyle style, bool endTicks, int travel, double min, double max,
                                        KWValueScale scale, double frequency, const std::vector<double>& manual)
{
    std::vector<KWSliderTick> ticks;
    if (style == tsNone || travel <= 0) return ticks;
    if (endTicks) {
        ticks.push_back({0, true});
        ticks.push_back({travel, true});
    }
    // Offsets are truncated: travel 84 at position 0.5 gives 42.
    auto pixel = [&](double v) { return static_cast<int>(travel * KWValueToPosition(v, min, max, scale)); };
    bool any = false;
    int previous = 0;
    if (style == tsAuto) {
        for (double v : KWAutoTickValues(min, max, frequency)) {
            const int k = pixel(v);
            // Only the previous automatic tick is compared, so the first is always kept, even on
            // an end tick's pixel.
            if (any && k == previous) continue;
            ticks.push_back({k, false});
            previous = k;
            any = true;
        }
    } else {
        for (double v : manual) {
            const int k = pixel(v);
            // Manual ticks at pixels 10, 12 and 14 keep 10 and 14: 12 is skipped and the previous
            // offset stays 10, while a duplicate on the same pixel is kept.
            if (any && k == previous + 2) continue;
            ticks.push_back({k, false});
            previous = k;
            any = true;
        }
    }
    return ticks;
}
