/*
 * Builds the Shaper window: input and output gain sliders, an editor that draws the
 * PXShaper::WeightCount harmonic weights as bars, and a plot of the shaping function those weights
 * give. A press or drag in the editor writes weights under the processor's graph lock. It writes
 * either one bar, or a line over the odd, even or all bars, chosen by Ctrl and Shift. Each write
 * reports the edit and redraws both pictures. While the cursor is over the editor or a drag is on,
 * a timer polls the modifier keys so the highlight follows them without mouse motion. A change to
 * any weight property also redraws.
 */
#include "TShaperForm.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

#include "KWQLSlider.h"
#include "PXGraphLock.h"
#include "PXShaper.h"
#include "TPaintBox.h"

namespace {

const QColor Teal(0, 128, 128);
const QColor LightRed(255, 215, 215);
const QColor LightBlue(215, 215, 255);

}  // namespace

TShaperForm::TShaperForm(PXContraption* contraption)
    : TContraptionForm(contraption, {280, 231}, QStringLiteral("Shaper")), shaper(ProcessorAs<PXShaper>())
{
    InGainLabel = Add<QLabel>("InGainLabel", {4, 25, 66, 13}, QStringLiteral("Input Gain:"));
    InGainSlider = Add<KWQLSlider>("InGainSlider", {74, 22, 202, 20});
    OutGainLabel = Add<QLabel>("OutGainLabel", {4, 49, 66, 13}, QStringLiteral("Output Gain:"));
    OutGainSlider = Add<KWQLSlider>("OutGainSlider", {74, 46, 202, 20});
    for (KWQLSlider* s : {InGainSlider, OutGainSlider}) {
        s->SetOrientation(soHorizontal);
        s->SetMax(1.0);
    }
    HarmonicsLabel = Add<QLabel>("HarmonicsLabel", {4, 74, 131, 13}, QStringLiteral("Harmonic weightings"));
    HarmonicsPanel = Add<QFrame>("HarmonicsPanel", {4, 90, 131, 131});
    MakeLoweredPanel(HarmonicsPanel, palette().color(QPalette::Window));
    HarmonicsPaintBox = Add<TPaintBox>("HarmonicsPaintBox", {2, 2, 127, 127}, QString(), HarmonicsPanel);
    // Mouse tracking delivers moves with no button held, so hovering can highlight the bar under
    // the cursor.
    HarmonicsPaintBox->setMouseTracking(true);
    FunctionLabel = Add<QLabel>("FunctionLabel", {145, 74, 131, 13}, QStringLiteral("Shaping function"));
    FunctionPanel = Add<QFrame>("FunctionPanel", {145, 90, 131, 131});
    MakeLoweredPanel(FunctionPanel, Qt::black);
    FunctionPaintBox = Add<TPaintBox>("FunctionPaintBox", {2, 2, 127, 127}, QString(), FunctionPanel);
    // Each mouse move restarts the timer, and it stops itself once the mode is 0: cursor outside
    // and no drag.
    EditModeTimer = new QTimer(this);
    EditModeTimer->setObjectName(QStringLiteral("EditModeTimer"));
    EditModeTimer->setInterval(50);

    // Bar geometry of the editor: 28 bars in 30 bar widths, the margin left and above.
    const int width = HarmonicsPaintBox->width();
    // With the 127-pixel box, barWidth is 4 and halfBar is 2. If WeightCount is 28, the margin is
    // (127 - 112) / 2 = 7 pixels.
    barWidth = width / 30;
    halfBar = barWidth / 2;
    margin = (width - PXShaper::WeightCount * barWidth) / 2;
    // bottom leaves one line of the box's font, plus 2 pixels, under the bars for the bar number.
    bottom = HarmonicsPaintBox->height() - HarmonicsPaintBox->fontMetrics().height() - 2;

    Bind(InGainSlider, "InputGain");
    Bind(OutGainSlider, "OutputGain");
    // Every weight property shares one notification, so a change to any of them runs one full
    // redraw.
    for (int k = 0; k < PXShaper::WeightCount; ++k)
        WatchProperty(("Weight_" + std::to_string(k)).c_str(), kWeightChanged);
    SetNotifyEvent(kWeightChanged, [this] { Redraw(); });

    HarmonicsPaintBox->OnMouseDown = [this](QMouseEvent* e) { HarmonicsPaintBoxMouseDown(e); };
    HarmonicsPaintBox->OnMouseMove = [this](QMouseEvent* e) { HarmonicsPaintBoxMouseMove(e); };
    HarmonicsPaintBox->OnMouseUp = [this](QMouseEvent* e) { HarmonicsPaintBoxMouseUp(e); };
    // Leaving the box moves the cursor to (-1, -1), outside it, and runs one timer step at once,
    // so the hover highlight clears without waiting for the timer.
    HarmonicsPaintBox->OnMouseLeave = [this] {
        cursor = {-1, -1};
        EditModeTimerTimer();
    };
    connect(EditModeTimer, &QTimer::timeout, this, [this] { EditModeTimerTimer(); });

    // The bitmaps are made after the boxes have their size; the draw routines fill them but never
    // resize them.
    HarmonicsPaintBox->MakeBitmap(palette().color(QPalette::Window));
    FunctionPaintBox->MakeBitmap(Qt::black);
    // One drawing up front shows the current weights before any notification arrives.
    Redraw();
}

