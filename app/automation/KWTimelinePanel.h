#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include "KWScrollingCanvas.h"

// ---- The timeline's mappings (free functions; the panel uses them with its own window and size) ----
//
// A timeline leaves a 5-pixel margin on each side: the usable width is W - 10 and the usable height
// H - 10. Products and quotients are taken in extended precision and truncated toward zero; the
// result is clamped in floating point to +-KWTimelineCoordinateLimit before it becomes an int, so
// that huge document times never overflow. An empty window (start equal to end) maps everything to
// the margin; so does a time or value that is not a number.

inline constexpr int KWTimelineMargin = 5;
inline constexpr int KWTimelineCoordinateLimit = 1000000000;  // pixels, far beyond any screen

// Time (clock ticks) to pixel column: 5 + (W - 10) * (t - timeStart) / (timeEnd - timeStart).
int KWTimeToColumn(double time, double timeStart, double timeEnd, int width);
// Pixel column to time: timeStart + (x - 5) / (W - 10) * (timeEnd - timeStart). With W <= 10 there
// is no usable width and the result is timeStart. The result may be infinite for far-off columns of
// a huge window: callers test it before storing it.
double KWColumnToTime(int x, double timeStart, double timeEnd, int width);
// Value to pixel row: (H - 10) + 5 - (H - 10) * (v - valueLow) / (valueHigh - valueLow); valueLow
// lies on the bottom margin, valueHigh on the top margin.
int KWValueToRow(double value, double valueLow, double valueHigh, int height);
// Pixel row to value: valueLow + ((H - 10) - (y - 5)) / (H - 10) * (valueHigh - valueLow); valueLow
// when H <= 10.
double KWRowToValue(int y, double valueLow, double valueHigh, int height);

// The common base of the automation pane's breakpoint editors: the mapping between song time and
// pixel columns and between values and pixel rows, the off-screen picture each editor draws its
// whole view into (RenderContents), and the play-position line that follows the song clock. It uses
// the scrolling canvas only as a painted window; it never sets a scroll extent.
//
// Painting: the picture is drawn into `bitmap` by RenderContents and copied to the screen in
// PaintContents; the play line is drawn over it there, in exclusive-or mode, so it never enters the
// bitmap. A repaint never re-renders an existing bitmap: the editors render again after each change.
// A panel shown but wholly out of view (a row scrolled out of the automation pane) leaves the
// rendering to its next paint, so that a pane of a thousand rows draws only the rows in view.
// All of it runs on the user-interface thread.
class KWTimelinePanel : public KWScrollingCanvas {
    Q_OBJECT
public:
    static constexpr int NoPlayColumn = 2147483647;  // playColumn when no line is drawn
    // Smallest client width and height that take mouse input and draw the curve: at 10 pixels or
    // less the usable width or height is zero.
    static constexpr int MinimumUsableSize = 11;

    explicit KWTimelinePanel(QWidget* owner = nullptr);
    ~KWTimelinePanel() override;

    // Store the four values; then, once the panel has a picture or is shown, render it again and
    // redraw the play line at the column for the new window.
    virtual void SetWindow(double timeStart, double timeEnd, double valueLow, double valueHigh);
    virtual void SetLimits(double timeMin, double timeMax, double valueMin, double valueMax);
    // Places the panel in its parent; the resize renders again as above.
    void SetBounds(int left, int top, int width, int height);

    // Moves the play line to `time` (clock ticks); a time outside the window gives a column outside
    // the client area, so the line is then invisible.
    void ShowPlayPosition(double time);
    // Removes the play line.
    void HidePlayPosition();
    // Puts the play line back after the picture was copied to the screen; with `recompute`, first
    // takes its column again from the last play time with the current window and size.
    void DrawPlayLine(bool recompute);

    // The caption the editors paint as a watermark in their upper left corner.
    QString GetCaption() const { return caption; }
    void SetCaption(const QString& text);

    double GetTimeMin() const { return timeMin; }
    double GetTimeMax() const { return timeMax; }
    double GetValueMin() const { return valueMin; }
    double GetValueMax() const { return valueMax; }
    double GetTimeStart() const { return timeStart; }
    double GetTimeEnd() const { return timeEnd; }
    double GetValueLow() const { return valueLow; }
    double GetValueHigh() const { return valueHigh; }
    double GetPlayTime() const { return playTime; }
    int GetPlayColumn() const { return playColumn; }
    // The off-screen picture (null before the first render).
    const QPixmap& GetBitmap() const { return bitmap; }
    bool HasBitmap() const { return !bitmap.isNull(); }

    // The mappings with this panel's window and client size.
    int TimeToColumn(double time) const;
    double ColumnToTime(int x) const;
    int ValueToRow(double value) const;
    double RowToValue(int y) const;

    // The client area is large enough for mouse input and for the curve (more than 10 pixels each way).
    bool IsUsable() const;

protected:
    // Draws the editor's whole picture, except the play line, into `bitmap` (PrepareBitmap first).
    virtual void RenderContents() = 0;
    // Copies the picture to the screen (rendering it first when there is none) and the play line over it.
    void PaintContents(QPainter& canvas) override;
    void resizeEvent(QResizeEvent* event) override;
    // A new palette or font (a theme change) renders the picture again in the new colours.
    void changeEvent(QEvent* event) override;

    // Called first by every RenderContents: makes the bitmap when it is missing or smaller than the
    // client area (it only grows); true when a new one was made, so that colours taken with it can be
    // taken again.
    bool PrepareBitmap();
    // Renders again, copies all of it to the screen and redraws the play line at a recomputed column;
    // out of view, only notes that the picture is out of date.
    void Refresh();
    // Copies the columns left..right (right exclusive) of the bitmap to the screen; the play line is
    // drawn again over them when it lies inside.
    void ShowColumns(int left, int right);
    // Copies the whole bitmap to the screen.
    void ShowAll();

    QPixmap bitmap;  // off-screen picture, at least the client size, in device pixels

private:
    // The panel draws: it has a picture already or it is shown.
    bool Drawing() const { return !bitmap.isNull() || isVisible(); }

    double timeMin = 0.0, timeMax = 1.0;      // time limits (clock ticks); kept for the rows
    double valueMin = 0.0, valueMax = 1.0;    // value limits: dragged values are clamped to them
    double timeStart = 0.0, timeEnd = 1.0;    // visible time window, clock ticks
    double valueLow = 0.0, valueHigh = 1.0;   // visible value window: low at the bottom margin
    double playTime = 0.0;                    // last play position given, clock ticks
    int playColumn = NoPlayColumn;            // column of the drawn play line
    QSize renderedSize;                       // client size at the last render
    bool stale = false;                       // a render was left to the next paint
    QString caption;
};
