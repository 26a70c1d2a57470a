// Pictures of the breakpoint editors for a person to look at (written to the build folder), with a
// few checks of what they must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <cfloat>

#include "EditorTestSupport.h"
#include "KWBreakpointEdit.h"
#include "KWRangeBreakpointEdit.h"

namespace {

QString RenderPath(const char* name)
{
    QDir().mkpath(TESSIVOX_RENDER_DIR);
    return QStringLiteral(TESSIVOX_RENDER_DIR "/") + name;
}

// A part of a picture four times enlarged, so that single pixels of the handles can be seen.
void SaveZoomed(const QImage& shot, const QRect& part, const char* name)
{
    ASSERT_TRUE(shot.copy(part).scaled(part.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(RenderPath(name)));
}

template <class Editor>
void SetUpEditor(Editor& editor, const char* caption, double low, double high)
{
    editor.resize(610, 99);
    editor.SetCaption(caption);
    editor.SetLimits(0, DBL_MAX, low, high);
    editor.SetWindow(0, 768, low, high);
}

TEST(EditorRenders, ValueEditorWithSeveralPointsAndAPulledOutOne)
{
    std::vector<PXDoubleBreakpoint> points{{0, 440}, {96, 880}, {192, 660}, {288, 660}, {480, 220}, {600, 500}};
    KWBreakpointEdit editor;
    editor.SetPoints(&points);
    SetUpEditor(editor, "TestGen_1.Frequency", 20, 1000);
    editor.show();
    editor.ShowPlayPosition(336);
    QImage shot = editor.viewport()->grab().toImage();
    ASSERT_TRUE(shot.save(RenderPath("breakpoint-edit.png")));
    SaveZoomed(shot, QRect(50, 0, 200, 99), "breakpoint-edit-zoomed.png");
    // The caption watermark lies in the upper left corner, lighter than the curve.
    const QColor caption = KWCaptionColour(editor.palette());
    bool captionSeen = false;
    for (int x = 5; x < 200 && !captionSeen; ++x)
        for (int y = 0; y < 30 && !captionSeen; ++y) captionSeen = shot.pixelColor(x, y) == caption;
    EXPECT_TRUE(captionSeen);

    int x, y;
    editor.PointToPixel(3, x, y);
    Press(editor.viewport(), {x, y});
    Drag(editor.viewport(), {x, -20});
    ASSERT_TRUE(editor.IsPulledOut());
    shot = editor.viewport()->grab().toImage();
    ASSERT_TRUE(shot.save(RenderPath("breakpoint-edit-pulled-out.png")));
    Release(editor.viewport(), {x, -20});
    EXPECT_EQ(points.size(), 5u);
}

TEST(EditorRenders, RangeEditorBandWithTwoColourCaption)
{
    std::vector<PXRangeBreakpoint> points{{0, 0.05f, 0.95f}, {120, 0.3f, 0.6f}, {300, 0.1f, 0.4f}, {480, 0.5f, 0.9f}};
    KWRangeBreakpointEdit editor;
    editor.SetPoints(&points);
    SetUpEditor(editor, "Flanger_1.Range", 0, 1);
    editor.show();
    editor.ShowPlayPosition(200);
    const QImage shot = editor.viewport()->grab().toImage();
    ASSERT_TRUE(shot.save(RenderPath("range-breakpoint-edit.png")));
    SaveZoomed(shot, QRect(60, 0, 200, 99), "range-breakpoint-edit-zoomed.png");
    // Behind the caption the band passes: its letters show in both colours.
    int outside = 0, inside = 0;
    for (int x = 5; x < 260; ++x)
        for (int y = 0; y < 30; ++y) {
            const QColor c = shot.pixelColor(x, y);
            outside += c == editor.GetCaptionColour();
            inside += c == editor.GetInsideCaptionColour();
        }
    EXPECT_GT(outside, 20);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(shot.pixelColor(150, 50), editor.GetBandColour());

    // The point at 300 ticks pulled out below by its lower handle: the band runs straight past it.
    int x, y;
    editor.PointToPixel(300, 0.1, x, y);
    Press(editor.viewport(), {x, y + 3});
    Drag(editor.viewport(), {x, 130});
    ASSERT_TRUE(editor.IsPulledOut());
    const QImage pulled = editor.viewport()->grab().toImage();
    ASSERT_TRUE(pulled.save(RenderPath("range-breakpoint-edit-pulled-out.png")));
    EXPECT_EQ(pulled.pixelColor(x, y - 2), editor.palette().color(QPalette::Base));  // the old low edge is gone
    Release(editor.viewport(), {x, 130});
    EXPECT_EQ(points.size(), 3u);
}

TEST(EditorRenders, BothEditorsStackedAsInThePane)
{
    QWidget pane;
    pane.resize(640, 212);
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(17, 0, 0, 0);
    layout->setSpacing(1);
    std::vector<PXDoubleBreakpoint> values{{0, 0.2}, {96, 0.8}, {192, 0.8}, {384, 0.1}, {700, 0.6}};
    std::vector<PXRangeBreakpoint> ranges{{0, 0.2f, 0.5f}, {200, 0.4f, 0.9f}, {500, 0.1f, 0.3f}};
    auto* value = new KWBreakpointEdit;
    auto* range = new KWRangeBreakpointEdit;
    value->SetPoints(&values);
    range->SetPoints(&ranges);
    layout->addWidget(value);
    layout->addWidget(range);
    pane.show();
    SetUpEditor(*value, "Phaser_1.Depth", 0, 1);
    SetUpEditor(*range, "RissetFilters_1.Range", 0, 1);
    value->ShowPlayPosition(250);
    range->ShowPlayPosition(250);
    ASSERT_TRUE(pane.grab().save(RenderPath("automation-editors.png")));
}

}  // namespace
