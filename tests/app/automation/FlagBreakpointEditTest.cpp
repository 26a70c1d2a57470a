// The preset and bool flag editors driven with mouse events offscreen: adding, dragging, pulling
// out, the check box, the preset grid, the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "../../components/WidgetEvents.h"
#include "../../runtime/model/ContraptionTestSupport.h"
#include "KWBoolBreakpointEdit.h"
#include "KWPresetBreakpointEdit.h"
#include "PXPropertyControllerTable.h"
#include "TPresetMenuForm.h"

#ifdef TESSIVOX_RENDER_DIR
#include <QDir>
#endif

namespace {

using Presets = std::vector<PXPresetTimepoint>;
using Bools = std::vector<PXBoolTimepoint>;
// The flags as (time, value) pairs, which compare and print.
using PresetFlags = std::vector<std::pair<double, int32_t>>;
using BoolFlags = std::vector<std::pair<double, bool>>;
PresetFlags Flags(const Presets& v)
{
    PresetFlags f;
    for (const PXPresetTimepoint& p : v) f.emplace_back(p.time, p.preset);
    return f;
}
BoolFlags Flags(const Bools& v)
{
    BoolFlags f;
    for (const PXBoolTimepoint& p : v) f.emplace_back(p.time, p.value);
    return f;
}

// 778 pixels wide with the window 0..768: column = 5 + time, time = column - 5.
constexpr int kWidth = 778;
constexpr int kHeight = 60;
constexpr int kBaselineY = 37;  // on the baseline, below every flag's pole
constexpr int kPoleY = 30;      // on a flag's pole
int Column(double t) { return 5 + static_cast<int>(t); }

void Render(QWidget* w, const char* name)
{
#ifdef TESSIVOX_RENDER_DIR
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    const QImage image = w->grab().toImage();
    const QString path = QStringLiteral(TESSIVOX_RENDER_DIR "/") + name;
    image.save(path + QStringLiteral(".png"));
    // The left part four times as large, pixel for pixel, to look at the flags' edges.
    const QImage left = image.copy(0, 0, std::min(image.width(), 400), image.height());
    left.scaled(left.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path + QStringLiteral("-x4.png"));
#else
    (void)w;
    (void)name;
#endif
}

// The change callbacks, checking that the vector changes only between a begin and its end.
template <class Point>
struct ChangeLog {
    const std::vector<Point>* points = nullptr;
    std::vector<Point> settled;  // the vector as the last end (or the start) left it
    int begins = 0, ends = 0;
    bool open = false, faults = false;

    void Watch(const std::vector<Point>* p)
    {
        points = p;
        settled = p ? *p : std::vector<Point>();
    }
    static void Begin(void* context)
    {
        auto* log = static_cast<ChangeLog*>(context);
        if (log->open || (log->points && Flags(*log->points) != Flags(log->settled))) log->faults = true;
        log->open = true;
        ++log->begins;
    }
    static void End(void* context)
    {
        auto* log = static_cast<ChangeLog*>(context);
        if (!log->open) log->faults = true;
        log->open = false;
        ++log->ends;
        if (log->points) log->settled = *log->points;
    }
    // No change outside a bracket, and every bracket closed.
    bool Clean() const { return !faults && !open && begins == ends && (!points || Flags(*points) == Flags(settled)); }
};

template <class Editor, class Point>
class FlagEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<Editor>();
        editor->resize(kWidth, kHeight);
        editor->SetCaption(QStringLiteral("TestGen_1.Preset"));
        editor->SetLimits(0.0, DBL_MAX, 1, 20);
        editor->SetWindow(0.0, 768.0, 1, 20);
        editor->OnBeginChange = {&ChangeLog<Point>::Begin, &log};
        editor->OnEndChange = {&ChangeLog<Point>::End, &log};
        editor->OnBeginHandleMove = [this](QObject* sender) { Event(sender, "begin"); };
        editor->OnHandleMove = [this](QObject* sender) { Event(sender, "move"); };
        editor->OnEndHandleMove = [this](QObject* sender) { Event(sender, "end"); };
        Use({});
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    void TearDown() override { EXPECT_TRUE(log.Clean()) << "a change of the points outside OnBeginChange/OnEndChange"; }

