// The automation pane's preset and bool flag editors on a real X server, driven with real input: a
// preset flag dragged past another, a bool flag's check box clicked, a preset picked from the grid
// that pops up on a flag's number.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cfloat>
#include <functional>
#include <utility>
#include <vector>

#include "KWBoolBreakpointEdit.h"
#include "KWPresetBreakpointEdit.h"
#include "TPresetMenuForm.h"
#include "XTestInput.h"

namespace {

// 778 pixels wide with the window 0..768 ticks: column = 5 + time.
constexpr int kWidth = 778;
constexpr int kHeight = 50;
int Column(double t) { return 5 + static_cast<int>(t); }

void Pump(int ms = 40) { QTest::qWait(ms); }

// Steps run one after the other from a timer, so that they go on inside the event loop the preset
// grid runs while it is open. A WaitFor step holds the script until its condition holds, so that
// a step never looks before the X server's events have arrived, however busy the machine.
class Script {
public:
    void Add(std::function<void()> step)
    {
        steps.push_back([step = std::move(step)] {
            step();
            return true;
        });
    }
    void WaitFor(std::function<bool()> condition) { steps.push_back(std::move(condition)); }
    void Run()
    {
        timer.setInterval(80);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (next < steps.size() && steps[next]()) ++next;
            if (next >= steps.size()) timer.stop();
        });
        timer.start();
        EXPECT_TRUE(QTest::qWaitFor([this] { return next >= steps.size(); }, 20000));
        Pump(150);
    }

private:
    std::vector<std::function<bool()>> steps;  // each true once done
    size_t next = 0;
    QTimer timer;
};

class FlagEditorsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input.IsOpen()) << "no X display with the XTEST extension";
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        for (KWTimelinePanel* e : {static_cast<KWTimelinePanel*>(presets), static_cast<KWTimelinePanel*>(bools)}) {
            e->setFixedSize(kWidth, kHeight);
            layout->addWidget(e);
        }
        presets->SetCaption(QStringLiteral("TestGen_1.Preset"));
        bools->SetCaption(QStringLiteral("TestGen_1.Mute"));
        presets->SetPoints(&presetPoints);
        bools->SetPoints(&boolPoints);
        int* counter = &changes;
        const KWChangeCallback count{[](void* c) { ++*static_cast<int*>(c); }, counter};
        presets->OnEndChange = count;
        bools->OnEndChange = count;
        window.move(60, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (KWTimelinePanel* e : {static_cast<KWTimelinePanel*>(presets), static_cast<KWTimelinePanel*>(bools)})
            e->SetWindow(0.0, 768.0, 1, 20);
        Pump(100);
    }

    // The editors and what stands over them, as the X server shows them, for a person to look at.
    void Screenshot(const char* name)
    {
#ifdef TESSIVOX_RENDER_DIR
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        const QRect r = window.frameGeometry().adjusted(-10, -10, 10, 80);
        QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
            .save(QStringLiteral(TESSIVOX_RENDER_DIR "/") + name);
#else
        (void)name;
#endif
    }

    QPoint At(KWTimelinePanel* e, int x, int y) { return e->viewport()->mapToGlobal(QPoint(x, y)); }

    XTestInput input;
    QWidget window;
    KWPresetBreakpointEdit* presets = new KWPresetBreakpointEdit(&window);
    KWBoolBreakpointEdit* bools = new KWBoolBreakpointEdit(&window);
    std::vector<PXPresetTimepoint> presetPoints{{100.0, 1}, {200.0, 4}, {400.0, 9}};
    std::vector<PXBoolTimepoint> boolPoints{{0.0, false}, {150.0, true}, {300.0, false}};
    int changes = 0;
};

