#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "KWScrollCode.h"

class KWZoomingScrollBar;
class PXAutomationChannelPanel;
class PXContraption;
class PXPropertyController;
class QFrame;
class QScrollArea;
class QTimer;

// ---- The pane's arithmetic, free so that tests can table it ------------------------------------

// Song time is counted in clock ticks: 24 a beat, 4 beats a bar, a sixteenth note 6 ticks.
inline constexpr double kAutomationTicksPerBeat = 24.0;
// The timeline is at least 32 bars long and always reaches 8 bars beyond the play position and
// the latest point.
inline constexpr double kMinimumTimelineLength = 3072.0;
inline constexpr double kTimelineLead = 768.0;
// The closest zoom shows 40 pixels a tick; the ruler has at most one label every 60 pixels.
inline constexpr double kMaxPixelsPerTick = 40.0;
inline constexpr int kRulerPixelsPerLabel = 60;
// Rows: value and range rows start 100 pixels high, preset and bool rows 50; a resize snaps to
// tens and never goes below 50. Heights read from a document are brought into this range.
inline constexpr int kValueRowHeight = 100;
inline constexpr int kFlagRowHeight = 50;
inline constexpr int kMinRowHeight = 50;
inline constexpr int kMaxRowHeight = 2000;

// The ruler's label spacing for a usable width (ruler width - 10) and a visible range in ticks.
// `labelSlots` is 0 when the ruler is too narrow for one label (or the range is not a positive
// number): nothing is labelled then, and `labelStep` stays 0.
struct PXRulerScale {
    int labelSlots = 0;               // label places, one per 60 pixels
    double labelStep = 0.0;      // ticks between labels: 6 x a power of two up to 96, then 192 x k
    double pixelsPerTick = 0.0;
};
PXRulerScale PXRulerScaleFor(int usableWidth, double visibleRange);
// The label of the major tick at `ticks`: "bar·beat" for steps of a beat or more, else
// "bar·beat.ss" with the sixteenth of the beat in two digits (U+00B7 is the dot).
QString PXRulerLabel(double ticks, double labelStep);
// The largest of 3072, play position + 768, latest point + 768 and the window's end; a value that
// is not a number counts as nothing.
double PXTimelineLength(double playPosition, double latestPointTime, double position, double visibleRange);

// The zoom bar's window: start and visible range in ticks.
struct PXTimeWindow {
    double position = 0.0;
    double visibleRange = 0.0;
    bool operator==(const PXTimeWindow&) const = default;
};
// One zoom step in: half the range, centred on the former window start; the window is kept
// inside the timeline. Unchanged once `usableWidth` pixels would show more than 40 a tick.
PXTimeWindow PXZoomedIn(PXTimeWindow window, int usableWidth, double timelineLength);
// One step out: twice the range, at most `max`, kept inside the timeline.
PXTimeWindow PXZoomedOut(PXTimeWindow window, double max, double timelineLength);
// The visible range after the ruler's usable width changed from w0 to w1 pixels: the same ticks a
// pixel, at most up to `max`, never below `minVisibleRange`; unchanged while either width is not
// positive or the result would not be a positive number.
double PXRescaledVisibleRange(double visibleRange, int w0, int w1, double position, double max,
                              double minVisibleRange);
// A resized row's height for a drag that ended at `dragY` over a row starting at `rowTop`: tens
// of pixels, at least 50.
int PXResizedRowHeight(int dragY, int rowTop);
// A row height read from a document, brought into 50..2000.
int PXUsableRowHeight(int32_t height);
// The order the rows of a document take, from the controllers' stored row indices in document
// order: each index 0 or more in index order (the first controller of a shared index at that
// place); a negative or shared index follows, in document order. Returns positions into `indices`.
std::vector<int> PXRowOrder(const std::vector<int32_t>& indices);

// ---- The pane ------------------------------------------------------------------------------------