    void Use(const std::vector<Point>& p)
    {
        points = p;
        editor->SetPoints(&points);
        log.Watch(&points);
        editor->SetWindow(0.0, 768.0, 1, 20);
    }
    void Event(QObject* sender, const char* name)
    {
        EXPECT_EQ(sender, editor.get());
        events.push_back(name);
        indices.push_back(editor->CurrentPointIndex());
    }

    QWidget* View() { return editor->viewport(); }
    void Press(QPoint at) { SendMouse(View(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Move(QPoint at) { DragMove(View(), at); }
    void Release(QPoint at) { SendMouse(View(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void Click(QPoint at)
    {
        Press(at);
        Release(at);
    }
    void Drag(QPoint from, std::initializer_list<QPoint> through)
    {
        Press(from);
        QPoint last = from;
        for (QPoint p : through) Move(last = p);
        Release(last);
    }
    QImage Picture() { return editor->viewport()->grab().toImage(); }

    std::unique_ptr<Editor> editor;
    std::vector<Point> points;
    ChangeLog<Point> log;
    std::vector<std::string> events;
    std::vector<int> indices;  // CurrentPointIndex at each event
};

using PresetEditTest = FlagEditTest<KWPresetBreakpointEdit, PXPresetTimepoint>;
using BoolEditTest = FlagEditTest<KWBoolBreakpointEdit, PXBoolTimepoint>;

// ---- Adding flags ----

TEST_F(BoolEditTest, ClicksOnAnEmptyBaselineSwitchOnThenOff)
{
    Click({Column(100), kBaselineY});
    EXPECT_EQ(Flags(points), (BoolFlags{{100.0, true}}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"})) << "the new flag is grabbed, then let go";
    EXPECT_EQ(indices, (std::vector<int>{0, 0}));
    EXPECT_EQ(editor->CurrentPointIndex(), -1);
    Click({Column(300), kBaselineY});
    EXPECT_EQ(Flags(points), (BoolFlags{{100.0, true}, {300.0, false}}));
    Click({Column(200), kBaselineY});
    EXPECT_EQ(Flags(points), (BoolFlags{{100.0, true}, {200.0, false}, {300.0, false}})) << "inside the on stretch: off";
    EXPECT_EQ(log.begins, 3);
}

TEST_F(PresetEditTest, AClickOnAnEmptyBaselineAddsPresetOne)
{
    Click({Column(50), kBaselineY});
    EXPECT_EQ(Flags(points), (PresetFlags{{50.0, 0}}));
    // Off the baseline (above it, left of column 6, below it) nothing is added.
    for (QPoint p : {QPoint(Column(200), 31), QPoint(5, kBaselineY), QPoint(Column(200), 39)}) Click(p);
    EXPECT_EQ(points.size(), 1u);
}

TEST_F(PresetEditTest, ANewFlagShowsThePresetInForceAtItsTime)
{
    struct Case {
        double time;
        int32_t preset;
    } cases[] = {
        {20, 2},   // before the first flag: the first flag's preset
        {150, 2},  // between flags: the earlier one's
        {250, 5},
        {400, 9},  // after the last
        {200, 5},  // exactly at an inner flag's time: that flag's, which plays from there on
        {100, 2},  // exactly at the first flag's time
    };
    for (const Case& c : cases) {
        Use({{100.0, 2}, {200.0, 5}, {300.0, 9}});
        Click({Column(c.time), kBaselineY});
        ASSERT_EQ(points.size(), 4u) << c.time;
        // The new flag goes after every flag of its time.
        const auto added = std::find_if(points.rbegin(), points.rend(), [&](const PXPresetTimepoint& p) { return p.time == c.time; });
        ASSERT_NE(added, points.rend());
        EXPECT_EQ(added->preset, c.preset) << c.time;
    }
}

// A flag added on the baseline, also exactly at another flag's time, leaves what the preset controller
// plays as it was: it shows the preset already in force. (Before the first flag it takes the first
// flag's preset, which then plays from the new flag's time.)
class PresetPlaybackTest : public ContraptionTest {};

TEST_F(PresetPlaybackTest, AnAddedFlagChangesNothingThatPlays)
{
    PXContraption& tone = *Make("TestGen");
    for (int slot = 0; slot < 20; ++slot) tone.StorePreset(slot);
    PXPresetPropertyController* pc = tone.GetControllerTable().PresetController();
    pc->mode = 2;
    KWPresetBreakpointEdit editor;
    editor.resize(kWidth, kHeight);
    editor.SetWindow(0.0, 768.0, 1, 20);
    editor.SetPoints(&pc->points);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // The preset current after the clock ran from 0 to t.
    const auto played = [&] {
        std::vector<int> current;
        for (double t : {50.0, 100.0, 120.0, 200.0, 220.0, 400.0}) {
            tone.GetControllerTable().UpdateAll(0.0, 2);
            tone.RecallPreset(19);
            tone.GetControllerTable().UpdateAll(t, 2);
            current.push_back(tone.GetCurrentPreset());
        }
        return current;
    };
    for (double at : {100.0, 150.0, 200.0, 250.0, 10.0}) {
        pc->points = {{100.0, 3}, {200.0, 7}};
        const std::vector<int> before = played();
        const QPoint p(Column(at), kBaselineY);
        SendMouse(editor.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        SendMouse(editor.viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(pc->points.size(), 3u) << at;
        if (at < 100.0)
            EXPECT_EQ(pc->points.front().preset, 3);
        else
            EXPECT_EQ(played(), before) << "flag added at " << at;
    }
}

TEST_F(BoolEditTest, ANewFlagSwitchesWhatPlaysFromItsTimeOn)
{
    struct Case {
        double time;
        bool value;
    } cases[] = {{50, false}, {96, true}, {120, true}, {192, false}, {300, false}};
    for (const Case& c : cases) {
        Use({{0.0, true}, {96.0, false}, {192.0, true}});
        const bool before = BoolValueAt(points, c.time + 0.5);
        Click({Column(c.time), kBaselineY});
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(BoolValueAt(points, c.time + 0.5), !before) << "the click switches what plays at " << c.time;
        EXPECT_EQ(BoolValueInForceAt(points, c.time), c.value) << c.time;
    }
}

// ---- Dragging ----

TEST_F(PresetEditTest, ADraggedFlagPassesAnotherAndKeepsItsPreset)
{
    Use({{100.0, 2}, {200.0, 5}, {300.0, 9}});
    Drag({Column(100), kPoleY}, {{Column(180), kPoleY}, {Column(250), kPoleY}, {Column(350), kPoleY}});
    EXPECT_EQ(Flags(points), (PresetFlags{{200.0, 5}, {300.0, 9}, {350.0, 2}}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "move", "move", "move", "end"}));
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 1, 2, 2})) << "the current index follows the flag";
    // And back, past both, to the far left: it stops at time 0.0.
    Drag({Column(350), kPoleY}, {{Column(150), kPoleY}, {-40, kPoleY}});
    EXPECT_EQ(Flags(points), (PresetFlags{{0.0, 2}, {200.0, 5}, {300.0, 9}}));
}

TEST_F(BoolEditTest, ADraggedFlagPassesAnotherAndKeepsItsValue)
{
    Use({{0.0, true}, {100.0, false}, {200.0, true}});
    Drag({Column(100), kPoleY}, {{Column(260), 20}});
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, true}, {200.0, true}, {260.0, false}}));
    // Onto another flag's time: equal times never swap.
    Drag({Column(260), kPoleY}, {{Column(200), kPoleY}});
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, true}, {200.0, true}, {200.0, false}}));
    // Left of time 0 it stops at 0.0, after the flag already there.
    Drag({Column(200), 20}, {{-100, 20}});
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, true}, {0.0, false}, {200.0, true}}));
}

