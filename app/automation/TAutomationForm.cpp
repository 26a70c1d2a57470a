/*
 * The automation pane: a time ruler above a scroll box of channel rows, one per automated
 * controller, with a zooming horizontal scroll bar and a timer that scrolls during drags. The free
 * functions at the top are pure arithmetic (ruler scale and labels, timeline length, zoom steps,
 * row heights, row order), and the pane feeds them from the scroll bar's state. The scroll bar's
 * position and visible range are the one time window for everything: changes go through
 * UpdateTimeWindows, which hands the window to every row and invalidates the cached ruler bitmap.
 * The rows vector holds the rows top to bottom in CurvesContents, and RenumberRows keeps each
 * controller's rowIndex equal to its place there. Mouse drags are tracked in dragMode: 1 resizes a
 * row, 2 moves a row and 3 locates the play position on the ruler.
 */
#include "TAutomationForm.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "DQProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWBevel.h"
#include "KWZoomingScrollBar.h"
#include "PXAutomationChannelPanel.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "PXGraphLock.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"

// The destructor clears this pointer when it points to the pane being destroyed.
TAutomationForm* AutomationForm = nullptr;

// ---- arithmetic ----------------------------------------------------------------------------------

PXRulerScale PXRulerScaleFor(int usableWidth, double visibleRange)
{
    // RenderRuler draws labels only when labelSlots comes back positive, so each early return
    // below leaves the ruler without labels.
    PXRulerScale scale;
    // Written as !(x > 0.0) so that a NaN range is rejected too.
    if (usableWidth <= 0 || !(visibleRange > 0.0) || !std::isfinite(visibleRange)) return scale;
    const int labelSlots = usableWidth / kRulerPixelsPerLabel;
    if (labelSlots <= 0) return scale;
    const double ticksPerSlot = visibleRange / labelSlots;
    // Worked example: 20 ticks a slot gives ceil(3.33) = 4 sixteenths and a step of 24 ticks; 100
    // ticks a slot gives 17, which is above 16 and becomes 32, a step of 192 ticks.
    double n = std::ceil(ticksPerSlot / 6.0);  // sixteenth notes
    // Up to 16 sixteenths the step is rounded up to a power of two (1, 2, 4, 8 or 16 sixteenths),
    // so that labels fall on even subdivisions.
    if (n <= 16.0) {
        double p = 1.0;
        while (p < n) p *= 2.0;
        n = p;
    } else {
        n = std::ceil(n / 32.0) * 32.0;  // whole pairs of bars
    }
    scale.labelSlots = labelSlots;
    scale.labelStep = 6.0 * n;
    // Kept so RenderRuler can turn tick times into columns with the same width the slot count was
    // taken from.
    scale.pixelsPerTick = usableWidth / visibleRange;
    return scale;
}

QString PXRulerLabel(double ticks, double labelStep)
{
    // floor rather than truncation keeps the beat and bar arithmetic consistent for negative times
    // as well.
    const double b = std::floor(ticks / kAutomationTicksPerBeat);  // beat from 0
    // Bars and beats are counted from 1 with four beats to a bar: beat index 9 gives bar 3, beat
    // 2.
    const double bar = std::floor(b / 4.0) + 1.0;
    const double beat = b - 4.0 * std::floor(b / 4.0) + 1.0;
    const QString dot = QStringLiteral("\u00B7");
    QString text = QString::number(bar, 'f', 0) + dot + QString::number(beat, 'f', 0);
    // Steps of a beat or more show only bar and beat; shorter steps add a two-digit sub-beat
    // index.
    if (labelStep >= kAutomationTicksPerBeat) return text;
    const double inBeat = ticks - kAutomationTicksPerBeat * std::floor(ticks / kAutomationTicksPerBeat);
    // The sub-beat index is the time within the beat times 2/3, clamped to 0..15: 12 ticks into a
    // beat gives 8, printed ".08" after the bar and beat.
    const int s = std::clamp(static_cast<int>(std::floor(inBeat * 2.0 / 3.0)), 0, 15);
    return text + QStringLiteral(".") + (s < 10 ? QStringLiteral("0") : QString()) + QString::number(s);
}

// The timeline is never shorter than kMinimumTimelineLength, and long enough to reach past the
// play position and the latest point by kTimelineLead and to the end of the visible window.
double PXTimelineLength(double playPosition, double latestPointTime, double position, double visibleRange)
{
    double length = kMinimumTimelineLength;
    // A non-finite candidate is skipped so that it cannot make the scroll bar's maximum infinite
    // or NaN.
    for (double candidate : {playPosition + kTimelineLead, latestPointTime + kTimelineLead, position + visibleRange})
        if (std::isfinite(candidate)) length = std::max(length, candidate);
    return length;
}

PXTimeWindow PXZoomedIn(PXTimeWindow w, int usableWidth, double timelineLength)
{
    // Zooming in is refused once the ruler shows kMaxPixelsPerTick pixels a tick or more; the
    // unchanged window tells the caller to do nothing.
    if (!(w.visibleRange > 0.0) || !(usableWidth / w.visibleRange < kMaxPixelsPerTick)) return w;
    const double v = w.visibleRange * 0.5;
    // Example: position 100 and range 400 give start max(0, 0) = 0 and range 200.
    double p = std::max(0.0, w.position - w.visibleRange * 0.25);
    // If the new window would run past the timeline's end it is pulled back to end there, but
    // never before 0.
    if (timelineLength < p + v) p = std::max(0.0, timelineLength - v);
    return {p, v};
}

PXTimeWindow PXZoomedOut(PXTimeWindow w, double max, double timelineLength)
{
    if (!(w.visibleRange > 0.0)) return w;
    // Doubling the range and moving the start back half the old range keeps the middle: position
    // 200, range 100 gives 150..350.
    double p = std::max(0.0, w.position - w.visibleRange * 0.5);
    double v = w.visibleRange * 2.0;
    // The range is capped at the scroll bar's maximum, unless that maximum is not positive.
    if (v > max && max > 0.0) v = max;
    // With a timeline of 300 the window 150..350 above becomes 100..300.
    if (timelineLength < p + v) p = std::max(0.0, timelineLength - v);
    return {p, v};
}

// Scales the visible range by the ratio of new to old ruler width so ticks per pixel stay the
// same: 200 ticks at 500 pixels become 400 ticks at 1000 pixels.
double PXRescaledVisibleRange(double visibleRange, int w0, int w1, double position, double max,
                              double minVisibleRange)
{
    // An old width of 0 is how CurvesScrollBoxResize asks for the range to stay as it is.
    if (w0 <= 0 || w1 <= 0) return visibleRange;
    double v = static_cast<double>(w1) / w0 * visibleRange;
    // The window may not run past max; the minimum range is applied after this and wins over it.
    if (position + v > max) v = max - position;
    if (v < minVisibleRange) v = minVisibleRange;
    if (!(v > 0.0) || !std::isfinite(v)) return visibleRange;
    return v;
}

