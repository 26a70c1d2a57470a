// The main window's meters, clock, load display, toolbar orientation, level-meter dialog and the
// settings dialog's engine restart, on the program's forms with the engine on the null devices.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cerrno>

#include "KWCaptionFit.h"
#include "KWMeter.h"
#include "KWMidiInput.h"
#include "KWMillisecondClock.h"
#include "KWNullAudio.h"
#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "PXMeterAndClockDisplay.h"
#include "PXMidiControlServer.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "PXTestSignalGenerator.h"
#include "SoundfilePaths.h"
#include "TConfigLevelMetersForm.h"
#include "TDock.h"
#include "TSettingsForm.h"
#include "TStatusBar.h"
#include "TTestGenForm.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"
#include "WaveStreamTestSupport.h"

namespace {

// Red pixels in a picture of `w` (the load text after an overload).
int RedPixels(QWidget* w)
{
    const QImage image = w->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    return red;
}

// A picture of `w` in the build folder, enlarged `scale` times pixel for pixel (small controls).
void SaveRender(QWidget* w, const char* name, int scale = 1)
{
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    QImage image = w->grab().toImage();
    if (scale > 1) image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image.save(QString(TESSIVOX_RENDER_DIR) + "/" + name + ".png");
}

int LitSegments(const std::array<KWMeter*, 8>& meters)
{
    int lit = 0;
    for (KWMeter* m : meters) lit += m->LitCount(0) + m->LitCount(1);
    return lit;
}

class Meters : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        KWNullAudio::ResetHooks();
        KWMidiTestInput::Enable(true);
    }
    void TearDown() override
    {
        // The system clock plays out whatever a test left running.
        KWNullAudio::UseManualClock(false);
        MainWindowTest::TearDown();
        KWNullAudio::ResetHooks();
        KWMidiTestInput::Enable(false);
    }
    // The null devices play only when the test moves the audio clock (WaveStreamTestSupport.h).
    static void UseManualClock() { KWNullAudio::UseManualClock(true); }
    // The window's timers stopped: their handlers run only when the test calls them.
    void StopTimers()
    {
        form->MeterAndClockUpdate->stop();
        form->CPULoadUpdate->stop();
    }
    // The example patch (TestGen into SoundOut) with SoundOut on the null output device.
    void StartWithExample()
    {
        StartShown({TESSIVOX_EXAMPLE_DOCUMENT});
        RealTimeEngine->InDevice.fill(0);
        RealTimeEngine->OutDevice.fill(0);
        RealTimeEngine->OutDevice[0] = static_cast<int>(RealTimeEngine->WaveStream.GetOutputDeviceNames().size()) - 1;
    }
};

TEST(MeterTexts, TimecodeAndLoadTexts)
{
    EXPECT_EQ(PXMeterAndClockDisplay::TimecodeText(0), "1 \u00B7 1");
    EXPECT_EQ(PXMeterAndClockDisplay::TimecodeText(95), "1 \u00B7 4");
    EXPECT_EQ(PXMeterAndClockDisplay::TimecodeText(96), "2 \u00B7 1");
    EXPECT_EQ(PXMeterAndClockDisplay::TimecodeText(96 * 10 + 24 * 2 + 23), "11 \u00B7 3");
    // A comma-decimal locale changes nothing.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PXMeterAndClockDisplay::CpuLoadText(0.1234), "CPU Load: 12.34");
    EXPECT_EQ(PXMeterAndClockDisplay::CpuLoadText(0.0), "CPU Load: 0.00");
    EXPECT_EQ(PXMeterAndClockDisplay::CpuLoadText(1.5), "CPU Load: 150.00");
    QLocale::setDefault(saved);
}

