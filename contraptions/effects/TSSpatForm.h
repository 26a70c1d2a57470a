#pragma once

#include "DQTrigSplinePath.h"
#include "TContraptionForm.h"

class KWQLSlider;
class KWTrigSplineEdit;
class PXSSpat;
class QFrame;
class QLabel;
class QMouseEvent;
class TPaintBox;

// The "ZIrez" window: the path's control points in a spline editor, the placed trajectory (drag to
// move it, Ctrl-drag to rotate, Shift-drag to scale), and the travel and listening sliders.
class TSSpatForm : public TContraptionForm {
    Q_OBJECT

public:
    enum DragMode { dmNone, dmMove, dmRotate, dmScale };

    explicit TSSpatForm(PXContraption* contraption);

    // The path, origin, rotation and scale from the processor's properties.
    void UpdateControls() override;
    // The trajectory picture from the drawing path.
    void DrawTrajectory();
    // The pixel of a point of the drawing path in a box of `width` x `height`.
    static QPointF TrajectoryPixel(float x, float y, int width, int height);

    const DQTrigSplinePath& DrawingPath() const { return drawingPath; }
    DragMode GetDragMode() const { return dragMode; }

    QLabel* PathLabel;
    QFrame* PathPanel;
    KWTrigSplineEdit* KWTrigSplineEdit1;
    QLabel* TrajectoryLabel;
    QFrame* TrajectoryPanel;
    TPaintBox* PaintBox1;
    QLabel* RateLabel;
    KWQLSlider* RateSlider;
    QLabel* ScaleLabel;
    KWQLSlider* ScaleSlider;
    QLabel* DopplerLabel;
    KWQLSlider* DopplerSlider;
    QLabel* AmpLabel;
    KWQLSlider* AmpSlider;
    QLabel* SeparationLabel;
    KWQLSlider* SeparationSlider;
    QLabel* ReverbLabel;
    KWQLSlider* ReverbSlider;

private:
    float OriginX() const;
    float OriginY() const;
    double Rotation() const;
    double PathScale() const;
    void KWTrigSplineEdit1Change();
    void PaintBox1MouseDown(QMouseEvent* event);
    void PaintBox1MouseMove(QMouseEvent* event);
    void PaintBox1MouseUp(QMouseEvent* event);

    PXSSpat& spat;
    DQTrigSplinePath drawingPath{2048};
    int lastX = 0;
    int lastY = 0;
    DragMode dragMode = dmNone;
};