int PXResizedRowHeight(int dragY, int rowTop)
{
    // Rounds the drag distance from the row's top to the nearest ten, 5 rounding down: 56 pixels
    // give 60, 55 give 50. Division truncates toward zero, and the clamp then handles drags above
    // the row.
    const int tens = (dragY + 4 - rowTop) / 10;
    return std::clamp(tens * 10, kMinRowHeight, kMaxRowHeight);
}

// Stored heights come from the document, so they are clamped before any row takes them.
int PXUsableRowHeight(int32_t height) { return std::clamp<int32_t>(height, kMinRowHeight, kMaxRowHeight); }

// Turns the stored rowIndex of each controller into the order its row is created in. Entries with
// a non-negative index come first in index order; the first entry with a given index keeps its
// place, and later duplicates join the negative entries at the end in input order. Example:
// indices {2, -1, 0, 2} give the order {2, 0, 1, 3}.
std::vector<int> PXRowOrder(const std::vector<int32_t>& indices)
{
    std::vector<int> placed, rest;
    for (int i = 0; i < static_cast<int>(indices.size()); ++i) (indices[i] >= 0 ? placed : rest).push_back(i);
    // stable_sort keeps input order among equal indices, so the first entry of each duplicate
    // index is the one that stays placed.
    std::stable_sort(placed.begin(), placed.end(), [&](int a, int b) { return indices[a] < indices[b]; });
    std::vector<int> order;
    std::vector<int> shared;
    for (size_t k = 0; k < placed.size(); ++k) {
        if (k > 0 && indices[placed[k]] == indices[placed[k - 1]]) shared.push_back(placed[k]);
        else order.push_back(placed[k]);
    }
    rest.insert(rest.end(), shared.begin(), shared.end());
    std::sort(rest.begin(), rest.end());
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

// ---- the ruler and the guide lines ----------------------------------------------------------------

class TAutomationForm::RulerBox final : public QWidget {
public:
    // The ruler only forwards painting and mouse events; the pane keeps all of the ruler's state.
    RulerBox(TAutomationForm* pane, QWidget* parent) : QWidget(parent), pane(pane)
    {
        setObjectName(QStringLiteral("TimeRulerPaintBox"));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(9);
        f.setUnderline(true);  // the bitmap drops it
        // Set so the ruler paints every pixel itself: PaintRuler always covers the box with a
        // bitmap of the box's own size.
        setFont(f);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        pane->PaintRuler(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Coordinates are local to the ruler box, the space used by RulerColumn and the ruler
        // drag.
        pane->TimeRulerPaintBoxMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        pane->TimeRulerPaintBoxMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        pane->TimeRulerPaintBoxMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
    }

private:
    TAutomationForm* pane;
};

// The scroll box's client: the rows' parent. Presses on it outside the rows reach the pane too.
class CurvesContentsBox final : public QWidget {
public:
    // Its coordinates are those of the rows, which are its children, so the pane can compare event
    // y values with row->y() directly.
    CurvesContentsBox(TAutomationForm* pane, QWidget* parent) : QWidget(parent), pane(pane)
    {
        setObjectName(QStringLiteral("CurvesContents"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);  // button shadow
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // The press is forwarded with its modifiers; the pane acts only on presses in the header
        // column.
        pane->CurvesScrollBoxMouseDown(e->button(), e->modifiers(), at.x(), at.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // Mouse tracking is switched on for this box, so moves arrive without a button held and
        // can drive the resize cursor hover.
        pane->CurvesScrollBoxMouseMove(e->modifiers(), at.x(), at.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // The release carries the modifiers; Shift makes a resize apply to every row.
        pane->CurvesScrollBoxMouseUp(e->button(), e->modifiers(), at.x(), at.y());
    }

private:
    TAutomationForm* pane;
};

// The guide lines of a row drag, drawn above the rows and transparent to the mouse.
class TAutomationForm::GuideOverlay final : public QWidget {
public:
    // Kept the size of CurvesContents by PlaceBottomBevel and StartGuideLines, so its coordinates
    // equal the rows' coordinates.
    GuideOverlay(TAutomationForm* pane, QWidget* parent) : QWidget(parent), pane(pane)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor ink = palette().color(QPalette::Text);
        for (int row : {pane->guideRow1, pane->guideRow2}) {
            // -100 means no line; StartGuideLines, UpdateGuideLines and StopGuideLines set it.
            if (row == -100) continue;
            // A row move draws 3-pixel bars to the right of the header column; a resize draws
            // 1-pixel lines across the full width.
            if (pane->guideThick)
                p.fillRect(QRect(18, row, width() - 18, 3), ink);
            else
                p.fillRect(QRect(0, row, width(), 1), ink);
        }
    }

private:
    TAutomationForm* pane;
};

// ---- construction and layout ----------------------------------------------------------------------

TAutomationForm::TAutomationForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AutomationForm"));
    setWindowTitle(QStringLiteral("Automation"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // The child geometry comes from FormResize, called at the end once every child exists.
    resize(kDesignWidth, kDesignHeight);

    // The ruler's geometry is set in CurvesScrollBoxResize, as it follows the scroll box's client
    // width.
    TimeRulerPaintBox = new RulerBox(this, this);

    CurvesScrollBox = new QScrollArea(this);
    CurvesScrollBox->setObjectName(QStringLiteral("CurvesScrollBox"));
    CurvesScrollBox->setFrameShape(QFrame::NoFrame);
    CurvesScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CurvesScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The contents are not sized by the scroll area; PlaceBottomBevel sizes them to the rows, at
    // least as tall as the viewport.
    CurvesScrollBox->setWidgetResizable(false);
    // A click in the curves keeps the keys from reaching another pane, but Tab passes the curves
    // by: they show no focus and take no keys of their own.
    CurvesScrollBox->setFocusPolicy(Qt::ClickFocus);
    CurvesScrollBox->viewport()->setBackgroundRole(QPalette::Dark);
    CurvesScrollBox->viewport()->setAutoFillBackground(true);
    // Created without a parent; setWidget makes the scroll area its parent.
    CurvesContents = new CurvesContentsBox(this, nullptr);
    CurvesScrollBox->setWidget(CurvesContents);
    // Needed for the border hover cursor, which reacts to moves with no button pressed.
    CurvesContents->setMouseTracking(true);

    BottomBevel = new QFrame(CurvesContents);
    BottomBevel->setObjectName(QStringLiteral("BottomBevel"));
    BottomBevel->setFrameShape(QFrame::HLine);
    BottomBevel->setFrameShadow(QFrame::Sunken);
    // Parked above the visible area until rows exist; PlaceBottomBevel moves it below the last
    // row.
    BottomBevel->setGeometry(0, -10, CurvesContents->width(), 2);

    guides = new GuideOverlay(this, CurvesContents);
    // Shown only while a row is being resized or moved.
    guides->hide();

    HScrollBar = new KWZoomingScrollBar(this);
    HScrollBar->setObjectName(QStringLiteral("HScrollBar"));
    HScrollBar->MinVisibleRange = 1.0;
    HScrollBar->LargeChange = 1.0;
    HScrollBar->SmallChange = 0.1;
    // The scroll bar reports through these callbacks; each handler clears firstView and pushes the
    // new window to the rows and ruler.
    HScrollBar->OnScroll = [this](QObject*, TScrollCode code, bool atEnd) { HScrollBarScroll(code, atEnd); };
    HScrollBar->OnZoomIn = [this](QObject*) { HScrollBarZoomIn(); };
    HScrollBar->OnZoomOut = [this](QObject*) { HScrollBarZoomOut(); };

    AutoScrollTimer = new QTimer(this);
    AutoScrollTimer->setObjectName(QStringLiteral("AutoScrollTimer"));
    // Each tick during a drag near the ruler's ends scrolls one SmallChange, which RenderRuler
    // sets to the label step.
    AutoScrollTimer->setInterval(75);
    connect(AutoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTimerTimer(); });

    // The scroll box's client size decides the rows' width and the ruler's.
    struct ViewportFilter : QObject {
        TAutomationForm* pane;
        ViewportFilter(TAutomationForm* p, QObject* parent) : QObject(parent), pane(p) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Skipped while resizeSuspended is set, so batch changes to the rows cause one layout
            // pass at the end and not one per row.
            if (event->type() == QEvent::Resize && !pane->resizeSuspended) pane->CurvesScrollBoxResize();
            // Returning false lets the viewport handle its resize as usual.
            return false;
        }
    };
    CurvesScrollBox->viewport()->installEventFilter(new ViewportFilter(this, this));

    // Parameters are position, visible range, min and max, so the pane opens showing ticks 0 to
    // 768.
    HScrollBar->SetParams(0.0, 768.0, 0.0, 768.0);
    RecomputeTimelineLength();
    FormResize();
}

TAutomationForm::~TAutomationForm()
{
    // Restores the application cursor if the resize cursor is still pushed, so it does not outlive
    // the pane.
    SetBorderHover(false);
    // The rows go before the components they live in.
    for (PXAutomationChannelPanel* row : std::exchange(rows, {})) delete row;
    if (AutomationForm == this) AutomationForm = nullptr;
}

void TAutomationForm::resizeEvent(QResizeEvent*) { FormResize(); }

void TAutomationForm::FormResize()
{
    // The ruler row at the top and the scroll bar at the bottom frame the scroll box; S is the
    // style's scroll bar thickness.
    const int W = width(), H = height();
    const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    CurvesScrollBox->setGeometry(2, 25, std::max(0, W - 4), std::max(0, H - S - 28));
    // Starts at x 19, the same left edge as the ruler, so the bar lines up under it.
    HScrollBar->setGeometry(19, H - S - 3, std::max(0, W - S - 21), S);
    // Called directly because the viewport may keep its size, and then the filter gets no resize
    // event.
    CurvesScrollBoxResize();
}

void TAutomationForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int W = width(), H = height();
    const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The sunken edge spans all but the 17-pixel header column at the left.
    KWDrawEdge(p, QRect(17, 0, W - 17, H - 1), KWEdge::Sunken, pal, false);
    // The header column's edge: left, top and bottom.
    const QRect r(0, 23, 18, H - S - 1 - 23);
    // Skipped when the pane is too short for a two-pixel frame.
    if (r.height() > 2) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), pal.color(QPalette::Dark));
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), pal.color(QPalette::Dark));
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 1, 1), pal.color(QPalette::Shadow));
        p.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), pal.color(QPalette::Shadow));
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), pal.color(QPalette::Light));
        p.fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 1, 1), pal.color(QPalette::Button));
    }
}