TEST_F(Meters, PlayOnTheNullDeviceLightsSoundOutAndShowsTheLoad)
{
    UseManualClock();
    StartWithExample();
    EXPECT_FALSE(form->MeterAndClockUpdate->isActive());
    EXPECT_FALSE(form->CPULoadUpdate->isActive());
    form->EnableAudioItemClick();
    ASSERT_TRUE(RealTimeEngine->IsRunning());
    EXPECT_TRUE(form->MeterAndClockUpdate->isActive());
    EXPECT_EQ(form->MeterAndClockUpdate->interval(), 50);
    EXPECT_TRUE(form->CPULoadUpdate->isActive());
    EXPECT_EQ(form->CPULoadUpdate->interval(), 1000);
    StopTimers();
    form->PlayFromStartToolButtonClick();

    // The timer's ticks, run here while the devices play by hand: bar and beat go on from 1 · 1
    // in order, and the SoundOut meter lights while no input meter does.
    KWWaveStream& stream = RealTimeEngine->WaveStream;
    QStringList shown;
    ASSERT_TRUE(PlayUntil(stream, [&] {
        form->MeterUpdateTimerTimer();
        if (shown.isEmpty() || shown.back() != form->TimecodePanel->text()) shown.push_back(form->TimecodePanel->text());
        return shown.back() == "2 \u00B7 2";
    }));
    const QStringList expected{"1 \u00B7 1", "1 \u00B7 2", "1 \u00B7 3", "1 \u00B7 4", "2 \u00B7 1", "2 \u00B7 2"};
    EXPECT_EQ(shown, expected);
    EXPECT_GT(form->SoundOutMeter->LitCount(0), 0);
    EXPECT_GT(form->SoundOutMeter->LitCount(1), 0);
    EXPECT_EQ(LitSegments(form->InputMeters), 0) << "no input is used";
    EXPECT_TRUE(form->MeterDisplay().PlayingShown());
    form->CPULoadUpdateTimer();
    EXPECT_TRUE(form->StatusBar->PanelText(0).startsWith("CPU Load: ")) << form->StatusBar->PanelText(0).toStdString();
    form->resize(1000, 640);
    QApplication::processEvents();
    SaveRender(form, "main-window-meters");
    SaveRender(form->OutputMetersToolbar, "output-meters-lit", 6);

    // Stopping the clock stops the play line's following at the next tick that sees it.
    PXDocument::Instance()->StopClock();
    EXPECT_TRUE(PlayUntil(stream, [&] {
        form->MeterUpdateTimerTimer();
        return !form->MeterDisplay().PlayingShown();
    }));

    // Audio off: every meter cleared, the load text emptied, the timers stopped.
    CloseWhilePlaying(stream, [&] { form->EnableAudioItemClick(); });
    ASSERT_FALSE(RealTimeEngine->IsRunning());
    EXPECT_EQ(LitSegments(form->OutputMeters), 0);
    EXPECT_EQ(form->StatusBar->PanelText(0), "");
    EXPECT_FALSE(form->MeterAndClockUpdate->isActive());
    EXPECT_FALSE(form->CPULoadUpdate->isActive());
}

TEST_F(Meters, TheLoadGoesWhenANewDocumentLeavesNoStream)
{
    UseManualClock();
    StartWithExample();
    form->EnableAudioItemClick();
    ASSERT_TRUE(RealTimeEngine->IsRunning());
    StopTimers();
    KWWaveStream& stream = RealTimeEngine->WaveStream;
    PlayBuffers(stream, 8);
    form->CPULoadUpdateTimer();
    ASSERT_TRUE(form->StatusBar->PanelText(0).startsWith("CPU Load: "));

    // File > New: no SoundOut any more, so audio stays on without a stream.
    CloseWhilePlaying(stream, [&] { form->FileNewItemClick(); });
    ASSERT_TRUE(RealTimeEngine->IsRunning());
    ASSERT_FALSE(stream.IsActive());
    EXPECT_EQ(form->StatusBar->PanelText(0), "");
    form->CPULoadUpdateTimer();
    EXPECT_EQ(form->StatusBar->PanelText(0), "") << "no stream, no load";
}

