// Renders the patcher, spline editor and zooming scroll bar in a few states to PNG files under
// renders/ in the working directory (the test's build folder under CTest) and checks pixels the
// drawing rules fix.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "KWPatcherPanel.h"
#include "KWTrigSplineEdit.h"
#include "KWZoomingScrollBar.h"

namespace {

QImage Render(QWidget& w, const char* name)
{
    QDir().mkpath(QStringLiteral("renders"));
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(QStringLiteral("renders/%1.png").arg(QLatin1String(name)));
    return image;
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

TEST(CanvasRenders, PatcherNodesSelectionAndConnections)
{
    KWPatcherPanel panel;
    panel.SetBorderStyle(KWScrollingCanvas::bsSingle);
    panel.resize(320, 200);
    panel.show();
    panel.activateWindow();
    QApplication::processEvents();
    KWPatcherNode* a = panel.AddNode(20, 20, "TestGen_1", 0, 2, nullptr);
    KWPatcherNode* b = panel.AddNode(150, 120, "SoundOut", 3, 0, nullptr);
    panel.AddConnection(a, 1, b, 2);
    panel.SelectNode(a);
    panel.setFocus();
    QApplication::processEvents();
    const QPalette& pal = panel.palette();
    const int frame = panel.frameWidth();

    const QImage focused = Render(panel, "patcher-focused");
    const QPoint inA(a->Bounds().right - 3 + frame, a->Bounds().bottom - 7 + frame);
    const QPoint inB(b->Bounds().right - 3 + frame, b->Bounds().bottom - 7 + frame);
    EXPECT_EQ(At(focused, inA.x(), inA.y()), pal.color(QPalette::Highlight).rgb());
    EXPECT_EQ(At(focused, inB.x(), inB.y()), pal.color(QPalette::Button).rgb());
    // The box's outer frame: button face on the left, the dark shadow on the right.
    const int midA = (a->Bounds().top + a->Bounds().bottom) / 2 + frame;
    EXPECT_EQ(At(focused, a->Bounds().left + frame, midA), pal.color(QPalette::Button).rgb());
    EXPECT_EQ(At(focused, a->Bounds().right - 1 + frame, midA), pal.color(QPalette::Shadow).rgb());
    // The connection leaves outlet 1 and reaches inlet 2.
    const QPoint start = a->OutletPoint(1) + QPoint(frame, frame), end = b->InletPoint(2) + QPoint(frame, frame);
    EXPECT_EQ(At(focused, start.x(), start.y()), pal.color(QPalette::Text).rgb());
    EXPECT_EQ(At(focused, end.x(), end.y()), pal.color(QPalette::Text).rgb());
    EXPECT_EQ(At(focused, 300 + frame, 10 + frame), pal.color(QPalette::Base).rgb());

    // Without the focus the selected node looks unselected.
    panel.clearFocus();
    QApplication::processEvents();
    const QImage unfocused = Render(panel, "patcher-unfocused");
    EXPECT_EQ(At(unfocused, inA.x(), inA.y()), pal.color(QPalette::Button).rgb());

    // A highlighted inlet is a dark socket.
    QTest::mouseMove(panel.viewport(), QPoint(b->GetLeft() + 52, b->GetTop() + 2));
    ASSERT_EQ(panel.HighlightedInlet(), 2);
    const QImage hover = Render(panel, "patcher-hover-inlet");
    EXPECT_EQ(At(hover, b->GetLeft() + 50 + frame, b->GetTop() + 3 + frame), pal.color(QPalette::Shadow).rgb());
}

TEST(CanvasRenders, SplineEditorCurveAndMarkers)
{
    KWTrigSplineEdit edit;
    edit.resize(151, 151);
    edit.show();
    const QImage image = Render(edit, "spline-default");
    ASSERT_EQ(image.size(), QSize(151, 151));
    EXPECT_EQ(At(image, 0, 0), qRgb(0, 128, 128));   // the teal frame
    EXPECT_EQ(At(image, 10, 10), QColor(Qt::black).rgb());
    EXPECT_EQ(At(image, 75, 75), QColor(Qt::blue).rgb());    // the centre cross
    EXPECT_EQ(At(image, 79, 75), QColor(Qt::blue).rgb());
    // The start point (0, 0.5) at (75, 38) is filled red; the others are lime outlines.
    EXPECT_EQ(At(image, 75, 38), QColor(Qt::red).rgb());
    EXPECT_EQ(At(image, 36, 87), qRgb(0, 255, 0));
    EXPECT_EQ(At(image, 38, 89), QColor(Qt::black).rgb()) << "markers are hollow";

    edit.SetCommaText("0,0.9, -0.9,0, 0,-0.9, 0.9,0");
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::ShiftModifier, edit.Mapping().ToPixel({0.9f, 0.0f}));
    const QImage diamond = Render(edit, "spline-four-points");
    EXPECT_EQ(At(diamond, 141, 75), QColor(Qt::red).rgb());
    EXPECT_EQ(At(diamond, 73, 8), qRgb(0, 255, 0));
}

TEST(CanvasRenders, ZoomingScrollBarStates)
{
    KWZoomingScrollBar bar;
    bar.resize(240, 13);
    bar.show();
    bar.SetParams(250, 500, 0, 1000);
    const QPalette& pal = bar.palette();
    ASSERT_NE(pal.color(QPalette::Midlight).rgb(), pal.color(QPalette::Button).rgb());

    const QImage image = Render(bar, "zoombar-default");
    ASSERT_EQ(image.size(), QSize(240, 13));
    const KWZoomThumb t = bar.Thumb();
    const KWZoomLayout& l = bar.Layout();
    EXPECT_EQ(At(image, t.start - 1, 6), pal.color(QPalette::Midlight).rgb());  // the track
    EXPECT_EQ(At(image, t.start, 6), pal.color(QPalette::Button).rgb());        // the thumb's raised edge
    EXPECT_EQ(At(image, t.end - 1, 6), pal.color(QPalette::Shadow).rgb());
    EXPECT_EQ(At(image, t.end, 6), pal.color(QPalette::Midlight).rgb());
    EXPECT_EQ(At(image, t.leftHandleEnd, 6), pal.color(QPalette::Light).rgb());  // the body section's edge
    EXPECT_EQ(At(image, l.zoomOutStart + 1, 1), pal.color(QPalette::Light).rgb());

    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(l.spacerStart + 2, 6));
    const QImage spacer = Render(bar, "zoombar-spacer-pressed");
    EXPECT_EQ(At(spacer, l.spacerStart, 6), pal.color(QPalette::Dark).rgb());  // sunken
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(l.spacerStart + 2, 6));

    bar.SetParams(0, 2000, 0, 1000);  // nothing to show: the whole track is bare
    const QImage empty = Render(bar, "zoombar-empty");
    for (int x = l.trackStart; x < l.trackEnd; x += 7) EXPECT_EQ(At(empty, x, 6), pal.color(QPalette::Midlight).rgb()) << x;
}

}  // namespace