// The modes are: 0 with no drag and the cursor outside; 1 plain (one bar); 2 Ctrl (odd bars); 3
// Shift (even bars); 4 Shift+Ctrl (every bar). The dragging flag keeps a drag's mode alive after
// the cursor leaves the box.
int TShaperForm::EditModeFor(Qt::KeyboardModifiers keys, bool dragging, bool inside)
{
    if (!dragging && !inside) return 0;
    const bool shift = keys & Qt::ShiftModifier;
    const bool ctrl = keys & Qt::ControlModifier;
    if (shift && ctrl) return 4;
    if (ctrl) return 2;
    if (shift) return 3;
    return 1;
}

void TShaperForm::HitTest(int x, int y, int mode, int& k, float& level) const
{
    // The bar index comes from x and is clamped. The odd-only mode 2 never goes below bar 1, and
    // the even-only mode 3 stops at WeightCount - 2.
    k = (x - margin) / barWidth;
    const int low = mode == 2 ? 1 : 0;
    const int high = mode == 3 ? PXShaper::WeightCount - 2 : PXShaper::WeightCount - 1;
    k = std::clamp(k, low, high);
    // The level is 0 at bottom and 1 at margin pixels from the top, clamped to 0..1. With bottom
    // 110 and margin 7, y = 58 gives 52 / 103 ≈ 0.505.
    level = std::clamp(static_cast<float>(bottom - y) / static_cast<float>(bottom - margin), 0.0f, 1.0f);
}

QPoint TShaperForm::BarPosition(int k, float level) const
{
    // This is the inverse of HitTest: x is the bar's centre and y the level's height. With
    // barWidth 4 and margin 7, bar 3 has x = 12 + 7 + 2 = 21.
    return {k * barWidth + margin + halfBar, static_cast<int>(bottom - (bottom - margin) * level)};
}

bool TShaperForm::CursorInside() const { return HarmonicsPaintBox->rect().contains(cursor); }

void TShaperForm::HarmonicsPaintBoxMouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    cursor = event->position().toPoint();
    // The mode is taken before dragging is set, so it comes from the press's own keys and
    // position. draggedBar then records where a drag starts.
    editMode = EditModeFor(event->modifiers(), dragging, CursorInside());
    dragging = true;
    float level = 0.0f;
    HitTest(cursor.x(), cursor.y(), editMode, draggedBar, level);
    EditStep(cursor.x(), cursor.y());
}

void TShaperForm::HarmonicsPaintBoxMouseMove(QMouseEvent* event)
{
    cursor = event->position().toPoint();
    editMode = EditModeFor(event->modifiers(), dragging, CursorInside());
    // Every move restarts the key-polling timer.
    EditModeTimer->start();
    // Without a drag, a move only redraws the editor's highlight; no weight changes.
    if (!dragging) {
        DrawEditor();
        HarmonicsPaintBox->update();
        return;
    }
    EditStep(cursor.x(), cursor.y());
}