TEST_F(Meters, AnOverloadPaintsTheLoadRedOnce)
{
    UseManualClock();
    StartWithExample();
    form->EnableAudioItemClick();
    ASSERT_TRUE(RealTimeEngine->IsRunning());
    // No tick and no event may paint the panel (and so take the overload) but the pictures below.
    StopTimers();
    QApplication::processEvents();
    KWWaveStream& stream = RealTimeEngine->WaveStream;
    PlayBuffers(stream, 8);
    form->CPULoadUpdateTimer();
    QWidget* panel = form->StatusBar->PanelWidget(0);
    ASSERT_TRUE(form->StatusBar->PanelText(0).startsWith("CPU Load: "));
    EXPECT_EQ(RedPixels(panel), 0) << "every buffer was ready in time";

    // The output thread kept from its buffers while the devices play the whole ring out.
    const auto ringFrames = static_cast<uint32_t>(stream.GetOutputBufferCount() * stream.GetOutputBufferSize() / 4);
    stream.Lock();
    const bool played = KWNullAudio::Advance(ringFrames);
    stream.Unlock();
    ASSERT_TRUE(played);
    PlayBuffers(stream, 4);
    EXPECT_GT(RedPixels(panel), 10) << "the overload shows";
    EXPECT_EQ(RedPixels(panel), 0) << "and only once";
    CloseWhilePlaying(stream, [&] { form->EnableAudioItemClick(); });
}

TEST_F(Meters, ControllersMoveAnOpenWindowWithAudioOffWhileMetersStayCleared)
{
    StartShown();
    PXDocument* document = PXDocument::Instance();
    PXContraption* gen = document->NewContraption("TestGen", nullptr);
    ASSERT_NE(gen, nullptr);
    gen->ShowForm();
    auto* window = dynamic_cast<TTestGenForm*>(gen->GetFormState().form);
    ASSERT_NE(window, nullptr);
    PXPropertyController* amplitude = gen->GetControllerTable().Controller(0);
    ASSERT_NE(amplitude, nullptr);
    amplitude->GetPrimaryMidiClient()->SetBinding(0xB0, 0, 7);

    const int test = static_cast<int>(RealTimeEngine->GetMidiInputDeviceNames().size()) - 1;
    RealTimeEngine->SetMidiDevices(test, -1);
    ASSERT_TRUE(RealTimeEngine->OpenMidiControllers());
    form->UpdateControls();
    ASSERT_FALSE(RealTimeEngine->IsRunning());
    EXPECT_TRUE(form->MeterAndClockUpdate->isActive()) << "the 50 ms timer runs for the controllers";
    EXPECT_FALSE(form->CPULoadUpdate->isActive());

    // The timer is stopped so that one tick, run here, shows what a tick does.
    form->MeterAndClockUpdate->stop();
    const uint32_t open = RealTimeEngine->ControllersInput().GetOpenTime();
    ASSERT_TRUE(KWMidiTestInput::Inject(0xB0, 7, 100, KWMilliseconds() - open));
    ASSERT_TRUE(QTest::qWaitFor([] { return TheMidiControlServer.PendingCount() > 0; }, 5000));
    const double expected = (100 << 7) / 16384.0;
    form->MeterUpdateTimerTimer();
    EXPECT_NEAR(window->VolumeKnob->GetValue(), expected, 1e-9) << "one tick moves the knob";
    EXPECT_EQ(LitSegments(form->InputMeters) + LitSegments(form->OutputMeters), 0);
    EXPECT_EQ(form->StatusBar->PanelText(0), "");

    // And with the timer itself running, a second value arrives within a few ticks.
    form->UpdateControls();
    const uint32_t sent = KWMilliseconds();
    ASSERT_TRUE(KWMidiTestInput::Inject(0xB0, 7, 20, sent - open));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(window->VolumeKnob->GetValue() - (20 << 7) / 16384.0) < 1e-9; }, 5000));
    RecordProperty("controller_to_knob_ms", static_cast<int>(KWMilliseconds() - sent));
    RealTimeEngine->CloseMidiControllers();
    form->UpdateControls();
    EXPECT_FALSE(form->MeterAndClockUpdate->isActive());
}