int TAutomationForm::CurvesClientWidth() const { return CurvesScrollBox->viewport()->width(); }

int TAutomationForm::RulerUsableWidth() const { return TimeRulerPaintBox->width() - 2 * kMargin; }

void TAutomationForm::CurvesScrollBoxResize()
{
    // Until the user scrolls or zooms, w0 is 0, which keeps the visible range in ticks while the
    // width changes; after that, ticks per pixel are kept.
    const int w0 = firstView ? 0 : previousRulerUsable;
    const int client = CurvesClientWidth();
    TimeRulerPaintBox->setGeometry(19, 2, std::max(0, client - kHeaderWidth), kRulerHeight);
    const int w1 = RulerUsableWidth();
    // Stored for the next resize, which scales from this width.
    previousRulerUsable = w1;
    // The visible range keeps its ticks per pixel; the closest zoom shows 40 pixels a tick.
    if (w1 > 0) HScrollBar->MinVisibleRange = w1 / kMaxPixelsPerTick;
    HScrollBar->SetVisibleRange(PXRescaledVisibleRange(HScrollBar->GetVisibleRange(), w0, w1, HScrollBar->GetPosition(),
                                                       HScrollBar->GetMax(), HScrollBar->MinVisibleRange));
    // Clearing the column makes DrawPlayMarker treat the marker as new; the whole ruler is
    // repainted below anyway.
    playMarkerColumn = kNoColumn;
    // The bitmap was drawn for the old width and window.
    rulerValid = false;
    for (PXAutomationChannelPanel* row : rows) {
        // Each row keeps its top and height and takes the client width, which shrinks when the
        // vertical scroll bar appears.
        row->SetBounds(0, row->y(), client, row->height());
        row->SetTimeWindow(HScrollBar->GetPosition(), HScrollBar->GetPosition() + HScrollBar->GetVisibleRange());
    }
    PlaceBottomBevel();
    DrawPlayMarker();
    TimeRulerPaintBox->update();
}

// ---- the ruler -------------------------------------------------------------------------------------

const QPixmap& TAutomationForm::RulerBitmap()
{
    // The bitmap is redrawn only when marked stale or when the box's size has changed since it was
    // drawn.
    if (!rulerValid || rulerBitmap.size() != TimeRulerPaintBox->size()) RenderRuler();
    return rulerBitmap;
}

