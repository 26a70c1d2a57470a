// The pane's rows as the audio thread meets them: a TestGen frequency automated through a row and
// rendered offline follows the ramp and freezes when the row is muted; and an audio thread that
// processes blocks while this thread adds, drags, deletes and mutes points and rows (run under
// ThreadSanitizer too).
#include <QMouseEvent>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "AutomationTestSupport.h"
#include "DQDynSigContext.h"
#include "KWZoomingScrollBar.h"
#include "KWBoolBreakpointEdit.h"
#include "KWBreakpointCommon.h"
#include "KWBreakpointEdit.h"
#include "KWPresetBreakpointEdit.h"
#include "KWRangeBreakpointEdit.h"
#include "PXOfflineExport.h"
#include "PXTestSignalGenerator.h"
#include "SignalMeasures.h"
#include "TToolbarButton.h"

using namespace automationtest;

namespace {

constexpr int kFrequency = 1;  // TestGen's property indices
constexpr int kAmplitude = 0;
constexpr double kSamplesPerTick = 44100.0 / (120.0 / 60.0 * 24.0);  // 918.75 at 120 BPM

class AutomationPlayback : public PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        tone = Make("TestGen");
        PXContraption* out = Make("SoundOut");
        ASSERT_TRUE(tone && out);
        ASSERT_TRUE(doc->Connect(tone, 0, out, 0));
        gen = static_cast<PXTestSignalGenerator*>(tone->GetSignalProcessor());
        gen->Amplitude.Set(0.5);
        gen->Waveform.Set(1);
        gen->Frequency.Set(220.0);
        pane->HScrollBar->SetParams(0.0, 768.0, 0.0, 3072.0);
        pane->UpdateTimeWindows();
    }
    // `frames` more frames of the left output channel, as floats.
    std::vector<float> Render(uint32_t frames)
    {
        std::vector<int16_t> interleaved(2 * frames);
        RenderExportFrames(*doc, interleaved.data(), frames);
        std::vector<float> left(frames);
        for (uint32_t i = 0; i < frames; ++i) left[i] = interleaved[2 * i] / 32767.0f;
        return left;
    }
    static double FrequencyAround(const std::vector<float>& x, size_t centre, size_t half = 2205)
    {
        return Frequency(std::span<const float>(x).subspan(centre - half, 2 * half));
    }

    PXContraption* tone = nullptr;
    PXTestSignalGenerator* gen = nullptr;
};

TEST_F(AutomationPlayback, AFrequencyRampOverOneBarFollowsTheRowAndMutingFreezesIt)
{
    PXPropertyController* frequency = tone->GetControllerTable().Controller(kFrequency);
    pane->AddChannel(*frequency);
    ASSERT_EQ(pane->Rows().size(), 1u);
    auto& points = static_cast<PXDoublePropertyController*>(frequency)->points;
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value, 220.0);
    // The editor's own bracket: the row takes the graph lock and marks the document.
    auto* editor = static_cast<KWBreakpointEdit*>(pane->Rows()[0]->Editor());
    marks = 0;
    {
        KWChangeBracket change(editor->OnBeginChange, editor->OnEndChange);
        InsertPointSorted(points, PXDoubleBreakpoint{96.0, 880.0});
    }
    EXPECT_GT(marks.load(), 0);
    EXPECT_EQ(pane->LatestPointTime(), 96.0);

    doc->SetClockPosition(0.0);
    doc->StartClock();
    const uint32_t bar = 88320;  // 345 blocks: one bar (88200 frames) and a little
    const std::vector<float> ramp = Render(bar + 256 * 40);
    EXPECT_TRUE(AllFinite(ramp));
    struct Probe {
        double tick;
    } probes[] = {{12.0}, {24.0}, {48.0}, {72.0}, {90.0}};
    for (const Probe& p : probes) {
        const auto centre = static_cast<size_t>(p.tick * kSamplesPerTick);
        const double expected = 220.0 + 660.0 * p.tick / 96.0;
        EXPECT_NEAR(FrequencyAround(ramp, centre, 1024), expected, expected * 0.03) << "at tick " << p.tick;
    }
    EXPECT_NEAR(FrequencyAround(ramp, bar + 256 * 20), 880.0, 880.0 * 0.01) << "after the last point";

    // Again from the start: muted half-way, the frequency stays where it was.
    doc->SetClockPosition(0.0);
    gen->Frequency.Set(220.0);
    const std::vector<float> first = Render(256 * 172);  // to tick 47.9
    const double reached = gen->Frequency.Get();
    EXPECT_NEAR(reached, 220.0 + 660.0 * (256 * 171 / kSamplesPerTick) / 96.0, 1.0);
    PXAutomationChannelPanel* row = pane->Rows()[0];
    marks = 0;
    row->muteButton->Click();
    EXPECT_EQ(frequency->mode, 3);
    EXPECT_GT(marks.load(), 0);
    const std::vector<float> muted = Render(bar);
    EXPECT_EQ(gen->Frequency.Get(), reached);
    EXPECT_NEAR(FrequencyAround(muted, 20000), reached, reached * 0.01);
    EXPECT_NEAR(FrequencyAround(muted, 80000), reached, reached * 0.01);

    // Unmuted, it follows the points again: past the bar it plays 880.
    row->muteButton->Click();
    EXPECT_EQ(frequency->mode, 2);
    const std::vector<float> after = Render(256 * 40);
    EXPECT_NEAR(FrequencyAround(after, 5000), 880.0, 880.0 * 0.01);
    doc->StopClock();
}