TEST_F(Meters, MeterAndTransportToolbarsFollowTheirDock)
{
    StartShown();
    auto orientations = [&](const std::array<KWMeter*, 8>& meters, KWMeterOrientation o, QSize size) {
        for (KWMeter* m : meters) {
            EXPECT_EQ(m->GetOrientation(), o) << m->objectName().toStdString();
            EXPECT_EQ(m->size(), size) << m->objectName().toStdString();
        }
    };
    // At the right side all eight stand, the hidden ones too.
    form->InputMeters[2]->show();
    form->InputMetersToolbar->SetDockedTo(form->RightDock);
    orientations(form->InputMeters, trVertical, QSize(22, 77));
    EXPECT_TRUE(form->InputMeters[1]->isHidden());
    QApplication::processEvents();
    SaveRender(form, "input-meters-right");
    form->InputMeters[2]->hide();
    orientations(form->OutputMeters, trHorizontal, QSize(77, 22));
    form->InputMetersToolbar->SetDockedTo(form->BottomDock);
    orientations(form->InputMeters, trHorizontal, QSize(77, 22));
    // Floating stands them as well.
    form->OutputMetersToolbar->SetDockedTo(nullptr);
    orientations(form->OutputMeters, trVertical, QSize(22, 77));
    form->OutputMetersToolbar->SetDockedTo(form->TopDock);
    orientations(form->OutputMeters, trHorizontal, QSize(77, 22));

    // The transport bar keeps its tempo group floating and drops it at the sides.
    const std::vector<QWidget*> tempoGroup{form->Image1, form->TransportSep1, form->TransportSep2, form->TempoNumberEdit,
                                           form->TimecodePanel};
    form->TransportToolbar->SetDockedTo(nullptr);
    for (QWidget* w : tempoGroup) EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    form->TransportToolbar->SetDockedTo(form->LeftDock);
    for (QWidget* w : tempoGroup) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    form->TransportToolbar->SetDockedTo(form->TopDock);
    for (QWidget* w : tempoGroup) EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // The docks arrange again after every move: a bar added to the top dock is placed.
    EXPECT_GT(form->TopDock->height(), 0);

    // A bar stored at a side comes back turned at the next start.
    form->InputMetersToolbar->SetDockedTo(form->LeftDock);
    form->close();
    DestroyAutoCreatedForms();
    Start();
    ASSERT_EQ(form->InputMetersToolbar->DockedTo(), form->LeftDock);
    orientations(form->InputMeters, trVertical, QSize(22, 77));
    orientations(form->OutputMeters, trHorizontal, QSize(77, 22));
}

// A floated meter toolbar holds one narrow meter; its caption still reads whole, measured in the
// font the caption strip is written in, beside the close button.
TEST_F(Meters, FloatedMeterToolbarsShowTheirCaptionsWhole)
{
    StartShown();
    for (TToolbar* bar : {form->InputMetersToolbar, form->OutputMetersToolbar}) {
        const std::string name = bar->objectName().toStdString();
        if (!bar->Visible()) bar == form->InputMetersToolbar ? form->InputMetersItemClick() : form->OutputMetersItemClick();
        ASSERT_TRUE(bar->Visible()) << name;
        bar->SetDockedTo(nullptr);
        bar->RefreshFloatingVisibility();
        QApplication::processEvents();
        ASSERT_TRUE(bar->Floating()) << name;
        ASSERT_TRUE(bar->isVisible()) << name;

        const int frame = bar->FloatingFrameThickness();
        const int room = bar->CloseButtonRect().left() - frame - 4;
        QFont font = bar->font();
        font.setPixelSize(11);
        font = KWNarrowedToFit(font, bar->Caption(), room);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(bar->Caption()), room)
            << name << ": \"" << bar->Caption().toStdString() << "\" in " << room << " px";
        // The meter keeps its place below the caption.
        KWMeter* meter = bar == form->InputMetersToolbar ? form->InputMeters[0] : form->OutputMeters[0];
        EXPECT_TRUE(bar->ClientRect().contains(meter->geometry())) << name;
        SaveRender(bar, bar == form->InputMetersToolbar ? "input-meters-floating" : "output-meters-floating", 4);
    }
}