// The automation pane at the bottom of the main window: one channel row per property controller
// with an automation channel, stacked in a scroll box under a time ruler in bars and beats and
// above a zooming scroll bar that sets the visible stretch of song time. Every row's time window
// follows the bar. The pane moves the ruler's play marker and the rows' play lines with the song
// clock, shows a guide line on the ruler at the time of a dragged point (scrolling the timeline
// when the drag nears either end), locates the song when the user drags on the ruler's marker
// strip, and lets the user resize (value and range rows) and reorder rows by dragging in their
// header strips. Resizes and reorders mark the document modified.
//
// UI thread. A controller's mode and points change under the graph lock; its row height and row
// index are the UI thread's alone. Rows never outlive their controllers: the main window clears
// the pane before the document is cleared and removes a contraption's rows before it deletes it.
class TAutomationForm : public QWidget {
public:
    static constexpr int kDesignWidth = 717, kDesignHeight = 249;
    static constexpr int kRulerHeight = 23;
    static constexpr int kMargin = 5;         // the editors' and the ruler's margin, pixels
    static constexpr int kHeaderWidth = 17;   // the rows' header strips
    static constexpr int kNoColumn = 2147483647;  // no marker or line drawn

    explicit TAutomationForm(QWidget* parent = nullptr);
    ~TAutomationForm() override;

    // ---- what the main window, the parameter menu and the modulation dialog call
    // Clears and recreates the rows from the document's controllers (after a load).
    void RebuildChannels();
    // Deletes every row (before the document is cleared or replaced).
    void ClearChannels();
    // Deletes the rows of the contraption's controllers (before it is deleted).
    void RemoveContraptionChannels(PXContraption& contraption);
    // Gives the controller a channel (mode 2) and a row; nothing when it has one already or its
    // property has no row kind (integer, or no controller kind at all).
    void AddChannel(PXPropertyController& controller);
    // Removes the controller's row and clears its automation (mode 0, no points) under the graph lock.
    void RemoveChannel(PXPropertyController& controller);
    bool HasChannels() const { return !rows.empty(); }
    // The song position in ticks (50 ms clock timer, locate); while playing the rows' play lines
    // follow it.
    void SetPlayPosition(double ticks);
    void StartPlaying();
    void StopPlaying();
    // The guide line on the ruler at a dragged point's time; `editor` is the dragging editor, which
    // the auto-scroll keeps moving while the timeline scrolls under the pointer.
    void ShowTimeCursor(double ticks, QWidget* editor = nullptr);
    void HideTimeCursor();

    // Locates the song (TMainForm::ShowTransportPosition): set by the main window. Without it a
    // ruler drag only moves the pane's own marker.
    std::function<void(double ticks)> OnLocate;

    // Makes the row kind that fits the controller's property (preset, bool, double, range), or null.
    static PXAutomationChannelPanel* CreateChannelPanel(QWidget* owner, PXPropertyController& controller);

    // ---- state, for the main window and tests
    const std::vector<PXAutomationChannelPanel*>& Rows() const { return rows; }
    PXAutomationChannelPanel* RowOf(const PXPropertyController& controller) const;
    double LabelStep() const { return labelStep; }
    double LatestPointTime() const { return latestPointTime; }
    double PlayPosition() const { return playPosition; }
    bool IsPlaying() const { return playing; }
    int DragMode() const { return dragMode; }
    bool BorderHover() const { return borderHover; }
    int PlayMarkerColumn() const { return playMarkerColumn; }
    int TimeCursorColumn() const { return timeCursorColumn; }
    bool TimeCursorShown() const { return timeCursorShown; }
    int GuideRow1() const { return guideRow1; }
    int GuideRow2() const { return guideRow2; }
    // The bottom of the last row, 0 without rows.
    int RowsBottom() const;
    double TimelineLength() const;
    // The scroll box's client width: the rows' width.
    int CurvesClientWidth() const;

    // ---- the components
    QWidget* TimeRulerPaintBox;
    QScrollArea* CurvesScrollBox;
    QWidget* CurvesContents;  // the scroll box's scrolled client: the rows' parent
    QFrame* BottomBevel;
    KWZoomingScrollBar* HScrollBar;
    QTimer* AutoScrollTimer;

