/*
 * Maps song time and values to pixel columns and rows, and back, and keeps the panel's off-screen
 * picture and its play line. The free mappings compute in long double and clamp before any
 * conversion, and the panel's TimeToColumn family passes them its own window and client size.
 * Setters store their values and call Refresh only while Drawing() holds. Refresh either renders,
 * invalidates the whole viewport and redraws the play line, or marks the picture stale so that
 * PaintContents renders it at the next paint. The play line lives only on screen: its one-pixel
 * columns are invalidated, and PaintContents draws it over the copied bitmap.
 */
#include "KWTimelinePanel.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kMargin = KWTimelineMargin;

// Truncates toward zero after clamping to the coordinate limit; a value that is not a number gives
// `fallback`.
int TruncateClamped(long double v, int fallback)
{
    // std::clamp only compares, so a NaN would pass through it, and converting a NaN to int is
    // undefined; it is caught first.
    if (std::isnan(v)) return fallback;
    constexpr long double limit = KWTimelineCoordinateLimit;
    // The limit of 1e9 lies inside the int range, so the cast is always defined; it truncates
    // toward zero, e.g. 12.9 gives 12 and -0.5 gives 0.
    return static_cast<int>(std::clamp(v, -limit, limit));
}

// Extended precision back to double; beyond the double range the result is infinite, never a
// conversion out of range.
double ToDouble(long double v)
{
    constexpr long double largest = std::numeric_limits<double>::max();
    // Converting a long double beyond the double range is undefined, so such values become signed
    // infinity instead.
    if (v > largest) return std::numeric_limits<double>::infinity();
    if (v < -largest) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(v);
}

}  // namespace

int KWTimeToColumn(double time, double timeStart, double timeEnd, int width)
{
    const long double span = static_cast<long double>(timeEnd) - timeStart;
    // An empty window puts every time on the left margin column 5.
    if (span == 0) return kMargin;
    const long double usable = width - 2 * kMargin;
    // Example: width 110, window 0..100, time 50 gives 5 + 100 * 50 / 100 = 55. A NaN result, such
    // as an infinite time over an infinite span, falls back to the margin.
    return TruncateClamped(kMargin + usable * (static_cast<long double>(time) - timeStart) / span, kMargin);
}

double KWColumnToTime(int x, double timeStart, double timeEnd, int width)
{
    const int usable = width - 2 * kMargin;
    // At a width of 10 or less the usable width is zero or negative, and the division below would
    // be by zero or would flip the axis.
    if (usable <= 0) return timeStart;
    const long double span = static_cast<long double>(timeEnd) - timeStart;
    // Inverse of KWTimeToColumn: width 110, window 0..100, column 55 gives 0 + 50 / 100 * 100 =
    // 50.
    return ToDouble(timeStart + static_cast<long double>(x - kMargin) / usable * span);
}

int KWValueToRow(double value, double valueLow, double valueHigh, int height)
{
    const int usable = height - 2 * kMargin;
    const long double span = static_cast<long double>(valueHigh) - valueLow;
    // An empty window puts every value on the bottom margin row.
    if (span == 0) return usable + kMargin;
    // Rows grow downward, so the value's share is subtracted from the bottom margin row. Example:
    // height 110, window 0..1, value 0.25 gives 105 - 100 * 0.25 = 80; valueHigh lands on row 5.
    return TruncateClamped(usable + kMargin - usable * (static_cast<long double>(value) - valueLow) / span,
                           usable + kMargin);
}

double KWRowToValue(int y, double valueLow, double valueHigh, int height)
{
    const int usable = height - 2 * kMargin;
    if (usable <= 0) return valueLow;
    const long double span = static_cast<long double>(valueHigh) - valueLow;
    // Inverse of KWValueToRow: row 80 with height 110 and window 0..1 gives (100 - 75) / 100 =
    // 0.25.
    return ToDouble(valueLow + static_cast<long double>(usable - (y - kMargin)) / usable * span);
}

KWTimelinePanel::KWTimelinePanel(QWidget* owner) : KWScrollingCanvas(owner)
{
    // The picture covers the whole client area: no background fill before each paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

KWTimelinePanel::~KWTimelinePanel() = default;

void KWTimelinePanel::SetWindow(double newTimeStart, double newTimeEnd, double newValueLow, double newValueHigh)
{
    timeStart = newTimeStart;
    timeEnd = newTimeEnd;
    valueLow = newValueLow;
    valueHigh = newValueHigh;
    // A panel never shown and never rendered only stores the window; its first paint renders it.
    if (Drawing()) Refresh();
}

void KWTimelinePanel::SetLimits(double newTimeMin, double newTimeMax, double newValueMin, double newValueMax)
{
    timeMin = newTimeMin;
    timeMax = newTimeMax;
    valueMin = newValueMin;
    valueMax = newValueMax;
    if (Drawing()) Refresh();
}

void KWTimelinePanel::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
}

void KWTimelinePanel::resizeEvent(QResizeEvent* event)
{
    KWScrollingCanvas::resizeEvent(event);
    if (Drawing()) Refresh();
}

void KWTimelinePanel::changeEvent(QEvent* event)
{
    KWScrollingCanvas::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::FontChange || type == QEvent::StyleChange) && Drawing())
        Refresh();
}