void TAutomationForm::RenderRuler()
{
    const int W = std::max(1, TimeRulerPaintBox->width()), H = std::max(1, TimeRulerPaintBox->height());
    const QPalette& pal = TimeRulerPaintBox->palette();
    rulerBitmap = QPixmap(W, H);
    // Marked valid before drawing; every path below leaves a complete bitmap.
    rulerValid = true;
    QPainter p(&rulerBitmap);
    QFont f = TimeRulerPaintBox->font();
    f.setUnderline(false);
    p.setFont(f);
    p.fillRect(QRect(0, 0, W, H), pal.color(QPalette::Button));
    // The lighter strip near the bottom is where the play marker and the time cursor line are
    // drawn.
    if (W - 10 > 0 && H - 22 > 0) p.fillRect(QRect(5, H - 17, W - 10, 12), pal.color(QPalette::Base));

    const double position = HScrollBar->GetPosition(), visible = HScrollBar->GetVisibleRange();
    // The label area is the box minus 5 pixels at each side.
    const PXRulerScale scale = PXRulerScaleFor(W - 10, visible);
    if (scale.labelSlots > 0) {
        labelStep = scale.labelStep;
        const QFontMetrics metrics(f);
        // The first label sits at or before the window's start, so a label whose centre falls in
        // the margin is still ticked.
        const double t0 = std::floor(position / labelStep) * labelStep;
        const double half = labelStep / 2.0;
        const auto column = [&](double t) {
            // Columns are clamped to ±1e6 before the int conversion so that far-off times cannot
            // overflow it.
            const double x = 5.0 + (t - position) * scale.pixelsPerTick;
            return static_cast<int>(std::clamp(x, -1.0e6, 1.0e6));
        };
        p.setPen(pal.color(QPalette::Dark));
        // At most one label a slot fits; the count bounds the loop even where the times stop
        // changing (far out on the timeline, a step is below a double's resolution).
        const int maxHalfSteps = 2 * (scale.labelSlots + 2);
        for (int k = 0; k < maxHalfSteps; k += 2) {
            const double t = t0 + k * half;
            const int x = column(t);
            // Stops at the right margin; a label is drawn only if it fits between the margins,
            // though its tick is drawn regardless.
            if (x >= W - 5) break;
            p.drawLine(x, H - 2, x, H - 4);
            const QString label = PXRulerLabel(t, labelStep);
            const int tw = metrics.horizontalAdvance(label);
            const int left = x - tw / 2;
            if (left > 5 && left + tw < W - 5) {
                p.setPen(pal.color(QPalette::Text));
                p.drawText(QRect(left, 6, tw + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, label);
                p.setPen(pal.color(QPalette::Dark));
            }
            // A short tick halfway between labels.
            const int xm = column(t + half);
            p.drawLine(xm, 12, xm, 11);
        }
        // The arrow buttons scroll one label step; a page scroll keeps one step of the old window
        // in view.
        HScrollBar->SmallChange = labelStep;
        const double large = visible - labelStep;
        HScrollBar->LargeChange = large > 0.0 ? large : labelStep;
    }
}

void TAutomationForm::PaintRuler(QPainter& p)
{
    // Drawn from the cache; the play marker and time cursor are painted on top each time so moving
    // them needs no re-render.
    p.drawPixmap(0, 0, RulerBitmap());
    const QPalette& pal = TimeRulerPaintBox->palette();
    const int H = TimeRulerPaintBox->height();
    if (playMarkerColumn != kNoColumn) {
        const int x = playMarkerColumn, yb = H - 1;
        // A downward-pointing pentagon whose tip touches the ruler's bottom at the play column.
        const QPolygon marker({QPoint(x, yb), QPoint(x - 4, yb - 4), QPoint(x - 4, yb - 7), QPoint(x + 4, yb - 7),
                               QPoint(x + 4, yb - 4)});
        p.setPen(pal.color(QPalette::Shadow));
        p.setBrush(pal.color(QPalette::Button));
        p.drawPolygon(marker);
        p.setPen(pal.color(QPalette::Light));
        const QPoint highlight[] = {QPoint(x - 1, yb - 2), QPoint(x - 3, yb - 4), QPoint(x - 3, yb - 6),
                                    QPoint(x + 3, yb - 6)};
        p.drawPolyline(highlight, 4);
    }
    const int u = RulerUsableWidth();
    // The cursor line is drawn only inside the usable area, the same bounds DrawTimeCursor uses
    // for its repaints.
    if (timeCursorShown && timeCursorColumn != kNoColumn && timeCursorColumn > 5 && timeCursorColumn < u + 5) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawLine(timeCursorColumn, H - 17, timeCursorColumn, H - 5);
    }
}

int TAutomationForm::RulerColumn(double ticks) const
{
    const double visible = HScrollBar->GetVisibleRange();
    if (!(visible > 0.0)) return kNoColumn;
    // Example: 500 usable pixels, position 0, visible 1000 ticks; tick 250 maps to 500·250/1000 +
    // 5 = 130.
    const double x = RulerUsableWidth() * (ticks - HScrollBar->GetPosition()) / visible + 5.0;
    // Infinite columns are mapped to a far column on their side; a NaN compares false and goes to
    // the left.
    if (!std::isfinite(x)) return x > 0 ? 1000000 : -1000000;
    return static_cast<int>(std::clamp(x, -1.0e6, 1.0e6));
}

void TAutomationForm::DrawPlayMarker()
{
    const int W = TimeRulerPaintBox->width();
    const int x = RulerColumn(playPosition);
    // The marker is hidden outside the margins.
    const int next = (x != kNoColumn && x >= 5 && x < W - 5) ? x : kNoColumn;
    // When the column is unchanged nothing is repainted; callers that change the window reset the
    // column first and repaint the whole ruler.
    if (next == playMarkerColumn) return;
    const int yb = TimeRulerPaintBox->height() - 1;
    // Only the 11×10 rectangles around the old and new marker are repainted.
    if (playMarkerColumn != kNoColumn) TimeRulerPaintBox->update(QRect(playMarkerColumn - 5, yb - 8, 11, 10));
    playMarkerColumn = next;
    if (next != kNoColumn) TimeRulerPaintBox->update(QRect(next - 5, yb - 8, 11, 10));
}

void TAutomationForm::DrawTimeCursor()
{
    const int H = TimeRulerPaintBox->height(), W = TimeRulerPaintBox->width();
    const int u = RulerUsableWidth();
    const auto erase = [&] {
        // Erases the old 3-pixel strip only if it was drawn, that is, inside the usable area.
        if (timeCursorColumn != kNoColumn && timeCursorColumn > 5 && timeCursorColumn < u + 5)
            TimeRulerPaintBox->update(QRect(timeCursorColumn - 1, 0, 3, H));
    };
    if (!timeCursorShown) {
        erase();
        timeCursorColumn = kNoColumn;
        return;
    }
    const int x = RulerColumn(timeCursorTime);
    if (x == timeCursorColumn) return;
    erase();
    if (x > 5 && x < u + 5) TimeRulerPaintBox->update(QRect(x - 1, 0, 3, H));
    // Near the left end while scrolled, or near the right end, the timer starts; the timer stops
    // itself once the pointer moves back inside.
    if ((x < 10 && HScrollBar->GetPosition() != 0.0) || x > W - 10) AutoScrollTimer->start();
    timeCursorColumn = x;
}

