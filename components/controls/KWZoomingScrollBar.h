#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "KWScrollCode.h"

class QTimer;

// ---- Geometry and value arithmetic ----

// The pieces of the bar, left to right, in client pixels (each spans the full height).
struct KWZoomLayout {
    int width = 0, height = 0;
    int buttonHeight = 0;
    int trackStart = 0;    // = the arrow width
    int trackEnd = 0;      // = the right arrow's start
    int zoomInStart = 0;
    int spacerStart = 0;
    int zoomOutStart = 0;
    int trackLength = 0;
};
KWZoomLayout KWZoomingScrollBarLayout(int width, int height);

struct KWZoomThumb {
    int length = 0, start = 0, leftHandleEnd = 0, end = 0, rightHandleStart = 0;
};

// The owner's values, in the owner's units.
struct KWZoomValues {
    double Min = 0.0, Max = 1000.0, MinVisibleRange = 1.0, VisibleRange = 500.0, Position = 0.0;
};

// Smallest thumb (at VisibleRange = MinVisibleRange) and handle width, pixels.
constexpr int KWZoomMinThumb = 20;
constexpr int KWZoomHandle = 5;

// The thumb showing the values: empty at the track start when nothing can be shown, the whole track
// when everything is visible, else at least 20 pixels long, never outside the track.
KWZoomThumb KWZoomThumbFor(const KWZoomValues& v, const KWZoomLayout& l);
// The visible range a thumb of `length` pixels shows (unchanged while the track has no room to zoom).
double KWZoomVisibleRangeFor(const KWZoomValues& v, const KWZoomLayout& l, int length);
// The position a thumb at `start`, `length` pixels long, shows for v.VisibleRange.
double KWZoomPositionFor(const KWZoomValues& v, const KWZoomLayout& l, int start, int length);

// Hit parts of the bar.
enum KWZoomPart : uint8_t {
    zpOutside = 0,
    zpLeftArrow = 1,
    zpTrackLeft = 2,
    zpLeftHandle = 3,
    zpThumb = 4,
    zpRightHandle = 5,
    zpTrackRight = 6,
    zpRightArrow = 7,
    zpZoomIn = 8,
    zpSpacer = 9,
    zpZoomOut = 10,
};
KWZoomPart KWZoomHitTest(const KWZoomLayout& l, const KWZoomThumb& t, int x, int y);
// Zoom steps of a spacer drag from `grab` to `x`: one per 6 pixels, positive (zoom in) to the left.
int KWZoomSteps(int grab, int x);

// A horizontal scroll bar whose thumb shows a visible range inside a value range: the thumb scrolls,
// its ends resize the visible range, and three buttons at the right zoom in, zoom out, or zoom step
// by step while the middle one is dragged sideways. It scrolls nothing itself: it reports to its
// owner, who sets the values back. UI thread only.
class KWZoomingScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit KWZoomingScrollBar(QWidget* owner = nullptr);
    ~KWZoomingScrollBar() override;

    std::function<void(QObject* sender, TScrollCode code, bool atEnd)> OnScroll;
    std::function<void(QObject* sender)> OnZoomIn;
    std::function<void(QObject* sender)> OnZoomOut;

    double GetMin() const { return values.Min; }
    double GetMax() const { return values.Max; }
    double GetVisibleRange() const { return values.VisibleRange; }
    double GetPosition() const { return values.Position; }
    // Store the value as given (no clamping, no event) and redraw the thumb.
    void SetMin(double v);
    void SetMax(double v);
    void SetVisibleRange(double v);
    void SetPosition(double v);
    void SetParams(double position, double visibleRange, double min, double max);

    double MinVisibleRange = 1.0;
    double LargeChange = 1.0;
    double SmallChange = 0.1;

    const KWZoomLayout& Layout() const { return layout; }
    const KWZoomThumb& Thumb() const { return thumb; }
    bool IsActive() const { return active; }
    const QTimer* RepeatTimer() const { return repeatTimer; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    using Action = void (KWZoomingScrollBar::*)();

    void UpdateLayout();
    void UpdateThumb(bool repaint);
    KWZoomValues Values() const;
    KWZoomPart HitTest(int x, int y) const { return KWZoomHitTest(layout, thumb, x, y); }
    void SetHoverCursor(KWZoomPart h);

    void LineLeft();
    void LineRight();
    void PageLeft();
    void PageRight();
    void ZoomInStep();
    void ZoomOutStep();
    void Scrolled(TScrollCode code, bool atEnd);

    void StartRepeat(Action action);
    void PauseRepeat();
    void ResumeRepeat();
    void StopRepeat();
    void RunRepeatAction();

    void DrawArrow(QPainter& p, int from, int to, bool left, bool pushed) const;
    void DrawButton(QPainter& p, int from, int to, bool sunken) const;
    void DrawThumb(QPainter& p) const;
    void DrawZoomIn(QPainter& p, bool pressed) const;
    void DrawZoomOut(QPainter& p, bool pressed) const;

    KWZoomValues values;
    int cachedWidth = 0, cachedHeight = 0;
    KWZoomLayout layout;
    KWZoomThumb thumb;
    bool active = false;   // a gesture begun by a press is under way
    bool inside = false;   // the pointer is over the pressed part
    KWZoomPart pressedPart = zpOutside;
    int grabOffset = 0;
    int zoomStepCount = 0;
    QPoint pointer;        // the pointer as last reported to the bar
    QTimer* repeatTimer;   // owned through the widget tree
    Action repeatAction = nullptr;
};