TEST_F(AutomationPlayback, AnEmptiedChannelPlaysNothing)
{
    PXContraption* kinds = Make("Kinds");
    PXPropertyController* on = kinds->GetControllerTable().Controller(kOn);
    pane->AddChannel(*on);
    auto* flags = static_cast<KWBoolBreakpointEdit*>(pane->Rows()[0]->Editor());
    auto& points = static_cast<PXBoolPropertyController*>(on)->points;
    ASSERT_EQ(points.size(), 1u);
    {
        KWChangeBracket change(flags->OnBeginChange, flags->OnEndChange);
        RemovePointAt(points, 0);
    }
    doc->SetClockPosition(0.0);
    doc->StartClock();
    Render(256 * 4);
    EXPECT_TRUE(Kinds(kinds).on.Get()) << "the property keeps its value";
    doc->StopClock();
}

// An audio thread plays blocks under the graph lock while this thread edits; both for a few seconds.
TEST_F(AutomationPlayback, TheAudioThreadPlaysWhileRowsAndPointsChange)
{
    PXContraption* kinds = Make("Kinds");
    ASSERT_TRUE(kinds);
    PXPropertyControllerTable& toneTable = tone->GetControllerTable();
    PXPropertyControllerTable& kindsTable = kinds->GetControllerTable();
    // The controllers are made before the audio thread starts reading the tables.
    std::vector<PXPropertyController*> controllers{toneTable.Controller(kFrequency), toneTable.Controller(kAmplitude),
                                                   kindsTable.Controller(kOn), kindsTable.Controller(kLevel),
                                                   kindsTable.Controller(kBand), kindsTable.PresetController()};
    kinds->StorePreset(2);
    kinds->StorePreset(5);
    doc->SetClockPosition(0.0);
    doc->StartClock();

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    DQDynSigContext* context = doc->GetContext();
    std::thread audio([&] {
        while (!stop.load()) {
            {
                std::lock_guard guard(context->GetLock());
                doc->ProcessBlock();
                // Round and round the first bars, so that every point is met.
                if (doc->GetClockPosition() > 400.0) doc->SetClockPosition(0.0);
            }
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });

    const auto clickAt = [](QWidget* w, QPoint at) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    };
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    int edited = 0;  // rows that held points beyond time 0 after the edits of a round
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        ++rounds;
        for (PXPropertyController* c : controllers) pane->AddChannel(*c);
        QApplication::processEvents();
        for (PXAutomationChannelPanel* row : pane->Rows()) {
            QWidget* editor = row->Editor();
            QWidget* client = Client(editor);
            const int w = editor->width(), h = editor->height();
            // Add points on the curves and the baselines, drag them, pull one out.
            for (int k = 1; k <= 3; ++k) {
                const int x = 5 + (w - 10) * k / 8;
                if (auto* value = dynamic_cast<KWBreakpointEdit*>(editor)) {
                    int px = 0, py = 0;
                    value->PointToPixel(static_cast<int>(value->GetPoints()->size()) - 1, px, py);
                    QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, QPoint(x, py));
                    QTest::mouseMove(client, QPoint(x + 7, h / 3));
                    QTest::mouseMove(client, QPoint(x + 9, k == 2 ? -40 : h / 2));  // the second is pulled out
                    QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier, QPoint(x + 9, k == 2 ? -40 : h / 2));
                } else if (dynamic_cast<KWRangeBreakpointEdit*>(editor)) {
                    clickAt(client, QPoint(x, h / 2));
                } else {
                    // Preset and bool flags stand on the baseline at row 35.
                    QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, QPoint(x, 35));
                    QTest::mouseMove(client, QPoint(x + 30, 35));
                    QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier, QPoint(x + 30, 35));
                }
            }
            if (rounds % 2 == 0) row->muteButton->Click();
        }
        for (PXAutomationChannelPanel* row : pane->Rows())
            if (row->LastPointTime() > 0.0) ++edited;
        pane->SetPlayPosition(doc->GetClockPosition());
        QApplication::processEvents();
        // Rows go: one by one, a contraption's all at once, or every row.
        switch (rounds % 3) {
        case 0:
            for (PXPropertyController* c : controllers) pane->RemoveChannel(*c);
            break;
        case 1:
            pane->RemoveContraptionChannels(*kinds);
            for (PXPropertyController* c : controllers) pane->RemoveChannel(*c);
            break;
        default:
            pane->ClearChannels();
            for (PXPropertyController* c : controllers) pane->RemoveChannel(*c);
            break;
        }
    }
    stop.store(true);
    audio.join();
    doc->StopClock();
    EXPECT_GT(rounds, 3);
    EXPECT_GE(edited, rounds * 4) << "points were added in every row but the range row";
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(std::isfinite(gen->Frequency.Get()));
    for (PXPropertyController* c : controllers) EXPECT_EQ(c->mode, 0);
}

}  // namespace