TEST_F(PresetEditTest, TheFirstFlagIsPulledOutAndDeletedLikeAnyOther)
{
    Use({{0.0, 4}, {200.0, 6}});
    Drag({Column(0), kPoleY}, {{Column(0), -1}});
    EXPECT_EQ(Flags(points), (PresetFlags{{200.0, 6}}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"})) << "leaving ends the move; the release deletes";
    // Out and back in again: kept, with a new begin.
    events.clear();
    Drag({Column(200), kPoleY}, {{Column(210), kHeight + 1}, {Column(220), kPoleY}});
    EXPECT_EQ(Flags(points), (PresetFlags{{220.0, 6}}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    // The last flag goes too: the channel is empty, and its baseline takes a new flag.
    Drag({Column(220), kPoleY}, {{Column(220), -30}});
    EXPECT_TRUE(points.empty());
    Click({Column(10), kBaselineY});
    EXPECT_EQ(Flags(points), (PresetFlags{{10.0, 0}}));
}

TEST_F(BoolEditTest, APulledOutFlagLeavesThePictureAndItsNeighboursJoinUp)
{
    Use({{0.0, true}, {100.0, false}, {200.0, true}});
    const QColor on = KWLightenedColour(editor->palette().color(QPalette::Mid));
    const QColor base = editor->palette().color(QPalette::Base);
    EXPECT_EQ(Picture().pixel(Column(150), KWBoolBreakpointEdit::BarRow), base) << "off after the second flag";
    Press({Column(100), kPoleY});
    Move({Column(100), -5});
    EXPECT_TRUE(editor->IsPulledOut());
    QTest::qWait(1);
    EXPECT_EQ(Picture().pixel(Column(150), KWBoolBreakpointEdit::BarRow), on) << "the first flag's bar runs on";
    Release({Column(100), -5});
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, true}, {200.0, true}}));
}