// ---- play position and guide line --------------------------------------------------------------------

void TAutomationForm::SetPlayPosition(double ticks)
{
    // A NaN or infinite time is dropped, as is a repeat of the present time.
    if (!std::isfinite(ticks) || ticks == playPosition) return;
    playPosition = ticks;
    DrawPlayMarker();
    // Rows show the play position only while playing; StartPlaying hands it to them when playback
    // begins.
    if (playing)
        for (PXAutomationChannelPanel* row : rows) row->SetPlayPosition(ticks);
    // The timeline must reach past the new position by kTimelineLead.
    RecomputeTimelineLength();
}

void TAutomationForm::StartPlaying()
{
    playing = true;
    for (PXAutomationChannelPanel* row : rows) row->SetPlayPosition(playPosition);
}

void TAutomationForm::StopPlaying()
{
    playing = false;
    for (PXAutomationChannelPanel* row : rows) row->HidePlayPosition();
}

void TAutomationForm::ShowTimeCursor(double ticks, QWidget* editor)
{
    if (!std::isfinite(ticks)) return;
    timeCursorTime = ticks;
    // A null editor keeps the editor of the drag already going, which SendDragMove keeps feeding
    // during auto-scroll.
    if (editor) draggingEditor = editor;
    if (!timeCursorShown) {
        // A stale column from an earlier cursor would make DrawTimeCursor skip the first repaint
        // and erase the wrong strip.
        timeCursorColumn = kNoColumn;
        timeCursorShown = true;
    }
    DrawTimeCursor();
}

void TAutomationForm::HideTimeCursor()
{
    if (!timeCursorShown) return;
    timeCursorShown = false;
    DrawTimeCursor();
    // The drag is over, so auto-scroll stops and no further synthetic moves are sent.
    AutoScrollTimer->stop();
    draggingEditor = nullptr;
    // Points may have moved during the drag; the latest time is found once the drag ends, not on
    // every move.
    UpdateLatestPointTime();
}

// ---- timeline, scrolling and zooming ---------------------------------------------------------------

double TAutomationForm::TimelineLength() const
{
    return PXTimelineLength(playPosition, latestPointTime, HScrollBar->GetPosition(), HScrollBar->GetVisibleRange());
}

void TAutomationForm::RecomputeTimelineLength()
{
    const double length = TimelineLength();
    // The scroll bar is touched only when the length really changes.
    if (length != HScrollBar->GetMax()) HScrollBar->SetMax(length);
}

void TAutomationForm::UpdateTimeWindows()
{
    const double start = HScrollBar->GetPosition(), end = start + HScrollBar->GetVisibleRange();
    for (PXAutomationChannelPanel* row : rows) row->SetTimeWindow(start, end);
    // The ruler's labels depend on the window, so the cached bitmap is invalid.
    rulerValid = false;
    playMarkerColumn = kNoColumn;
    DrawPlayMarker();
    // The cursor's column depends on the window, so it is placed again.
    if (timeCursorShown) {
        timeCursorColumn = kNoColumn;
        DrawTimeCursor();
    }
    TimeRulerPaintBox->update();
}

void TAutomationForm::UpdateLatestPointTime()
{
    // Starts at 0 so that an empty pane has a latest point time of 0.
    double latest = 0.0;
    for (PXAutomationChannelPanel* row : rows) latest = std::max(latest, row->LastPointTime());
    latestPointTime = latest;
    RecomputeTimelineLength();
}

void TAutomationForm::RowPointsChanged() { UpdateLatestPointTime(); }

void TAutomationForm::HScrollBarScroll(TScrollCode code, bool atEnd)
{
    // From here on, resizes keep ticks per pixel instead of the tick range.
    firstView = false;
    // The arrow pressed at the end moves the window one step and grows the maximum by the same
    // step, so it can scroll past the timeline's end.
    if (atEnd && code == scLineDown) {
        // The right arrow at the end: the timeline grows by one label step.
        const double step = HScrollBar->SmallChange;
        HScrollBar->SetParams(HScrollBar->GetPosition() + step, HScrollBar->GetVisibleRange(), 0.0,
                              HScrollBar->GetMax() + step);
    } else {
        RecomputeTimelineLength();
    }
    UpdateTimeWindows();
}

void TAutomationForm::HScrollBarZoomIn()
{
    firstView = false;
    const PXTimeWindow now{HScrollBar->GetPosition(), HScrollBar->GetVisibleRange()};
    const PXTimeWindow next = PXZoomedIn(now, RulerUsableWidth(), TimelineLength());
    // An unchanged window means zooming was refused, so nothing is updated.
    if (next == now) return;
    HScrollBar->SetParams(next.position, next.visibleRange, HScrollBar->GetMin(), HScrollBar->GetMax());
    UpdateTimeWindows();
}

void TAutomationForm::HScrollBarZoomOut()
{
    firstView = false;
    const PXTimeWindow now{HScrollBar->GetPosition(), HScrollBar->GetVisibleRange()};
    // The scroll bar's maximum caps how far the window can widen.
    const PXTimeWindow next = PXZoomedOut(now, HScrollBar->GetMax(), TimelineLength());
    if (next == now) return;
    HScrollBar->SetParams(next.position, next.visibleRange, HScrollBar->GetMin(), HScrollBar->GetMax());
    UpdateTimeWindows();
}

void TAutomationForm::AutoScrollTimerTimer()
{
    // Auto-scroll runs only during a ruler drag or a point drag that shows the time cursor;
    // otherwise the timer stops itself.
    if (dragMode != 3 && !timeCursorShown) {
        AutoScrollTimer->stop();
        return;
    }
    // The pointer is measured against the ruler, whose columns define the edges for both kinds of
    // drag.
    const QPoint pointer = TimeRulerPaintBox->mapFromGlobal(QCursor::pos());
    const int W = TimeRulerPaintBox->width();
    const double position = HScrollBar->GetPosition();
    double next = position;
    if (pointer.x() < 10 && position != 0.0) {
        next = position - HScrollBar->SmallChange;
    } else if (pointer.x() > W - 10) {
        next = position + HScrollBar->SmallChange;
    } else {
        AutoScrollTimer->stop();
    }
    // The scroll never goes before time 0.
    next = std::max(0.0, next);
    if (next == position) return;
    firstView = false;
    HScrollBar->SetPosition(next);
    RecomputeTimelineLength();
    // In a ruler drag the play position is located again under the pointer after the scroll; in a
    // point drag the rows get the new window first, so the synthetic move lands in the new window.
    if (dragMode == 3) {
        TimeRulerPaintBoxMouseMove(pointer.x(), pointer.y());
        UpdateTimeWindows();
    } else {
        UpdateTimeWindows();
        SendDragMove();
    }
}