void KWTimelinePanel::SetCaption(const QString& text)
{
    caption = text;
    if (Drawing()) Refresh();
}

void KWTimelinePanel::ShowPlayPosition(double time)
{
    playTime = time;
    const int old = playColumn;
    // The old and the new column are each invalidated as a one-pixel strip: the paint of the old
    // strip copies the bitmap without the line, and the paint of the new one adds it.
    playColumn = TimeToColumn(time);
    // The same column needs no repaint; the new time is still kept for later recomputes.
    if (old == playColumn) return;
    // NoPlayColumn is no real column, so there is nothing to erase.
    if (old != NoPlayColumn) viewport()->update(old, 0, 1, ClientHeight());
    viewport()->update(playColumn, 0, 1, ClientHeight());
}

void KWTimelinePanel::HidePlayPosition()
{
    if (playColumn == NoPlayColumn) return;
    // The strip is invalidated before the column is cleared, so the later paint sees NoPlayColumn
    // and copies only the bitmap there, erasing the line.
    viewport()->update(playColumn, 0, 1, ClientHeight());
    playColumn = NoPlayColumn;
}

void KWTimelinePanel::DrawPlayLine(bool recompute)
{
    if (playColumn == NoPlayColumn) return;
    if (recompute) {
        const int old = playColumn;
        // The window or the size may have changed, so the stored time can map to another column;
        // the old one is erased.
        playColumn = TimeToColumn(playTime);
        viewport()->update(old, 0, 1, ClientHeight());
    }
    viewport()->update(playColumn, 0, 1, ClientHeight());
}

int KWTimelinePanel::TimeToColumn(double time) const
{
    return KWTimeToColumn(time, timeStart, timeEnd, ClientWidth());
}

double KWTimelinePanel::ColumnToTime(int x) const
{
    return KWColumnToTime(x, timeStart, timeEnd, ClientWidth());
}

int KWTimelinePanel::ValueToRow(double value) const
{
    return KWValueToRow(value, valueLow, valueHigh, ClientHeight());
}

double KWTimelinePanel::RowToValue(int y) const
{
    return KWRowToValue(y, valueLow, valueHigh, ClientHeight());
}

bool KWTimelinePanel::IsUsable() const
{
    return ClientWidth() >= MinimumUsableSize && ClientHeight() >= MinimumUsableSize;
}

void KWTimelinePanel::PaintContents(QPainter& canvas)
{
    // A panel resized while hidden learns its size only when shown: a picture of another size is
    // rendered again.
    if (bitmap.isNull() || stale || renderedSize != QSize(ClientWidth(), ClientHeight())) {
        // Renders when there is no bitmap, when a render was deferred, or when the client size
        // differs from the last render; the play column is then recomputed for the new size.
        RenderContents();
        if (playColumn != NoPlayColumn) playColumn = TimeToColumn(playTime);
    }
    canvas.drawPixmap(0, 0, bitmap);
    if (playColumn == NoPlayColumn) return;
    // The play line: grey 128 in exclusive-or mode over the picture, so it shows on any colour and
    // never enters the bitmap.
    canvas.save();
    // Exclusive-or with grey 128 flips the top bit of each channel, so the line always differs
    // from the pixel below. Each paint starts from the bitmap, so the line never accumulates.
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.fillRect(QRect(playColumn, 0, 1, ClientHeight()), QColor(0x80, 0x80, 0x80));
    canvas.restore();
}

bool KWTimelinePanel::PrepareBitmap()
{
    // Clearing stale and noting the size keep PaintContents from rendering the same picture again.
    stale = false;
    renderedSize = QSize(ClientWidth(), ClientHeight());
    // At least 1 pixel each way, so that a zero-sized client still gets a non-null pixmap and
    // Drawing() stays true.
    const QSize client(std::max(ClientWidth(), 1), std::max(ClientHeight(), 1));
    const qreal ratio = devicePixelRatioF();
    // An existing bitmap is kept only at the same device pixel ratio and at least the client size;
    // a ratio change always makes a new one.
    if (!bitmap.isNull() && bitmap.devicePixelRatio() == ratio) {
        const QSize have = bitmap.deviceIndependentSize().toSize();
        if (have.width() >= client.width() && have.height() >= client.height()) return false;
    }
    // The pixmap is sized in device pixels, and its ratio makes painters address it in logical
    // pixels.
    bitmap = QPixmap(client * ratio);
    bitmap.setDevicePixelRatio(ratio);
    return true;
}

void KWTimelinePanel::Refresh()
{
    // Shown but wholly scrolled out of view: the render waits for the next paint. A hidden panel
    // that already has a bitmap still renders here.
    if (isVisible() && viewport()->visibleRegion().isEmpty()) {
        stale = true;
        return;
    }
    RenderContents();
    ShowAll();
    DrawPlayLine(true);
}

void KWTimelinePanel::ShowColumns(int left, int right)
{
    // Clamped to the client area; an empty or inverted range invalidates nothing.
    left = std::max(left, 0);
    right = std::min(right, ClientWidth());
    if (right > left) viewport()->update(left, 0, right - left, ClientHeight());
}

void KWTimelinePanel::ShowAll()
{
    viewport()->update();
}