// The release of a press lost to another window: the next press ends it without deleting anything.
TEST_F(PresetEditTest, APressWhoseReleaseNeverCameEndsWithoutADeletion)
{
    Use({{100.0, 2}});
    Press({Column(100), kPoleY});
    Move({Column(100), -5});
    EXPECT_TRUE(editor->IsPulledOut());
    Press({Column(300), kBaselineY});
    Release({Column(300), kBaselineY});
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 2}, {300.0, 2}}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    // A move without the button held ends a press too: the flag does not follow the pointer.
    events.clear();
    Press({Column(300), kPoleY});
    SendMouse(View(), QEvent::MouseMove, QPoint(Column(400), kPoleY), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(editor->CurrentPointIndex(), -1);
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 2}, {300.0, 2}}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
}

// A handler may close the row that owns the editor: the editor's own handling stops there.
TEST_F(PresetEditTest, AHandlerThatClosesTheEditorEndsTheDrag)
{
    Use({{100.0, 2}, {200.0, 5}});
    const QPointer<QWidget> view = View();
    editor->OnHandleMove = [this](QObject*) { editor.reset(); };
    SendMouse(view, QEvent::MouseButtonPress, QPoint(Column(100), kPoleY), Qt::LeftButton, Qt::LeftButton);
    DragMove(view, QPoint(Column(250), kPoleY));
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(Flags(points), (PresetFlags{{200.0, 5}, {250.0, 2}}));
}

TEST_F(BoolEditTest, AHandlerThatClosesTheEditorEndsTheRelease)
{
    Use({{100.0, true}});
    const QPointer<QWidget> view = View();
    editor->OnEndHandleMove = [this](QObject*) { editor.reset(); };
    SendMouse(view, QEvent::MouseButtonPress, QPoint(Column(100), kPoleY), Qt::LeftButton, Qt::LeftButton);
    DragMove(view, QPoint(Column(120), kPoleY));
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(Column(120), kPoleY), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(Flags(points), (BoolFlags{{120.0, true}}));
}

// ---- The check box ----

