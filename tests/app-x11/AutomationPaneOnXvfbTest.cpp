// The automation pane in the real main window, driven with real pointer events on an X server:
// resizing and reordering rows by their header strips, dragging on the ruler to locate the song
// (scrolling the timeline at its end), and the mute toggle. After each the controllers hold what
// the pane shows and the document was marked modified.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <vector>

#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWNullAudio.h"
#include "KWZoomingScrollBar.h"
#include "PXAutoCreatedForms.h"
#include "PXAutomationChannelPanel.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXHostServices.h"
#include "PXMainWindowHost.h"
#include "PXPatcherSync.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "Registry.h"
#include "TAutomationForm.h"
#include "TMainForm.h"
#include "TToolbarButton.h"
#include "MainWindowOnXvfbSupport.h"
#include "XTestInput.h"

namespace {

class AutomationPaneOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.IsOpen()) << "no X display";
        ShowFreshMainWindow(PXRegisterContraptionTypes, 680);
        if (HasFatalFailure()) return;
        form = MainForm;
        form->SetAutomationPaneHeight(330);
        QTest::qWait(200);
        doc = PXDocument::Instance();
        pane = AutomationForm;
        ASSERT_NE(pane, nullptr);
        // Every mark of the document as modified is counted.
        PXHost::SetDocumentModifiedHandler([this] {
            marks.fetch_add(1);
            doc->SetModified();
        });
        tone = doc->NewContraption("TestGen", nullptr);
        form->Patcher().Rebuild();
        const DQPropertyTable* table = tone->GetSignalProcessor()->GetPropertyTable();
        amplitude = tone->GetControllerTable().Controller(table->IndexOf("Amplitude"));
        frequency = tone->GetControllerTable().Controller(table->IndexOf("Frequency"));
        preset = tone->GetControllerTable().PresetController();
        for (PXPropertyController* c : {amplitude, frequency, preset}) form->WindowHost().AddAutomationChannel(*c);
        ASSERT_EQ(pane->Rows().size(), 3u);
        pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
        pane->UpdateTimeWindows();
        QTest::qWait(100);
    }
    void TearDown() override
    {
        PXHost::SetDocumentModifiedHandler([] {
            if (PXDocument* d = PXDocument::Instance()) d->SetModified();
        });
        CloseMainWindowWithoutSaving();
    }

    // A point of the scroll box's client (the rows' coordinates) on the screen.
    QPoint InRows(QPoint at) const { return pane->CurvesContents->mapToGlobal(at); }
    QPoint OnRuler(QPoint at) const { return pane->TimeRulerPaintBox->mapToGlobal(at); }
    void Drag(QPoint from, QPoint to, int holdAtEnd = 0)
    {
        x.Move(from);
        QTest::qWait(80);
        x.Press(from);
        QTest::qWait(60);
        for (int i = 1; i <= 8; ++i) {
            x.Move(from + (to - from) * i / 8);
            QTest::qWait(30);
        }
        QTest::qWait(holdAtEnd);
        x.Release(to);
        QTest::qWait(150);
    }
    std::vector<PXPropertyController*> RowControllers() const
    {
        std::vector<PXPropertyController*> all;
        for (PXAutomationChannelPanel* row : pane->Rows()) all.push_back(row->GetController());
        return all;
    }
    void Screenshot(const char* name) { SaveScreenOver(*form, name); }

    XTestInput x;
    TMainForm* form = nullptr;
    PXDocument* doc = nullptr;
    TAutomationForm* pane = nullptr;
    PXContraption* tone = nullptr;
    PXPropertyController *amplitude = nullptr, *frequency = nullptr, *preset = nullptr;
    std::atomic<int> marks{0};
};