void TShaperForm::HarmonicsPaintBoxMouseUp(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) dragging = false;
}

void TShaperForm::EditModeTimerTimer()
{
    // The keys may change without a mouse event.
    const int mode = EditModeFor(QGuiApplication::queryKeyboardModifiers(), dragging, CursorInside());
    // The editor is redrawn only when the mode actually changes, so idle polling costs nothing.
    if (mode != editMode) {
        editMode = mode;
        DrawEditor();
        HarmonicsPaintBox->update();
    }
    // Mode 0 stops the polling until the next mouse move restarts it.
    if (editMode == 0) EditModeTimer->stop();
}

void TShaperForm::EditStep(int x, int y)
{
    int k = 0;
    float level = 0.0f;
    HitTest(x, y, editMode, k, level);
    // d is the signed bar distance from the cursor's bar back to the previous bar.
    const int d = draggedBar - k;
    PXUnderGraphLock(&shaper, [&] {
        const auto weight = [&](int j) { return static_cast<float>(shaper.Weights[j].Get()); };
        const auto write = [&](int j, float value) {
            const double v = value;
            shaper.Weights[j].SetFromValue(&v);
        };
        // A line from the cursor's bar towards the dragged bar over every `stride`-th bar.
        const auto line = [&](int stride) {
            // In a line, levels ramp from the cursor's level toward draggedBar's weight and stop
            // one bar short of it. With draggedBar 2 at 0.2, cursor bar 6 at 0.6 and stride 1:
            // step is -0.1, and bars 6, 5, 4, 3 get 0.6, 0.5, 0.4, 0.3.
            if (d < -1) {
                const float step = (weight(draggedBar) - level) / static_cast<float>(k - draggedBar);
                for (int j = k; j > draggedBar; j -= stride, level += step) write(j, level);
            } else if (d <= 1) {
                // A distance of -1..1 writes only the cursor's bar.
                write(k, level);
            } else {
                const float step = (weight(draggedBar) - level) / static_cast<float>(d);
                for (int j = k; j < draggedBar; j += stride, level += step) write(j, level);
            }
            // The cursor's bar becomes the next segment's start, so successive moves join into one
            // line.
            draggedBar = k;
        };
        switch (editMode) {
        case 1:
            // Mode 1 always writes draggedBar, which is set once at the press. A plain drag
            // therefore keeps setting the pressed bar while the level follows the cursor.
            write(draggedBar, level);
            break;
        case 2:
            // Line modes act only when the cursor is on a bar of their parity. Otherwise
            // draggedBar stays where it was.
            if (k % 2 == 1) line(2);
            break;
        case 3:
            if (k % 2 == 0) line(2);
            break;
        case 4:
            line(1);
            break;
        default:
            break;
        }
    });
    ParameterEdited();
    Redraw();
}

void TShaperForm::Redraw()
{
    DrawEditor();
    DrawPlot();
    HarmonicsPaintBox->update();
    FunctionPaintBox->update();
}