TEST_F(BoolEditTest, ACheckBoxTogglesOnlyWhenReleasedOnIt)
{
    Use({{0.0, false}, {100.0, true}});
    const QPoint box(Column(100) + 12, 22);
    const QImage before = Picture();
    Press(box);
    EXPECT_TRUE(editor->IsBoxPressed());
    Move(box + QPoint(40, 0));
    EXPECT_FALSE(editor->IsBoxPressed()) << "off the box it is drawn unpushed";
    Move(box);
    EXPECT_TRUE(editor->IsBoxPressed());
    Move(box + QPoint(0, 30));
    Release(box + QPoint(0, 30));
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, false}, {100.0, true}}));
    EXPECT_EQ(log.begins, 0);
    EXPECT_TRUE(events.empty()) << "a check box press is no handle move";
    QTest::qWait(1);
    EXPECT_EQ(Picture(), before) << "drawn unpushed again";

    Click(box);
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, false}, {100.0, false}}));
    EXPECT_EQ(log.begins, 1);
    QTest::qWait(1);
    EXPECT_EQ(Picture().pixel(kWidth - 20, KWBoolBreakpointEdit::BarRow), editor->palette().color(QPalette::Base))
        << "the bar to the right edge went with the value";
    Click({Column(0) + 12, 22});
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, true}, {100.0, false}}));
    // The second click of a double click toggles it again.
    SendMouse(View(), QEvent::MouseButtonDblClick, box, Qt::LeftButton, Qt::LeftButton);
    Release(box);
    EXPECT_EQ(Flags(points), (BoolFlags{{0.0, true}, {100.0, true}}));
}

// ---- The preset grid ----

class PresetGridTest : public PresetEditTest {
protected:
    // Presses flag `index`'s number box; `whileOpen` runs while the grid is open.
    void PressNumberBox(int index, std::function<void(TPresetMenuForm&)> whileOpen)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            TPresetMenuForm& grid = PresetMenuForm();
            ran = true;
            EXPECT_TRUE(grid.isVisible());
            whileOpen(grid);
        });
        const int x = Column(points[static_cast<size_t>(index)].time);
        const QPointer<QWidget> view = View();
        SendMouse(view, QEvent::MouseButtonPress, QPoint(x + 14, 22), Qt::LeftButton, Qt::LeftButton);
        if (view) SendMouse(view, QEvent::MouseButtonRelease, QPoint(x + 14, 22), Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(PresetMenuForm().isVisible());
    }
};

TEST_F(PresetGridTest, APickedSlotChangesOnlyThatFlagAndSurvivesARepaint)
{
    Use({{100.0, 0}, {300.0, 4}});
    PressNumberBox(0, [&](TPresetMenuForm& grid) {
        EXPECT_EQ(editor->GetMenuIndex(), 0) << "the box is drawn pressed while the grid is open";
        EXPECT_EQ(grid.pos(), View()->mapToGlobal(QPoint(Column(100) + 3, 29)));
        EXPECT_TRUE(grid.readOnly);
        for (int s = 1; s <= 20; ++s) EXPECT_TRUE(grid.stored[static_cast<size_t>(s)]) << s;
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(7).center());
    });
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 6}, {300.0, 4}}));
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(editor->GetMenuIndex(), -1);
    EXPECT_TRUE(events.empty()) << "the number box does not grab the flag";

    // A repaint shows the new number: the picture equals that of an editor made with it.
    View()->repaint();
    KWPresetBreakpointEdit fresh;
    fresh.resize(kWidth, kHeight);
    fresh.SetCaption(editor->GetCaption());
    fresh.SetWindow(0.0, 768.0, 1, 20);
    Presets same = points;
    fresh.SetPoints(&same);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_EQ(Picture(), fresh.viewport()->grab().toImage());
}

TEST_F(PresetGridTest, ClosingTheGridWithoutARecallLeavesTheFlag)
{
    Use({{100.0, 3}});
    PressNumberBox(0, [](TPresetMenuForm& grid) { QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(-20, -20)); });
    PressNumberBox(0, [](TPresetMenuForm& grid) { QTest::keyClick(&grid, Qt::Key_Escape); });
    PressNumberBox(0, [](TPresetMenuForm& grid) { QTest::mouseClick(&grid, Qt::RightButton, {}, grid.CellRect(2).center()); grid.hide(); });
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 3}}));
    EXPECT_EQ(log.begins, 0);
    EXPECT_FALSE(PresetMenuForm().PopupMenu->isVisible()) << "read-only: no context menu";
}