TEST_F(FlagEditorsX11, APresetFlagDraggedPastAnotherKeepsItsPreset)
{
    input.Press(At(presets, Column(100), 30));
    Pump();
    EXPECT_TRUE(presets->IsDragging());
    for (int t = 110; t <= 260; t += 30) {
        input.Move(At(presets, Column(t), 30));
        Pump(30);
    }
    input.Move(At(presets, Column(250), 28));
    Pump();
    EXPECT_EQ(presets->CurrentPointIndex(), 1) << "past the flag at 200";
    input.Release(At(presets, Column(250), 28));
    Pump();
    ASSERT_EQ(presetPoints.size(), 3u);
    EXPECT_EQ(presetPoints[0].time, 200.0);
    EXPECT_EQ(presetPoints[0].preset, 4);
    EXPECT_EQ(presetPoints[1].time, 250.0);
    EXPECT_EQ(presetPoints[1].preset, 1) << "the dragged flag keeps its preset";
    EXPECT_FALSE(presets->IsDragging());

    // Dragged above the editor and let go there, it is deleted.
    input.Press(At(presets, Column(400), 30));
    Pump();
    input.Move(At(presets, Column(400), 10));
    Pump();
    input.Move(At(presets, Column(400), -20));
    Pump();
    EXPECT_TRUE(presets->IsPulledOut());
    input.Release(At(presets, Column(400), -20));
    Pump();
    EXPECT_EQ(presetPoints.size(), 2u);
}

TEST_F(FlagEditorsX11, ABoolFlagsCheckBoxTogglesIt)
{
    const QPoint box = At(bools, Column(150) + 12, 22);
    input.Click(box);
    Pump(80);
    EXPECT_FALSE(boolPoints[1].value);
    EXPECT_EQ(changes, 1);
    input.Click(box);
    Pump(80);
    EXPECT_TRUE(boolPoints[1].value);

    // Pressed, moved off and released elsewhere: unchanged.
    input.Press(box);
    Pump();
    EXPECT_TRUE(bools->IsBoxPressed());
    input.Move(box + QPoint(60, 0));
    Pump();
    EXPECT_FALSE(bools->IsBoxPressed());
    input.Release(box + QPoint(60, 0));
    Pump();
    EXPECT_TRUE(boolPoints[1].value);
    EXPECT_EQ(changes, 2);

    // A click on the baseline after the on flag adds a switch off.
    input.Click(At(bools, Column(200), 37));
    Pump(80);
    ASSERT_EQ(boolPoints.size(), 4u);
    EXPECT_EQ(boolPoints[2].time, 200.0);
    EXPECT_FALSE(boolPoints[2].value);
}

TEST_F(FlagEditorsX11, APresetPickedFromTheGridGoesToThatFlag)
{
    TPresetMenuForm& grid = PresetMenuForm();
    const QPoint number = At(presets, Column(200) + 14, 22);
    bool open = false;
    QPoint shownAt;
    Script s;
    s.Add([&] { input.Move(number); });
    s.WaitFor([&] { return presets->IsBoxHighlighted(); });  // the number box is raised under the pointer
    s.Add([&] { input.Press(number); });
    s.Add([&] { input.Release(number); });
    s.WaitFor([&] { return grid.isVisible(); });
    s.Add([&] {
        open = grid.isVisible();
        shownAt = grid.pos();
        EXPECT_EQ(presets->GetMenuIndex(), 1);
        input.Move(grid.mapToGlobal(grid.CellRect(12).center()));
    });
    s.Add([&] { Screenshot("FlagEditorsWithPresetGrid.png"); });
    s.Add([&] { input.Click(grid.mapToGlobal(grid.CellRect(12).center())); });
    s.WaitFor([&] { return !grid.isVisible(); });
    s.Run();
    EXPECT_TRUE(open);
    EXPECT_EQ(shownAt, At(presets, Column(200) + 3, 29));
    EXPECT_FALSE(grid.isVisible());
    EXPECT_EQ(presetPoints[1].preset, 11);
    EXPECT_EQ(presetPoints[0].preset, 1);
    EXPECT_EQ(presetPoints[2].preset, 9);

    // A click outside the grid closes it without a choice.
    Script t;
    t.Add([&] { input.Click(number); });
    t.WaitFor([&] { return grid.isVisible(); });
    t.Add([&] { open = grid.isVisible(); });
    t.Add([&] { input.Click(At(bools, 600, 45)); });
    t.WaitFor([&] { return !grid.isVisible(); });
    t.Run();
    EXPECT_TRUE(open);
    EXPECT_FALSE(grid.isVisible());
    EXPECT_EQ(presetPoints[1].preset, 11);
    EXPECT_EQ(bools->GetPoints()->size(), 3u) << "the click that closed the grid went nowhere else";
}

}  // namespace