void TShaperForm::DrawEditor()
{
    QImage& bitmap = HarmonicsPaintBox->bitmap;
    // Filling with the window colour first wipes the previous frame's highlight and bars.
    bitmap.fill(palette().color(QPalette::Window));
    QPainter p(&bitmap);
    p.setFont(HarmonicsPaintBox->font());
    const int right = margin + PXShaper::WeightCount * barWidth;
    const auto bar = [&](int k, float level, const QColor& colour, int width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPoint top = BarPosition(k, level);
        p.drawLine(top.x(), bottom, top.x(), top.y());
    };

    // Highlights: the bar under the cursor, or the bars a line drag writes.
    int k = draggedBar;
    // While dragging, the highlight is draggedBar; otherwise it is the bar HitTest finds under the
    // cursor for the current mode.
    float level = 0.0f;
    if (!dragging) HitTest(cursor.x(), cursor.y(), editMode, k, level);
    // Mode 1 shades one full-height column, light red for an odd bar and light blue for an even
    // one. Modes 2 to 4 shade every odd, every even or all columns.
    if (editMode == 1) bar(k, 1.0f, k % 2 == 1 ? LightRed : LightBlue, 2 * halfBar);
    for (int j = 0; j < PXShaper::WeightCount; ++j) {
        if (j % 2 == 0 && (editMode == 3 || editMode == 4)) bar(j, 1.0f, LightBlue, 2 * halfBar);
        if (j % 2 == 1 && (editMode == 2 || editMode == 4)) bar(j, 1.0f, LightRed, 2 * halfBar);
    }
    // The bar number appears only while dragging, or while the cursor is over the bar area between
    // row 1 and bottom.
    const bool overBars = cursor.y() >= 1 && cursor.y() <= bottom && cursor.x() >= margin && cursor.x() < right;
    if (editMode != 0 && (dragging || overBars)) {
        p.setPen(palette().color(QPalette::WindowText));
        const QString index = QString::number(k);
        // Shifting by half the text width centres the number under its bar.
        const int x = BarPosition(k, 0.0f).x() - p.fontMetrics().horizontalAdvance(index) / 2;
        p.drawText(x, bottom + 1 + p.fontMetrics().ascent(), index);
    }

    // The weights, blue on even and red on odd bars, and the baseline.
    const std::array<float, PXShaper::WeightCount> weights = shaper.WorkingWeights();
    // A bar whose top lands exactly on the baseline, such as a weight of 0, is not drawn, so it
    // leaves no stub.
    for (int j = 0; j < PXShaper::WeightCount; ++j)
        if (BarPosition(j, weights[j]).y() != bottom) bar(j, weights[j], j % 2 == 0 ? Qt::blue : Qt::red, halfBar);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.drawLine(margin, bottom, right - 1, bottom);
}

void TShaperForm::DrawPlot()
{
    QImage& bitmap = FunctionPaintBox->bitmap;
    const int w = bitmap.width();
    const int h = bitmap.height();
    const std::array<float, PXShaper::WeightCount> weights = shaper.WorkingWeights();
    std::array<float, 127> f{};
    float peak = 0.0f;
    for (int j = 0; j < 127; ++j) {
        // Samples 127 inputs across -1..1 in steps of 1/63: j = 0 gives -1, j = 63 gives 0 and j =
        // 126 gives 1.
        f[j] = PXShaper::ShapingFunction(weights, static_cast<float>(j - 63) / 63.0f);
        peak = std::max(peak, std::fabs(f[j]));
    }
    // Dividing by the peak of |f| puts the curve in -1..1, and the next line maps it to 0..1. An
    // all-zero curve keeps g = 1 and plots flat at 0.5.
    const float g = peak > 0.0f ? 1.0f / peak : 1.0f;
    for (float& v : f) v = (v * g + 1.0f) * 0.5f;

    bitmap.fill(Qt::black);
    QPainter p(&bitmap);
    p.setPen(QPen(Teal, 1, Qt::DotLine));
    p.drawLine(0, h / 2, w - 1, h / 2);
    p.drawLine(w / 2, 0, w / 2, h - 1);
    // Values 0..1 map to rows 4..h-4, leaving a 4-pixel border. With h = 127, 0.5 gives row 63.
    const auto at = [&](float value) { return static_cast<int>((h - 8) * value + 4); };
    QPolygon line;
    line << QPoint(0, at(f[0]));
    for (int x = 4; x <= w - 5; ++x) {
        // Each x from 4 to w-5 picks a sample by its share of w-8. With w = 127, x = 122 takes
        // f[125], and the end points at 0 and w add f[0] and f[126].
        const int j = static_cast<int>(static_cast<float>(x - 4) / static_cast<float>(w - 8) * 127.0f);
        line << QPoint(x, at(f[std::min(j, 126)]));
    }
    line << QPoint(w, at(f[126]));
    p.setPen(QPen(Teal, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
}