TEST_F(PresetGridTest, TheFlagIsCheckedAgainAfterTheGridReturns)
{
    // The channel emptied while the grid was open: the pick goes nowhere.
    Use({{100.0, 3}});
    PressNumberBox(0, [&](TPresetMenuForm& grid) {
        points.clear();
        log.settled.clear();
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(5).center());
    });
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(log.begins, 0);

    // The editor given other points meanwhile: nothing is written to either vector.
    Use({{100.0, 3}});
    Presets other{{100.0, 8}};
    PressNumberBox(0, [&](TPresetMenuForm& grid) {
        editor->SetPoints(&other);
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(5).center());
    });
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 3}}));
    EXPECT_EQ(Flags(other), (PresetFlags{{100.0, 8}}));
    editor->SetPoints(&points);

    // The editor deleted while the grid was open (its row went): nothing touches it afterwards.
    QPointer<KWPresetBreakpointEdit> watch(editor.get());
    PressNumberBox(0, [&](TPresetMenuForm& grid) {
        editor.reset();
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(5).center());
    });
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 3}}));
}

TEST_F(PresetGridTest, OfTwoFlagsAtOneTimeTheVisibleLaterOneIsHit)
{
    Use({{100.0, 1}, {100.0, 4}});
    int kind = 0;
    EXPECT_EQ(editor->HandleAt(Column(100) + 14, 22, kind), 1);
    EXPECT_EQ(kind, KWPresetBreakpointEdit::hkBox);
    PressNumberBox(1, [](TPresetMenuForm& grid) { QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(10).center()); });
    EXPECT_EQ(Flags(points), (PresetFlags{{100.0, 1}, {100.0, 9}})) << "the flag that plays from 100 on";
}