// The dragging editor moves its point along as the timeline scrolls under the pointer.
void TAutomationForm::SendDragMove()
{
    QWidget* editor = draggingEditor;
    if (!editor) return;
    // The editors are scroll areas: their client is the viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor)) editor = area->viewport();
    const QPoint global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, QPointF(editor->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     QGuiApplication::mouseButtons() | Qt::LeftButton, QGuiApplication::queryKeyboardModifiers());
    QCoreApplication::sendEvent(editor, &move);
}

// ---- ruler drag ---------------------------------------------------------------------------------------

void TAutomationForm::TimeRulerPaintBoxMouseDown(Qt::MouseButton button, int x, int y)
{
    // A ruler of 10 pixels or less has no usable columns.
    if (button != Qt::LeftButton || TimeRulerPaintBox->width() <= 10) return;
    // Only presses in the bottom 8 pixels, the strip where the play marker is drawn, start a
    // locate drag.
    if (y < TimeRulerPaintBox->height() - 8) return;
    dragMode = 3;
    TimeRulerPaintBoxMouseMove(x, y);
}

void TAutomationForm::TimeRulerPaintBoxMouseMove(int x, int)
{
    if (dragMode != 3) return;
    const int W = TimeRulerPaintBox->width();
    if (W <= 10) return;
    // Columns are kept within the usable area, so the time stays inside the visible window.
    x = std::clamp(x, 5, W - 6);
    // The inverse of RulerColumn: with width 510, x 255, position 0 and 1000 ticks visible, t =
    // 250/500·1000 = 500.
    double t = static_cast<double>(x - 5) / (W - 10) * HScrollBar->GetVisibleRange() + HScrollBar->GetPosition();
    if (!(t >= 0.0)) t = 0.0;
    // An OnLocate handler takes over setting the position; without one the pane moves its own play
    // position.
    if (OnLocate)
        OnLocate(t);
    else
        SetPlayPosition(t);
    // Near the edges the timer keeps scrolling and relocating; away from them it stops at once.
    if ((x < 10 && HScrollBar->GetPosition() != 0.0) || x > W - 10)
        AutoScrollTimer->start();
    else
        AutoScrollTimer->stop();
}

void TAutomationForm::TimeRulerPaintBoxMouseUp(Qt::MouseButton button, int, int)
{
    if (button != Qt::LeftButton || dragMode != 3) return;
    AutoScrollTimer->stop();
    dragMode = 0;
}

// ---- rows -------------------------------------------------------------------------------------------

PXAutomationChannelPanel* TAutomationForm::CreateChannelPanel(QWidget* owner, PXPropertyController& controller)
{
    // A controller without property info can only be the preset controller; other kinds are
    // matched by the property's type tag.
    const DQPropertyInfo* info = controller.GetPropertyInfo();
    if (!info) {
        if (auto* preset = dynamic_cast<PXPresetPropertyController*>(&controller))
            return new PXPresetAutomationChannelPanel(owner, *preset);
        return nullptr;
    }
    switch (info->GetTypeTag()) {
    case DQProperty::BoolType:
        // Each dynamic_cast guards against a controller whose class does not match its type tag;
        // such controllers get no row.
        if (auto* c = dynamic_cast<PXBoolPropertyController*>(&controller)) return new PXBoolAutomationChannelPanel(owner, *c);
        break;
    case DQProperty::DoubleType:
        if (auto* c = dynamic_cast<PXDoublePropertyController*>(&controller))
            return new PXValueAutomationChannelPanel(owner, *c);
        break;
    case DQProperty::RangeType:
        if (auto* c = dynamic_cast<PXRangePropertyController*>(&controller))
            return new PXRangeAutomationChannelPanel(owner, *c);
        break;
    default:
        break;
    }
    return nullptr;
}

PXAutomationChannelPanel* TAutomationForm::RowOf(const PXPropertyController& controller) const
{
    // Linear search; at most one row exists per controller, since AddChannel refuses a second one.
    for (PXAutomationChannelPanel* row : rows)
        if (row->GetController() == &controller) return row;
    return nullptr;
}

// Relies on the rows being stacked in vector order, the last one lowest.
int TAutomationForm::RowsBottom() const { return rows.empty() ? 0 : rows.back()->y() + rows.back()->height(); }

void TAutomationForm::AddChannel(PXPropertyController& controller)
{
    // A controller that is already automated, or already has a row, is left alone.
    if (controller.mode != 0 || RowOf(controller)) return;
    PXAutomationChannelPanel* row = CreateChannelPanel(CurvesContents, controller);
    if (!row) return;
    // The default height set here is clamped again by AddRow.
    controller.rowHeight = row->Resizable() ? kValueRowHeight : kFlagRowHeight;
    // The mode is written under the contraption's graph lock, as the rows do when they change
    // points.
    PXUnderGraphLock(controller.GetContraption().GetSignalProcessor(),
                     [&] { controller.mode = PXPropertyController::kModePlaying; });
    AddRow(row);
}

void TAutomationForm::AddRow(PXAutomationChannelPanel* row)
{
    PXPropertyController& controller = *row->GetController();
    // A height read from a document may be out of range, so it is clamped before use.
    controller.rowHeight = PXUsableRowHeight(controller.rowHeight);
    const int top = RowsBottom();
    const int width = CurvesClientWidth();
    const double start = HScrollBar->GetPosition(), end = start + HScrollBar->GetVisibleRange();
    // The row gets its parent before it is placed, so SetBounds works in CurvesContents'
    // coordinates.
    row->setParent(CurvesContents);
    row->SetBounds(0, top, width, controller.rowHeight);
    row->SetTimeWindow(start, end);
    // The new row is last, so its index is the old count, keeping rowIndex equal to the row's
    // place.
    controller.rowIndex = static_cast<int32_t>(rows.size());
    rows.push_back(row);
    // A row added during playback gets the play position at once; otherwise it would wait for the
    // next position change.
    if (playing) row->SetPlayPosition(playPosition);
    row->show();
    if (stacking) return;  // the batch places the bevel and learns the latest point once
    PlaceBottomBevel();
    if (CurvesClientWidth() != width) {
        // A vertical scroll bar came or went meanwhile.
        row->SetBounds(0, top, CurvesClientWidth(), controller.rowHeight);
        row->SetTimeWindow(start, end);
    }
    // Adding a row can only raise the latest point time, so a comparison is enough here.
    if (row->LastPointTime() > latestPointTime) {
        latestPointTime = row->LastPointTime();
        RecomputeTimelineLength();
    }
}

