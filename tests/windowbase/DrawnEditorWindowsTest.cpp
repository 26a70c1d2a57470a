// The windows of the effects with drawn editors: the ZIrez path and trajectory, the Shaper's bars
// and plot, driven as a user drives them; pictures of the windows for a person to look at.
#include <QTest>

#include <cmath>

#include "WidgetEvents.h"
#include "KWTrigSplineEdit.h"
#include "PXSSpat.h"
#include "PXShaper.h"
#include "TPaintBox.h"
#include "TSSpatForm.h"
#include "TShaperForm.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// A press at `from`, moves to each of `to`, and a release at the last, all with `keys` held.
void Drag(QWidget* w, QPoint from, std::initializer_list<QPoint> to, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, keys);
    QPoint last = from;
    for (QPoint p : to) {
        SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, keys);
        last = p;
    }
    SendMouse(w, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton, keys);
}

using DrawnEditorWindowTest = WindowTest;

TEST_F(DrawnEditorWindowTest, ZIrezTrajectoryDragsMoveRotateAndScaleWithinTheirLimits)
{
    PXContraption* c = Make("ZIrez");
    auto& spat = *static_cast<PXSSpat*>(c->GetSignalProcessor());
    auto* f = Open<TSSpatForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->KWTrigSplineEdit1->GetCommaText(), QStringLiteral("0,0.5, -0.5,-0.2, 0.5,-0.2"));
    EXPECT_EQ(f->RateSlider->GetMin(), -3.0);
    EXPECT_EQ(f->ReverbSlider->GetMax(), 2.0);
    TPaintBox* box = f->PaintBox1;
    const int w = box->width();
    const int h = box->height();
    Render(f, "zirez-window.png");

    // Move: right by a quarter of the box is half a unit; far beyond the edge stops at 1.
    marks = 0;
    Drag(box, {w / 2, h / 2}, {{w / 2 + w / 4, h / 2}});
    EXPECT_NEAR(spat.PathOriginX.Get(), 0.5, 0.02);
    EXPECT_EQ(spat.PathOriginY.Get(), 0.0);
    EXPECT_GT(marks, 0) << "a drag is a user edit";
    Drag(box, {w / 2, h / 2}, {{w / 2 + 4 * w, h / 2 - 4 * h}});
    EXPECT_EQ(spat.PathOriginX.Get(), 1.0);
    EXPECT_EQ(spat.PathOriginY.Get(), 1.0);
    Drag(box, {w / 2, h / 2}, {{w / 2 - 8 * w, h / 2 + 8 * h}});
    EXPECT_EQ(spat.PathOriginX.Get(), -1.0);
    EXPECT_EQ(spat.PathOriginY.Get(), -1.0);

    // Scale (Shift): up by the box's height adds 2, limited to 5, and down to 0.1.
    Drag(box, {w / 2, h / 2}, {{w / 2, h / 2 - h / 4}}, Qt::ShiftModifier);
    EXPECT_NEAR(spat.PathScale.Get(), 1.5, 0.02);
    Drag(box, {w / 2, h}, {{w / 2, 0}, {w / 2, -h}, {w / 2, -2 * h}}, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(static_cast<float>(spat.PathScale.Get()), 5.0f);
    Drag(box, {w / 2, 0}, {{w / 2, 4 * h}, {w / 2, 8 * h}}, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(static_cast<float>(spat.PathScale.Get()), 0.1f);

    // Rotate (Ctrl): stays within one turn either way.
    for (int i = 0; i < 6; ++i) Drag(box, {w / 2, h}, {{w / 2, 0}}, Qt::ControlModifier);
    EXPECT_LT(std::fabs(spat.PathRotation.Get()), 6.2831852);
    EXPECT_GT(std::fabs(spat.PathRotation.Get()), 0.1);

    // The drawing follows the processor's placement, and the picture shows the teal curve.
    Drag(box, {w / 2, h / 2}, {{w / 2 + 8 * w, h / 2 + 8 * h}});
    Drag(box, {w / 2, h / 2}, {{w / 2 - w / 2, h / 2 - h / 2}});
    Drag(box, {w / 2, h}, {{w / 2, h / 2 - h / 4}}, Qt::ShiftModifier);
    Render(f, "zirez-window-placed.png");
    int teal = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (box->bitmap.pixel(x, y) == QColor(0, 128, 128)) ++teal;
    EXPECT_GT(teal, 100);
}

TEST_F(DrawnEditorWindowTest, ZIrezSplineEditsReachThePathAndADocumentReachesTheEditor)
{
    PXContraption* c = Make("ZIrez");
    auto& spat = *static_cast<PXSSpat*>(c->GetSignalProcessor());
    auto* f = Open<TSSpatForm>(c);
    ASSERT_NE(f, nullptr);
    KWTrigSplineEdit* edit = f->KWTrigSplineEdit1;
    // Drag the first control point a little to the right.
    const QPoint first = edit->Mapping().ToPixel(edit->Points()[0]);
    marks = 0;
    Drag(edit, first, {first + QPoint(10, 0), first + QPoint(20, 0)});
    const QString text = edit->GetCommaText();
    EXPECT_NE(text, QStringLiteral("0,0.5, -0.5,-0.2, 0.5,-0.2"));
    EXPECT_EQ(QString::fromUtf8(spat.PathSegments.Get()), text);
    EXPECT_GT(marks, 0);
    EXPECT_EQ(f->DrawingPath().GetPointCount(), 3u);

    // A path written elsewhere (a preset, a document) is shown after the refresh.
    const char* square = "0.5,0.5, -0.5,0.5, -0.5,-0.5, 0.5,-0.5";
    spat.PathSegments.SetFromValue(&square);
    f->UpdateControls();
    EXPECT_EQ(edit->SegmentCount(), 4);
    EXPECT_EQ(f->DrawingPath().GetPointCount(), 4u);
    Render(f, "zirez-window-square.png");
}

TEST_F(DrawnEditorWindowTest, ShaperBarsInEveryEditMode)
{
    PXContraption* c = Make("Shaper");
    auto& shaper = *static_cast<PXShaper*>(c->GetSignalProcessor());
    auto* f = Open<TShaperForm>(c);
    ASSERT_NE(f, nullptr);
    TPaintBox* box = f->HarmonicsPaintBox;
    EXPECT_EQ(f->BarWidth(), 4);
    EXPECT_EQ(f->Margin(), 7);
    const auto weight = [&](int k) { return shaper.Weights[k].Get(); };
    const auto at = [&](int k, double level) { return f->BarPosition(k, static_cast<float>(level)); };
    Render(f, "shaper-window.png");

    // Mode 1: the bar pressed first follows the cursor's height, wherever the cursor goes.
    marks = 0;
    Drag(box, at(3, 0.5), {at(5, 0.75)});
    EXPECT_NEAR(weight(3), 0.75, 0.02);
    EXPECT_EQ(weight(5), 0.0);
    EXPECT_GT(marks, 0);

    // Mode 2 (Ctrl): only odd bars; a press on an even bar changes nothing.
    const double before = weight(4);
    Drag(box, at(4, 0.9), {}, Qt::ControlModifier);
    EXPECT_EQ(weight(4), before);
    // A drag from bar 9 (at 0.2) to bar 19 (at 0.8) writes the odd bars from 19 back towards 9.
    Drag(box, at(9, 0.2), {at(19, 0.8)}, Qt::ControlModifier);
    EXPECT_NEAR(weight(19), 0.8, 0.02);
    EXPECT_LT(weight(17), weight(19));
    EXPECT_GT(weight(11), weight(9));
    EXPECT_EQ(weight(18), 0.0) << "even bars untouched";
    // The line stops half way: the per-index step moves by two bars.
    EXPECT_NEAR(weight(11), 0.8 + 4 * (0.2 - 0.8) / 10, 0.03);

    // Mode 3 (Shift): only even bars; an odd bar changes nothing.
    Drag(box, at(13, 0.9), {}, Qt::ShiftModifier);
    EXPECT_NEAR(weight(13), 0.8 + 3 * (0.2 - 0.8) / 10, 0.03);
    Drag(box, at(20, 0.6), {at(26, 0.3)}, Qt::ShiftModifier);
    EXPECT_NEAR(weight(20), 0.6, 0.02);
    EXPECT_NEAR(weight(26), 0.3, 0.02);
    EXPECT_GT(weight(24), 0.0);
    EXPECT_EQ(weight(25), 0.0);

    // Mode 4 (Shift and Ctrl): every bar.
    Drag(box, at(0, 0.1), {at(6, 0.9)}, Qt::ShiftModifier | Qt::ControlModifier);
    for (int k = 1; k <= 6; ++k) EXPECT_GT(weight(k), 0.1) << k;

    // The plot follows the weights, and the processor rebuilds from them.
    SendMouse(box, QEvent::MouseMove, at(10, 0.5), Qt::NoButton, Qt::NoButton);
    Render(f, "shaper-window-edited.png");
    int teal = 0;
    const QImage& plot = f->FunctionPaintBox->bitmap;
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x)
            if (plot.pixel(x, y) == QColor(0, 128, 128)) ++teal;
    EXPECT_GT(teal, 150);
}

}  // namespace
}  // namespace windowtest