TEST_F(AutomationPaneOnXvfb, ResizeAndReorderRowsByTheirHeaders)
{
    // Rows: Amplitude 0..100, Frequency 100..200, Preset 200..250.
    Screenshot("automation-before-resize");
    // The split cursor over a value row's border in the header strip.
    x.Move(InRows({8, 99}));
    QTest::qWait(150);
    EXPECT_TRUE(pane->BorderHover());
    x.Move(InRows({8, 60}));
    QTest::qWait(150);
    EXPECT_FALSE(pane->BorderHover());

    marks = 0;
    Drag(InRows({8, 99}), InRows({8, 137}));
    EXPECT_EQ(pane->Rows()[0]->height(), 140);
    EXPECT_EQ(amplitude->rowHeight, 140);
    EXPECT_EQ(pane->Rows()[1]->y(), 140);
    EXPECT_EQ(pane->Rows()[2]->y(), 240);
    EXPECT_EQ(pane->BottomBevel->y(), 290);
    EXPECT_GT(marks.load(), 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(pane->DragMode(), 0);

    // The preset row moves to the top by its header.
    marks = 0;
    Drag(InRows({8, 265}), InRows({8, 30}));
    EXPECT_EQ(RowControllers(), (std::vector<PXPropertyController*>{preset, amplitude, frequency}));
    EXPECT_EQ(preset->rowIndex, 0);
    EXPECT_EQ(amplitude->rowIndex, 1);
    EXPECT_EQ(frequency->rowIndex, 2);
    EXPECT_EQ(pane->Rows()[0]->y(), 0);
    EXPECT_EQ(pane->Rows()[1]->y(), 50);
    EXPECT_EQ(pane->Rows()[2]->y(), 190);
    EXPECT_GT(marks.load(), 0);
    Screenshot("automation-after-reorder");
}

TEST_F(AutomationPaneOnXvfb, DraggingOnTheRulerLocatesTheSongAndScrollsAtTheEnd)
{
    const int W = pane->TimeRulerPaintBox->width(), H = pane->TimeRulerPaintBox->height();
    const int u = W - 10;
    Drag(OnRuler({5 + u / 4, H - 3}), OnRuler({5 + u / 2, H - 3}));
    const double expected = static_cast<double>(u / 2) / u * 768.0;
    EXPECT_NEAR(doc->GetClockPosition(), expected, 768.0 / u);
    EXPECT_EQ(pane->PlayPosition(), doc->GetClockPosition());
    EXPECT_EQ(pane->DragMode(), 0);
    const long long beats = static_cast<long long>(doc->GetClockPosition() / 24.0);
    EXPECT_EQ(form->TimecodePanel->text(), QString("%1 \u00B7 %2").arg(beats / 4 + 1).arg(beats % 4 + 1));

    // Held at the right end, the timeline scrolls and the song position follows the pointer.
    Drag(OnRuler({5 + u / 2, H - 3}), OnRuler({W - 6, H - 3}), 600);
    EXPECT_GT(pane->HScrollBar->GetPosition(), 0.0);
    EXPECT_GT(doc->GetClockPosition(), 768.0 * 0.98);
    EXPECT_NEAR(doc->GetClockPosition(),
                pane->HScrollBar->GetPosition() + static_cast<double>(W - 11) / u * pane->HScrollBar->GetVisibleRange(),
                1e-6);
    EXPECT_FALSE(pane->AutoScrollTimer->isActive());
    Screenshot("automation-after-ruler-drag");
}

TEST_F(AutomationPaneOnXvfb, TheMuteToggle)
{
    PXAutomationChannelPanel* row = pane->Rows()[1];
    ASSERT_EQ(row->GetController(), frequency);
    const QPoint button = row->muteButton->mapToGlobal(row->muteButton->rect().center());
    marks = 0;
    x.Click(button);
    QTest::qWait(150);
    EXPECT_TRUE(row->muteButton->Down());
    EXPECT_EQ(frequency->mode, 3);
    EXPECT_GT(marks.load(), 0);
    EXPECT_TRUE(doc->IsModified());
    marks = 0;
    // Not so soon that the two clicks make a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    x.Click(button);
    QTest::qWait(150);
    EXPECT_FALSE(row->muteButton->Down());
    EXPECT_EQ(frequency->mode, 2);
    EXPECT_GT(marks.load(), 0);
}

}  // namespace

namespace {

TEST_F(AutomationPaneOnXvfb, APointDraggedToTheEndScrollsTheTimelineUnderIt)
{
    PXAutomationChannelPanel* row = pane->Rows()[0];
    ASSERT_EQ(row->GetController(), amplitude);
    auto& points = static_cast<PXDoublePropertyController*>(amplitude)->points;
    ASSERT_EQ(points.size(), 1u);
    QWidget* client = static_cast<QAbstractScrollArea*>(row->Editor())->viewport();
    const int W = client->width(), y = client->height() - 5 - 1;  // value 0 lies on the bottom margin
    marks = 0;
    // A press on the line after the last point adds a point there and drags it to the right end,
    // where it stays while the timeline scrolls.
    const QPoint from = client->mapToGlobal(QPoint(W / 2, y));
    const QPoint to = client->mapToGlobal(QPoint(W - 7, y - 30));
    x.Move(from);
    QTest::qWait(80);
    x.Press(from);
    QTest::qWait(80);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_TRUE(pane->TimeCursorShown());
    for (int i = 1; i <= 8; ++i) {
        x.Move(from + (to - from) * i / 8);
        QTest::qWait(30);
    }
    QTest::qWait(700);
    EXPECT_GT(pane->HScrollBar->GetPosition(), 0.0) << "the timeline scrolled";
    x.Release(to);
    QTest::qWait(150);
    EXPECT_FALSE(pane->TimeCursorShown());
    EXPECT_FALSE(pane->AutoScrollTimer->isActive());
    ASSERT_EQ(points.size(), 2u);
    // The point followed the pointer into the later stretch of the timeline.
    EXPECT_GT(points[1].time, 768.0);
    EXPECT_GE(points[1].time, pane->HScrollBar->GetPosition());
    EXPECT_GT(points[1].value, 0.0);
    EXPECT_EQ(pane->LatestPointTime(), points[1].time);
    EXPECT_EQ(pane->HScrollBar->GetMax(), std::max(3072.0, points[1].time + 768.0));
    EXPECT_GT(marks.load(), 0);
    Screenshot("automation-after-point-drag");
}

}  // namespace