TEST_F(PresetEditTest, TheNumberBoxIsRaisedUnderThePointerAndPutBackWhenItLeaves)
{
    Use({{100.0, 3}});
    const QImage plain = Picture();
    SendMouse(View(), QEvent::MouseMove, QPoint(Column(100) + 14, 22), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(editor->IsBoxHighlighted());
    EXPECT_EQ(editor->GetHoverIndex(), 0);
    QTest::qWait(1);
    EXPECT_NE(Picture(), plain);
    SendMouse(View(), QEvent::MouseMove, QPoint(Column(100), 20), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(editor->IsBoxHighlighted()) << "on the pole the box is plain";
    SendMouse(View(), QEvent::MouseMove, QPoint(Column(100) + 14, 22), Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(View(), &leave);
    EXPECT_FALSE(editor->IsBoxHighlighted());
    QTest::qWait(1);
    EXPECT_EQ(Picture(), plain);
}

// ---- Sizes and numbers that must not break it ----

TEST_F(BoolEditTest, TinyEditorsTakeNoMouseInput)
{
    for (QSize size : {QSize(10, kHeight), QSize(kWidth, 10), QSize(3, 3)}) {
        editor->resize(size);
        QTest::qWait(1);
        Click({6, 5});
        Click({8, 8});
        EXPECT_TRUE(points.empty()) << size.width() << "x" << size.height();
        (void)Picture();
    }
}

TEST_F(PresetEditTest, NoFlagTimeIsEverInfiniteOrNegative)
{
    // A window as long as the double range, then one longer than it: the far right columns map beyond
    // the largest double and the far left ones below 0.
    editor->SetWindow(0.0, DBL_MAX, 1, 20);
    Click({kWidth - 2, kBaselineY});
    editor->SetWindow(-DBL_MAX, DBL_MAX, 1, 20);
    Click({6, kBaselineY});
    ASSERT_EQ(Flags(points).size(), 2u);
    EXPECT_EQ(points.front().time, 0.0);
    Drag({kWidth / 2, kPoleY}, {{kWidth - 1, kPoleY}});
    EXPECT_EQ(points.back().time, DBL_MAX);
    Drag({kWidth - 1 - 5, kPoleY}, {{3, kPoleY}});
    for (const PXPresetTimepoint& p : points) {
        EXPECT_TRUE(std::isfinite(p.time)) << p.time;
        EXPECT_GE(p.time, 0.0);
    }
}

TEST_F(PresetEditTest, FarOffFlagsAreDrawnAtTheClipColumn)
{
    Use({{0.0, 1}, {1e12, 2}});
    int x, y;
    editor->PointToPixel(1, x, y);
    EXPECT_EQ(x, KWPresetBreakpointEdit::ClipColumn);
    EXPECT_EQ(y, KWPresetBreakpointEdit::BaselineRow);
    editor->SetWindow(1e12, 1e12 + 768, 1, 20);
    editor->PointToPixel(0, x, y);
    EXPECT_EQ(x, -KWPresetBreakpointEdit::ClipColumn);

    // Preset indices a broken document may hold are drawn as they are, without overflow.
    Use({{10.0, 2147483647}, {100.0, -2147483647 - 1}});
    EXPECT_FALSE(Picture().isNull());
}

// ---- Pictures ----

TEST_F(PresetEditTest, RenderSeveralFlags)
{
    editor->SetCaption(QStringLiteral("TestGen_1.Preset"));
    Use({{0.0, 0}, {96.0, 4}, {192.0, 11}, {288.0, 19}, {300.0, 2}, {480.0, 7}});
    SendMouse(View(), QEvent::MouseMove, QPoint(Column(192) + 14, 22), Qt::NoButton, Qt::NoButton);
    editor->ShowPlayPosition(400.0);
    QTest::qWait(1);
    Render(editor.get(), "PresetBreakpointEdit");
    const QImage image = Picture();
    // The baseline from time 0 to the right edge, the flags' faces.
    EXPECT_EQ(image.pixel(Column(600), KWPresetBreakpointEdit::BaselineRow), editor->palette().color(QPalette::Text));
    EXPECT_EQ(image.pixel(Column(96) + 20, 26), editor->palette().color(QPalette::Button));
    EXPECT_EQ(image.pixel(Column(600), 20), editor->palette().color(QPalette::Base));
}

TEST_F(BoolEditTest, RenderSeveralFlagsWithTheirOnBars)
{
    editor->SetCaption(QStringLiteral("TestGen_1.Mute"));
    Use({{48.0, true}, {144.0, false}, {240.0, true}, {264.0, false}, {400.0, true}});
    Press({Column(240) + 12, 22});  // a pushed check box
    Render(editor.get(), "BoolBreakpointEdit");
    Release({Column(240) + 12, 60});
    const QImage image = Picture();
    const QColor on = KWLightenedColour(editor->palette().color(QPalette::Mid));
    const QColor base = editor->palette().color(QPalette::Base);
    const int row = KWBoolBreakpointEdit::BarRow;
    EXPECT_EQ(image.pixel(Column(20), row), on) << "before the first flag its value plays";
    EXPECT_EQ(image.pixel(Column(120), row), on);
    EXPECT_EQ(image.pixel(Column(200), row), base);
    EXPECT_EQ(image.pixel(Column(300), row), base);
    EXPECT_EQ(image.pixel(kWidth - 1, row), on);
}

// Colours come from the palette: on a dark one the flags, numbers and bars still stand out.
TEST_F(BoolEditTest, RenderOnADarkPalette)
{
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Text, QColor(0xd0, 0xd0, 0xd0));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5a));
    dark.setColor(QPalette::Mid, QColor(0x4a, 0x4a, 0x4a));
    dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    editor->setPalette(dark);
    editor->SetCaption(QStringLiteral("TestGen_1.Mute"));
    Use({{48.0, true}, {144.0, false}, {240.0, true}, {300.0, false}});
    Render(editor.get(), "BoolBreakpointEdit-dark");
    const QImage image = Picture();
    EXPECT_EQ(image.pixel(Column(100), KWBoolBreakpointEdit::BarRow), KWLightenedColour(dark.color(QPalette::Mid)));
    EXPECT_EQ(image.pixel(Column(600), 20), dark.color(QPalette::Base));

    KWPresetBreakpointEdit presets;
    presets.resize(kWidth, kHeight);
    presets.setPalette(dark);
    presets.SetCaption(QStringLiteral("TestGen_1.Preset"));
    presets.SetWindow(0.0, 768.0, 1, 20);
    Presets flags{{0.0, 0}, {96.0, 4}, {192.0, 11}};
    presets.SetPoints(&flags);
    presets.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&presets));
    Render(&presets, "PresetBreakpointEdit-dark");
}

}  // namespace