TEST_F(Meters, LevelMetersDialogShowsAndSetsTheVisibleMeters)
{
    StartShown();
    ASSERT_NE(ConfigLevelMetersForm, nullptr);
    bool sawDesign = false;
    WhenOpen<TConfigLevelMetersForm>([&](TConfigLevelMetersForm* d) {
        EXPECT_EQ(d->windowTitle(), "Level Meters");
        sawDesign = d->InputCheckBoxes[0]->isChecked() && !d->InputCheckBoxes[1]->isChecked() &&
                    d->OutputCheckBoxes[0]->isChecked() && !d->OutputCheckBoxes[7]->isChecked();
        EXPECT_EQ(d->InputCheckBoxes[3]->text(), "AuxIn3");
        EXPECT_EQ(d->OutputCheckBoxes[3]->objectName(), "AuxOut3CheckBox");
        EXPECT_EQ(d->InputCheckBoxes[4]->y() - d->InputCheckBoxes[3]->y(), 20);
        SaveRender(d, "level-meters");
        d->InputCheckBoxes[3]->setChecked(true);
        d->OutputCheckBoxes[0]->setChecked(false);
        d->OKButton->click();
    });
    const int inputBarWidth = form->InputMetersToolbar->width();
    form->ConfigureLevelMetersItem->trigger();
    EXPECT_TRUE(sawDesign);
    EXPECT_FALSE(form->InputMeters[3]->isHidden());
    EXPECT_TRUE(form->SoundOutMeter->isHidden());
    QApplication::processEvents();
    EXPECT_GE(form->InputMetersToolbar->width(), inputBarWidth + 77) << "the bar makes room for the meter";

    // Cancel changes nothing; the meters' own popup opens the same dialog.
    WhenOpen<TConfigLevelMetersForm>([](TConfigLevelMetersForm* d) {
        EXPECT_TRUE(d->InputCheckBoxes[3]->isChecked());
        d->InputCheckBoxes[3]->setChecked(false);
        d->CancelButton->click();
    });
    form->MetersPopup->actions().constFirst()->trigger();
    EXPECT_FALSE(form->InputMeters[3]->isHidden());
}

TEST_F(Meters, ADeviceFailingAtApplyIsReportedOnceAndLeavesAudioOff)
{
    StartWithExample();
    form->EnableAudioItemClick();
    ASSERT_TRUE(RealTimeEngine->IsRunning());
    ASSERT_TRUE(form->EnableAudioToolButton->Down());
    QStringList reports;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                reports.push_back(box->text());
                box->done(QMessageBox::Ok);
            }
    });
    closer.start(5);
    WhenOpen<TSettingsForm>([](TSettingsForm* d) {
        d->OutBufferCountComboBox->setCurrentText("6");
        KWNullAudio::SetQueueFailure(KWAudioDirection::Output, EIO);
        d->ApplyButton->click();
        d->CancelButton->click();
    });
    form->SettingsItem->trigger();
    closer.stop();
    KWNullAudio::SetQueueFailure(KWAudioDirection::Output, 0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports[0].isEmpty());
    EXPECT_FALSE(RealTimeEngine->IsRunning());
    EXPECT_FALSE(form->EnableAudioToolButton->Down());
    EXPECT_FALSE(form->EnableAudioItem->isChecked());
    EXPECT_EQ(RealTimeEngine->WaveStream.GetOutputBufferCount(), 6) << "the user's choice is kept";
    // Audio starts again on the kept settings once the device works.
    form->EnableAudioItemClick();
    EXPECT_TRUE(RealTimeEngine->IsRunning());
    form->EnableAudioItemClick();
}

TEST_F(Meters, RenderSettingsPages)
{
    StartWithExample();
    RealTimeEngine->OutDevice[1] = RealTimeEngine->OutDevice[0];
    ASSERT_NE(SettingsForm, nullptr);
    SoundfilePaths::SetSearchPaths({"/home/user/samples/", "/usr/share/sounds/"});
    WhenOpen<TSettingsForm>([](TSettingsForm* d) {
        const char* names[] = {"settings-output", "settings-input", "settings-midi", "settings-directories"};
        for (int page = 0; page < 4; ++page) {
            d->PageControl->setCurrentIndex(page);
            if (page == 0) d->OutputGrid->setCurrentCell(1, 1);  // the in-place editor over AuxOut1
            QApplication::processEvents();
            SaveRender(d, names[page]);
        }
        d->CancelButton->click();
    });
    form->SettingsItem->trigger();
    SoundfilePaths::SetSearchPaths({});
}

}  // namespace