void TAutomationForm::RemoveChannel(PXPropertyController& controller)
{
    // Nothing to do for a controller with no automation and no row.
    if (controller.mode == 0 && !RowOf(controller)) return;
    // The row goes first: nothing may show the points while they are cleared.
    if (PXAutomationChannelPanel* row = RowOf(controller)) RemoveRow(row);
    PXUnderGraphLock(controller.GetContraption().GetSignalProcessor(), [&] { controller.ClearAutomation(); });
}

void TAutomationForm::RemoveRow(PXAutomationChannelPanel* row)
{
    const auto it = std::find(rows.begin(), rows.end(), row);
    if (it == rows.end()) return;
    // The drag is cancelled first so the pane keeps no drag state for a deleted row.
    if (row == dragRow) CancelRowDrag();
    // Only when this row held the latest point must the latest time be found again from the
    // remaining rows.
    const bool heldLatest = row->LastPointTime() >= latestPointTime;
    const int h = row->height();
    const size_t index = static_cast<size_t>(it - rows.begin());
    rows.erase(it);
    delete row;
    // The rows below move up by the removed height, so the stack stays gap-free.
    for (size_t k = index; k < rows.size(); ++k) rows[k]->move(rows[k]->x(), rows[k]->y() - h);
    RenumberRows();
    PlaceBottomBevel();
    if (heldLatest) UpdateLatestPointTime();
}

void TAutomationForm::RemoveContraptionChannels(PXContraption& contraption)
{
    if (rows.empty()) return;
    // Suspends the viewport filter while the contents shrink; one resize pass follows the loop.
    resizeSuspended = true;
    PXPropertyControllerTable* table = &contraption.GetControllerTable();
    bool removed = false, heldLatest = false;
    std::vector<PXAutomationChannelPanel*> kept;
    // The total height of rows removed so far; each kept row moves up by this amount.
    int shift = 0;
    for (PXAutomationChannelPanel* row : rows) {
        // Rows belong to a contraption when their controller's table is that contraption's
        // controller table.
        if (row->GetController()->GetTable() == table) {
            if (row == dragRow) CancelRowDrag();
            heldLatest = heldLatest || row->LastPointTime() >= latestPointTime;
            shift += row->height();
            delete row;
            removed = true;
        } else {
            row->move(row->x(), row->y() - shift);
            kept.push_back(row);
        }
    }
    rows = std::move(kept);
    RenumberRows();
    if (removed) PlaceBottomBevel();
    resizeSuspended = false;
    if (removed) CurvesScrollBoxResize();
    if (heldLatest) UpdateLatestPointTime();
}

void TAutomationForm::ClearChannels()
{
    // Drag state and the time cursor are dropped before the rows they refer to are deleted.
    CancelRowDrag();
    if (timeCursorShown) HideTimeCursor();
    draggingEditor = nullptr;
    // Updates are off so the pane does not repaint after each deletion.
    setUpdatesEnabled(false);
    while (!rows.empty()) {
        PXAutomationChannelPanel* row = rows.back();
        rows.pop_back();
        delete row;
    }
    setUpdatesEnabled(true);
    // No rows remain, so there are no points.
    latestPointTime = 0.0;
    PlaceBottomBevel();
    RecomputeTimelineLength();
}

void TAutomationForm::RebuildChannels()
{
    ClearChannels();
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    setUpdatesEnabled(false);
    std::vector<PXPropertyController*> controllers;
    for (int i = 0; i < document->GetContraptionCount(); ++i) {
        PXContraption* contraption = document->GetContraption(i);
        if (!contraption) continue;
        // Only controllers that exist can have a channel: asking for the others would make them,
        // and a document saved after a reload would then differ from the one read.
        const PXPropertyControllerTable& table = contraption->GetControllerTable();
        // A contraption's preset controller comes before its property controllers in the list.
        if (PXPropertyController* preset = table.ExistingPresetController(); preset && preset->mode != 0)
            controllers.push_back(preset);
        DQSignalProcessor* processor = contraption->GetSignalProcessor();
        DQPropertyTable* properties = processor ? processor->GetPropertyTable() : nullptr;
        const int count = properties ? properties->GetCount() : 0;
        for (int k = 0; k < count; ++k)
            if (PXPropertyController* c = table.ExistingController(k); c && c->mode != 0) controllers.push_back(c);
    }
    std::vector<int32_t> indices;
    // PXRowOrder turns these stored indices into the creation order; AddRow then renumbers every
    // row by its new place.
    for (PXPropertyController* c : controllers) indices.push_back(c->rowIndex);
    // The rows are stacked at the present width first; the scroll box then learns their height
    // once, and a vertical bar that comes with it narrows every row once.
    const int width = CurvesClientWidth();
    // stacking makes AddRow skip its per-row bevel and latest-point work; resizeSuspended keeps
    // the viewport filter quiet.
    stacking = resizeSuspended = true;
    for (int k : PXRowOrder(indices)) {
        PXAutomationChannelPanel* row = CreateChannelPanel(CurvesContents, *controllers[static_cast<size_t>(k)]);
        if (row) AddRow(row);
    }
    stacking = resizeSuspended = false;
    PlaceBottomBevel();
    // A vertical scroll bar that arrived with the rows changed the client width, so every row is
    // narrowed in one pass.
    if (CurvesClientWidth() != width) CurvesScrollBoxResize();
    UpdateLatestPointTime();
    setUpdatesEnabled(true);
}

void TAutomationForm::RenumberRows()
{
    // Keeps each controller's rowIndex equal to its row's place, which is what the document
    // stores.
    for (size_t k = 0; k < rows.size(); ++k) rows[k]->GetController()->rowIndex = static_cast<int32_t>(k);
}

void TAutomationForm::StackRows(int top)
{
    for (PXAutomationChannelPanel* row : rows) {
        // Each row keeps its height and takes the present client width; the rows are laid out
        // without gaps.
        row->SetBounds(0, top, CurvesClientWidth(), row->height());
        top += row->height();
    }
    PlaceBottomBevel();
}

void TAutomationForm::PlaceBottomBevel()
{
    // With no rows the bevel goes back above the visible area.
    const int bottom = rows.empty() ? -10 : RowsBottom();
    const int width = CurvesClientWidth();
    BottomBevel->setGeometry(0, bottom, width, 2);
    // The contents are at least as tall as the viewport, so presses below the last row still reach
    // CurvesContents.
    const int contentsHeight = std::max(CurvesScrollBox->viewport()->height(), bottom + 2);
    if (CurvesContents->size() != QSize(width, contentsHeight)) CurvesContents->resize(width, contentsHeight);
    guides->setGeometry(0, 0, width, contentsHeight);
    // The overlay is raised so its guide lines are drawn above the rows.
    guides->raise();
}

// ---- row resize and reorder in the header strips ------------------------------------------------------------

