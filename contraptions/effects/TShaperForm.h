#pragma once

#include <QPoint>

#include "TContraptionForm.h"

class KWQLSlider;
class PXShaper;
class QFrame;
class QLabel;
class QMouseEvent;
class QTimer;
class TPaintBox;

// The "Shaper" window: the input and output gains, the 28 weights as bars (drag one bar; Ctrl
// drags a line over the odd bars, Shift over the even bars, both over all bars) and a plot of the
// shaping function they make.
class TShaperForm : public TContraptionForm {
    Q_OBJECT

public:
    static constexpr int kWeightChanged = 1;

    explicit TShaperForm(PXContraption* contraption);

    // 0 outside the editor while not dragging; else 1 plain, 2 Ctrl, 3 Shift, 4 both.
    static int EditModeFor(Qt::KeyboardModifiers keys, bool dragging, bool inside);
    // The bar and the level (0..1) at editor pixel (x, y) in `mode`.
    void HitTest(int x, int y, int mode, int& k, float& level) const;
    // The top of bar k drawn at `level`.
    QPoint BarPosition(int k, float level) const;

    void DrawEditor();
    void DrawPlot();

    int EditMode() const { return editMode; }
    int BarWidth() const { return barWidth; }
    int Margin() const { return margin; }
    int Bottom() const { return bottom; }

    QLabel* InGainLabel;
    KWQLSlider* InGainSlider;
    QLabel* OutGainLabel;
    KWQLSlider* OutGainSlider;
    QLabel* HarmonicsLabel;
    QFrame* HarmonicsPanel;
    TPaintBox* HarmonicsPaintBox;
    QLabel* FunctionLabel;
    QFrame* FunctionPanel;
    TPaintBox* FunctionPaintBox;
    QTimer* EditModeTimer;

private:
    void HarmonicsPaintBoxMouseDown(QMouseEvent* event);
    void HarmonicsPaintBoxMouseMove(QMouseEvent* event);
    void HarmonicsPaintBoxMouseUp(QMouseEvent* event);
    void EditModeTimerTimer();
    void EditStep(int x, int y);
    void Redraw();
    bool CursorInside() const;

    PXShaper& shaper;
    bool dragging = false;
    int editMode = 0;
    int draggedBar = 0;
    int barWidth;
    int halfBar;
    int margin;
    int bottom;
    QPoint cursor{-1, -1};  // last position over the editor, (-1, -1) after it left
};