    // ---- the event handlers (positions in the sender's client coordinates; the scroll box's are
    // those of CurvesContents)
    void FormResize();
    void CurvesScrollBoxResize();
    void TimeRulerPaintBoxMouseDown(Qt::MouseButton button, int x, int y);
    void TimeRulerPaintBoxMouseMove(int x, int y);
    void TimeRulerPaintBoxMouseUp(Qt::MouseButton button, int x, int y);
    void CurvesScrollBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CurvesScrollBoxMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void CurvesScrollBoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The pointer left a header strip without a button down: the split cursor goes.
    void CurvesScrollBoxMouseLeave();
    void HScrollBarScroll(TScrollCode code, bool atEnd);
    void HScrollBarZoomIn();
    void HScrollBarZoomOut();
    void AutoScrollTimerTimer();
    // Every row's time window = the bar's window; the ruler drawn again.
    void UpdateTimeWindows();
    // The latest point of all rows, and the timeline length with it.
    void UpdateLatestPointTime();
    // A row's editor changed its points (after the graph lock was released).
    void RowPointsChanged();

    // The ruler's picture (without marker and guide line), drawn on demand.
    const QPixmap& RulerBitmap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class RulerBox;
    class GuideOverlay;
    friend class RulerBox;
    friend class GuideOverlay;

    void RenderRuler();
    void PaintRuler(QPainter& painter);
    void DrawPlayMarker();
    void DrawTimeCursor();
    void RecomputeTimelineLength();
    int RulerUsableWidth() const;
    int RulerColumn(double ticks) const;
    void AddRow(PXAutomationChannelPanel* row);
    void RemoveRow(PXAutomationChannelPanel* row);
    void StackRows(int top);
    void RenumberRows();
    void PlaceBottomBevel();
    PXAutomationChannelPanel* RowBorderAt(int y) const;
    PXAutomationChannelPanel* RowAt(int y) const;
    PXAutomationChannelPanel* RowUnder(int y) const;  // top <= y < bottom
    void StartGuideLines();
    void UpdateGuideLines();
    void StopGuideLines();
    void SetBorderHover(bool hover);
    void CancelRowDrag();
    void MarkDocumentModified(PXAutomationChannelPanel* row);
    void SendDragMove();

    std::vector<PXAutomationChannelPanel*> rows;  // top to bottom; owned (children of CurvesContents)
    double labelStep = 0.0;
    uint8_t dragMode = 0;  // 0 none, 1 resizing a row, 2 moving a row, 3 dragging the play position
    bool borderHover = false;
    QPointer<PXAutomationChannelPanel> dragRow;
    int dragRowIndex = -1;
    int dragY = 0;
    int guideRow1 = -100, guideRow2 = -100;
    bool guideThick = false;  // the guide lines mark a move target (3 pixels) rather than a resize
    QPixmap rulerBitmap;
    bool rulerValid = false;
    bool playing = false;
    double playPosition = 0.0;
    int playMarkerColumn = kNoColumn;
    double timeCursorTime = 0.0;
    int timeCursorColumn = kNoColumn;
    bool timeCursorShown = false;
    double latestPointTime = 0.0;
    int previousRulerUsable = 0;        // the ruler's usable width at the last scroll box resize
    // Until the user scrolls or zooms, the ruler spans the first 768 ticks at any width: the sizes
    // the pane passes through while the window is built and placed do not zoom it.
    bool firstView = true;
    bool resizeSuspended = false;       // while RemoveContraptionChannels or RebuildChannels works
    bool stacking = false;              // RebuildChannels adds rows: AddRow only stacks them
    QPointer<QWidget> draggingEditor;   // the editor whose point drag the guide line follows
    GuideOverlay* guides;
};

// The program's automation pane, made by the main window; null before and after.
extern TAutomationForm* AutomationForm;