PXAutomationChannelPanel* TAutomationForm::RowBorderAt(int y) const
{
    for (PXAutomationChannelPanel* row : rows) {
        const int bottom = row->y() + row->height();
        // A band from 3 pixels above a row's bottom to 3 below: with the bottom at 60, y 57 to 63.
        // The first row in stack order wins.
        if (bottom - 4 < y && y <= bottom + 3) return row;
    }
    return nullptr;
}

PXAutomationChannelPanel* TAutomationForm::RowAt(int y) const
{
    for (PXAutomationChannelPanel* row : rows) {
        const int top = row->y(), bottom = top + row->height();
        // The row's body without the border bands: with top 60 and bottom 120, y 64 to 116, so
        // body and border bands adjoin but never overlap.
        if (top + 3 < y && y <= bottom - 4) return row;
    }
    return nullptr;
}

PXAutomationChannelPanel* TAutomationForm::RowUnder(int y) const
{
    // The whole row, edges included; used to find the target of a row move.
    for (PXAutomationChannelPanel* row : rows)
        if (row->y() <= y && y < row->y() + row->height()) return row;
    return nullptr;
}

void TAutomationForm::SetBorderHover(bool hover)
{
    // The flag makes each push of the override cursor pair with exactly one restore.
    if (hover == borderHover) return;
    borderHover = hover;
    if (hover)
        QGuiApplication::setOverrideCursor(Qt::SplitVCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TAutomationForm::CurvesScrollBoxMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    if (dragMode == 0) {
        // Hover is shown only in the header column and only at borders of resizable rows.
        PXAutomationChannelPanel* border = x <= kHeaderWidth ? RowBorderAt(y) : nullptr;
        SetBorderHover(border && border->Resizable());
        return;
    }
    if (dragMode == 1 || dragMode == 2) {
        // During a resize or a move the guide lines follow the pointer.
        dragY = y;
        UpdateGuideLines();
    }
}

void TAutomationForm::CurvesScrollBoxMouseLeave()
{
    if (dragMode == 0) SetBorderHover(false);
}

void TAutomationForm::CurvesScrollBoxMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    // Presses outside the header column, with no rows, or well below the last row start nothing.
    if (dragMode != 0 || x > kHeaderWidth || rows.empty() || y > BottomBevel->y() + 3) return;
    // A border press wins over a body press; borders of rows that cannot be resized fall through
    // to RowAt.
    if (PXAutomationChannelPanel* border = RowBorderAt(y); border && border->Resizable()) {
        dragMode = 1;
        dragRow = border;
    } else if (PXAutomationChannelPanel* row = RowAt(y)) {
        dragMode = 2;
        dragRow = row;
        // A move drag shows no resize cursor.
        SetBorderHover(false);
    } else {
        return;
    }
    dragRowIndex = static_cast<int>(std::find(rows.begin(), rows.end(), dragRow.data()) - rows.begin());
    dragY = y;
    // dragMode is already set, so StartGuideLines picks the right line style.
    StartGuideLines();
}

void TAutomationForm::CurvesScrollBoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y)
{
    const uint8_t mode = dragMode;
    PXAutomationChannelPanel* row = dragRow;
    // The drag state is cleared before the result is applied, so nothing below acts on a drag
    // still in progress.
    if (mode == 1 || mode == 2) {
        dragMode = 0;
        StopGuideLines();
        dragRow = nullptr;
    }
    if (mode == 1 && row) {
        const int n = PXResizedRowHeight(dragY, row->y());
        // With Shift every row takes the new height and the stack is laid out again from 0, even
        // if the dragged row's height did not change.
        if (shift & Qt::ShiftModifier) {
            for (PXAutomationChannelPanel* r : rows) {
                r->resize(r->width(), n);
                r->GetController()->rowHeight = n;
            }
            StackRows(0);
            UpdateTimeWindows();
            MarkDocumentModified(row);
        } else if (n != row->height()) {
            row->GetController()->rowHeight = n;
            row->SetBounds(0, row->y(), row->width(), n);
            // The rows below the resized one move to follow its new bottom.
            StackRows(rows.front()->y());
            MarkDocumentModified(row);
        }
    } else if (mode == 2 && row) {
        PXAutomationChannelPanel* target = RowUnder(y);
        const auto from = std::find(rows.begin(), rows.end(), row);
        const auto to = std::find(rows.begin(), rows.end(), target);
        if (target && target != row && from != rows.end() && to != rows.end()) {
            const int top = rows.front()->y();
            // The dragged row takes the target's place and the rows between shift by one: A B C D
            // with A dropped on C gives B C A D; D dropped on B gives A D B C.
            if (from < to)
                std::rotate(from, from + 1, to + 1);
            else
                std::rotate(to, from, from + 1);
            StackRows(top);
            RenumberRows();
            MarkDocumentModified(row);
        }
    }
    // Refreshes the hover cursor at the release point, now that dragMode is 0.
    CurvesScrollBoxMouseMove(shift, x, y);
}

void TAutomationForm::StartGuideLines()
{
    guideRow1 = guideRow2 = -100;
    // Must run after dragMode is set: a move uses thick bars, a resize thin lines.
    guideThick = dragMode == 2;
    // The overlay covers all of the contents, so guide line y values are row coordinates.
    guides->setGeometry(0, 0, CurvesContents->width(), CurvesContents->height());
    guides->show();
    guides->raise();
    UpdateGuideLines();
}

void TAutomationForm::UpdateGuideLines()
{
    int row1 = -100, row2 = -100;
    if (dragMode == 1 && dragRow) {
        // The same rounding as PXResizedRowHeight, showing where the row's bottom would land.
        const int n = std::max(kMinRowHeight, ((dragY + 4 - dragRow->y()) / 10) * 10);
        row1 = dragRow->y() - 1;
        row2 = dragRow->y() + n - 1;
    } else if (dragMode == 2) {
        if (PXAutomationChannelPanel* target = RowUnder(dragY)) {
            // The target's top and its bottom, two pixels in.
            row1 = target->y();
            row2 = target->y() + target->height() - 2;
        }
    }
    // Repaints only when a line actually moved.
    if (row1 == guideRow1 && row2 == guideRow2) return;
    guideRow1 = row1;
    guideRow2 = row2;
    guides->update();
}

void TAutomationForm::StopGuideLines()
{
    guideRow1 = guideRow2 = -100;
    guides->hide();
}

void TAutomationForm::CancelRowDrag()
{
    // Only row drags are cancelled; a ruler drag (mode 3) is left running.
    if (dragMode == 1 || dragMode == 2) {
        dragMode = 0;
        StopGuideLines();
    }
    dragRow = nullptr;
    SetBorderHover(false);
}

void TAutomationForm::MarkDocumentModified(PXAutomationChannelPanel* row)
{
    // The change is recorded on the contraption that owns the row's controller.
    if (row && row->GetController()) row->GetController()->GetContraption().SetModified();
}
