// The settings dialog against a real engine on the null devices: channel texts, durations,
// buffer correction, Cancel, MIDI choices and the sound-file directories.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "KWMidiInput.h"
#include "KWNumberEdit.h"
#include "KWNullAudio.h"
#include "ModalDialogs.h"
#include "PXSettingsTexts.h"
#include "SoundfilePaths.h"
#include "TDirectorySelectionForm.h"
#include "TRealTimeEngine.h"
#include "TSettingsForm.h"
#include "TempDir.h"

namespace {

// Clicks OK on every message box with `caption` while it runs, counting them.
class MessageBoxCounter {
public:
    // The counter polls every 5 ms from construction until it is destroyed. It must therefore be
    // made before the action that opens the boxes and kept alive until they are answered.
    explicit MessageBoxCounter(const QString& caption)
    {
        // Only visible boxes with the caption are taken. A box already answered is hidden by the
        // next tick and is not counted again, and boxes with other captions stay open.
        QObject::connect(&timer, &QTimer::timeout, [this, caption] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == caption) {
                    // The text is copied before done closes the box.
                    texts.push_back(box->text());
                    box->done(QMessageBox::Ok);
                }
        });
        timer.start(5);
    }
    // The timer is a member, so destroying the counter stops the polling together with the lambda
    // that uses `this`.
    QTimer timer;
    QStringList texts;
};

TEST(SettingsTexts, ChannelTextsOfSlotsSharingADevice)
{
    // Devices 1, 2 and 3 report 2, 4 and 6 channels; any other device, 0 included, reports none.
    const auto channels = [](int device) { return device == 1 ? 2 : device == 2 ? 4 : device == 3 ? 6 : 0; };
    struct Case {
        std::array<int, 8> devices;
        std::array<const char*, 8> texts;
    };
    // A slot on a multi-channel device takes the next channel pair, counted among the slots on
    // that device and wrapping at the device's pair count; a pair taken more than once gets the
    // star. For devices {0,2,2,...}, slot 1 is the first on device 2 and gets 1:2, and slot 2 gets
    // 3:4.
    const Case cases[] = {
        // Two slots on one stereo device both show the star; one slot alone shows nothing.
        {{1, 1, 0, 0, 0, 0, 0, 0}, {"  (*)", "  (*)", "", "", "", "", "", ""}},
        {{1, 0, 0, 0, 0, 0, 0, 0}, {"", "", "", "", "", "", "", ""}},
        // Three slots on a 4-channel device: 1:2 is used twice, 3:4 once.
        {{2, 0, 2, 0, 2, 0, 0, 0}, {"   (1:2*)", "", "   (3:4)", "", "   (1:2*)", "", "", ""}},
        // Two slots on a 4-channel device: no pair is shared.
        {{0, 2, 2, 0, 0, 0, 0, 0}, {"", "   (1:2)", "   (3:4)", "", "", "", "", ""}},
        // Five slots on a 4-channel device wrap twice: every pair is shared.
        {{2, 2, 2, 2, 2, 0, 0, 0}, {"   (1:2*)", "   (3:4*)", "   (1:2*)", "   (3:4*)", "   (1:2*)", "", "", ""}},
        // Four slots on a 6-channel device: 1:2 is used twice, the others once.
        {{3, 3, 3, 3, 0, 0, 0, 0}, {"   (1:2*)", "   (3:4)", "   (5:6)", "   (1:2*)", "", "", "", ""}},
        // A device reporting no channels gets no text and divides by nothing.
        {{4, 4, 4, 0, 0, 0, 0, 0}, {"", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Every one of the eight slots is checked, including those on device 0, which must stay
        // empty.
        const auto texts = PXGridChannelTexts(c.devices, channels);
        for (size_t s = 0; s < 8; ++s) EXPECT_EQ(texts[s], c.texts[s]) << "slot " << s << " of case with device " << c.devices[0];
    }
}

TEST(SettingsTexts, DeviceNamesAndDurations)
{
    const std::vector<std::string> names{"(None)", "Null Audio"};
    // The text is a space, the name at that index, then the channel text. An index past the end or
    // negative falls back to the first name.
    EXPECT_EQ(PXGridDeviceText(names, 1, "  (*)"), " Null Audio  (*)");
    EXPECT_EQ(PXGridDeviceText(names, 0, ""), " (None)");
    // A list that shrank since the settings were saved, and a damaged index.
    EXPECT_EQ(PXGridDeviceText(names, 5, ""), " (None)");
    EXPECT_EQ(PXGridDeviceText(names, -3, ""), " (None)");
    // The one-argument form gives the single-buffer duration. The total is worked out from size
    // times count, not from the rounded single duration: 2048 alone is 11, yet 2048 × 3 is 34
    // rather than 33.
    EXPECT_EQ(PXBufferMilliseconds(2048), 11);
    EXPECT_EQ(PXBufferMilliseconds(2048, 3), 34);
    EXPECT_EQ(PXBufferMilliseconds(65536, 8), 2972);
    // A zero size gives zero whatever the count.
    EXPECT_EQ(PXBufferMilliseconds(0, 4), 0);
}

// Each test gets a fresh engine on the null audio devices, the MIDI test input enabled and a form
// bound to that engine. The search paths are saved and restored because tests change that
// process-wide list.
class SettingsFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears hooks that earlier tests may have set on the null audio device.
        KWNullAudio::ResetHooks();
        KWMidiTestInput::Enable(true);
        savedPaths = SoundfilePaths::GetSearchPaths();
        engine = std::make_unique<TRealTimeEngine>();
        // Every slot starts at device 0, which the grid shows as (None). Both MIDI devices start
        // at -1, meaning none chosen.
        engine->InDevice.fill(0);
        engine->OutDevice.fill(0);
        engine->SetMidiDevices(-1, -1);
        // The last output device name is taken as the null output; the tests choose it by this
        // index.
        nullOutput = static_cast<int>(engine->WaveStream.GetOutputDeviceNames().size()) - 1;
        // Four buffers of 8192 give the durations the show test expects: 46 ms each and 185 ms in
        // total.
        engine->WaveStream.SetOutputBuffers(4, 8192);
        engine->WaveStream.SetInputBuffers(4, 8192);
        // The form is made only after the engine is set up, and it reads the engine again each
        // time it is shown.
        form = std::make_unique<TSettingsForm>(*engine);
    }
    void TearDown() override
    {
        // The form is destroyed before the engine it was built on.
        form.reset();
        engine.reset();
        KWMidiTestInput::Enable(false);
        SoundfilePaths::SetSearchPaths(savedPaths);
    }

    // Column 1 holds the device text; column 0 holds the slot name.
    QString Cell(QTableWidget* grid, int row) const { return grid->item(row, 1)->text(); }
    // Chooses `device` for `row` of the output grid as the user does: the cell, then the editor.
    void ChooseOutputDevice(int row, int device)
    {
        // The current cell is set first so the editor belongs to that row. setCurrentIndex does
        // not emit activated, which only user choices send, so the test emits it itself.
        form->OutputGrid->setCurrentCell(row, 1);
        form->OutputDeviceComboBox->setCurrentIndex(device);
        emit form->OutputDeviceComboBox->activated(device);
    }

    std::vector<std::string> savedPaths;
    std::unique_ptr<TRealTimeEngine> engine;
    std::unique_ptr<TSettingsForm> form;
    // Index of the null output device, set in SetUp.
    int nullOutput = 0;
};

TEST_F(SettingsFormTest, ShowCopiesTheEngineAndFillsTheGrids)
{
    engine->OutDevice[0] = nullOutput;
    engine->OutDevice[3] = nullOutput + 7;  // the device list shrank since this was saved
    form->show();
    EXPECT_EQ(form->windowTitle(), "Settings");
    EXPECT_EQ(form->PageControl->count(), 4);
    // The tab text doubles the ampersand so that one shows instead of being taken as a mnemonic.
    EXPECT_EQ(form->PageControl->tabText(2), "MIDI && Sync");
    EXPECT_EQ(form->PageControl->currentIndex(), 0);
    // Nothing has changed yet, so Apply starts disabled.
    EXPECT_FALSE(form->ApplyButton->isEnabled());
    EXPECT_EQ(form->OutputGrid->item(0, 0)->text(), " SoundOut");
    EXPECT_EQ(form->InputGrid->item(7, 0)->text(), " AuxIn7");
    EXPECT_TRUE(Cell(form->OutputGrid, 0).startsWith(" Null Audio"));
    EXPECT_EQ(Cell(form->OutputGrid, 1), " (None)");
    // Slot 3's index lies past the list and falls back to (None) instead of failing.
    EXPECT_EQ(Cell(form->OutputGrid, 3), " (None)");
    EXPECT_EQ(form->OutBufferSizeComboBox->currentText(), "8192");
    EXPECT_EQ(form->OutBufferCountComboBox->currentText(), "4");
    EXPECT_EQ(form->OutBufferDurationLabel->text(), "( 46 ms )");
    // 185 is 8192 × 4 taken as one span; four times the rounded 46 would give 184.
    EXPECT_EQ(form->OutLatencyLabel->text(), "( Total latency = 185 ms )");
    // Nothing chosen for MIDI: "(None)".
    EXPECT_EQ(form->MidiControllersDeviceComboBox->currentText(), "(None)");
    EXPECT_EQ(form->MidiSyncDeviceComboBox->currentText(), "(None)");

    // The in-place editor comes over the chosen row and shows its device; "(None)" past the list.
    form->OutputGrid->setFocus();
    form->OutputGrid->setCurrentCell(3, 1);
    EXPECT_EQ(form->OutputDeviceComboBox->currentText(), "(None)");
    const QRect cell = form->OutputGrid->visualRect(form->OutputGrid->model()->index(3, 1));
    const QPoint cellAt = form->OutputGrid->viewport()->mapTo(form->OutputGrid->parentWidget(), cell.topLeft());
    // The editor's x is one pixel right of the cell's left edge mapped into the grid's parent, and
    // its height is two more than the cell's.
    EXPECT_EQ(form->OutputDeviceComboBox->x(), cellAt.x() + 1);
    EXPECT_EQ(form->OutputDeviceComboBox->height(), cell.height() + 2);
    EXPECT_EQ(form->OutputDeviceComboBox->focusPolicy(), Qt::StrongFocus);
    // The focus elsewhere puts it out of sight.
    form->OverdriveCheckBox->setFocus();
    QApplication::processEvents();
    // The editor is hidden by moving it off to the left, so its right edge ends below x 0.
    EXPECT_LT(form->OutputDeviceComboBox->x() + form->OutputDeviceComboBox->width(), 0);
}

// Ctrl+Tab shows the next page wherever the focus is on the page, the device grid and its
// in-place editor too; Tab goes on from the grid to the next control instead of its next cell.
TEST_F(SettingsFormTest, CtrlTabTurnsThePageAndTabLeavesTheGrid)
{
    form->show();
    form->activateWindow();
    // Focus moves only in the active window, so the test waits for activation before any key is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Each use returns to the first page before focusing, so every Ctrl+Tab starts from page 0; it
    // reports whether the focus really landed on the widget.
    const auto focusIn = [&](QWidget* widget) {
        form->PageControl->setCurrentIndex(0);
        widget->setFocus();
        QApplication::processEvents();
        return QApplication::focusWidget() == widget;
    };
    form->OutputGrid->setCurrentCell(2, 1);
    // The grid, its editor, a combo box and a check box each take Ctrl+Tab and Ctrl+Shift+Tab.
    for (QWidget* widget : std::initializer_list<QWidget*>{form->OutputGrid, form->OutputDeviceComboBox,
                                                           form->OutBufferSizeComboBox, form->OverdriveCheckBox}) {
        SCOPED_TRACE(qPrintable(widget->objectName()));
        ASSERT_TRUE(focusIn(widget));
        QTest::keyClick(widget, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(form->PageControl->currentIndex(), 1);
        // Back-tab goes to whatever has the focus after the page turn, because the widget that had
        // it now lies on a hidden page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(form->PageControl->currentIndex(), 0);
    }
    // Back from the first page is the last.
    ASSERT_TRUE(focusIn(form->OutputGrid));
    QTest::keyClick(form->OutputGrid, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl->currentIndex(), 3);

    ASSERT_TRUE(focusIn(form->OutputGrid));
    // Tab from the grid lands in the editor over row 2, and the grid's current cell stays where it
    // was.
    QTest::keyClick(form->OutputGrid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->OutputDeviceComboBox) << "the editor the grid put in its row";
    EXPECT_EQ(form->OutputGrid->currentRow(), 2);
    EXPECT_EQ(form->OutputGrid->currentColumn(), 1);
}

TEST_F(SettingsFormTest, TwoSlotsOnTheStereoNullDeviceShowTheStar)
{
    // The null output has two channels, so two slots on it share its only pair and both gain the
    // star.
    ASSERT_EQ(engine->WaveStream.GetOutputDeviceChannelCount(nullOutput), 2);
    form->show();
    ChooseOutputDevice(0, nullOutput);
    EXPECT_EQ(Cell(form->OutputGrid, 0), " Null Audio");
    ChooseOutputDevice(2, nullOutput);
    // Choosing slot 2 changes slot 0's text as well, because the star depends on every slot using
    // the device.
    EXPECT_EQ(Cell(form->OutputGrid, 0), " Null Audio  (*)");
    EXPECT_EQ(Cell(form->OutputGrid, 2), " Null Audio  (*)");
    EXPECT_TRUE(form->ApplyButton->isEnabled());
    EXPECT_EQ(engine->OutDevice[2], 0) << "nothing reaches the engine before Apply";
    // Apply copies both slots to the engine and disables itself until the next change.
    form->ApplyButton->click();
    EXPECT_EQ(engine->OutDevice[0], nullOutput);
    EXPECT_EQ(engine->OutDevice[2], nullOutput);
    EXPECT_FALSE(form->ApplyButton->isEnabled());
}

TEST_F(SettingsFormTest, DurationsFollowSizeAndCount)
{
    form->show();
    // Setting the combo texts in code updates both labels and enables Apply.
    form->OutBufferSizeComboBox->setCurrentText("2048");
    form->OutBufferCountComboBox->setCurrentText("3");
    EXPECT_EQ(form->OutBufferDurationLabel->text(), "( 11 ms )");
    EXPECT_EQ(form->OutLatencyLabel->text(), "( Total latency = 34 ms )");
    EXPECT_TRUE(form->ApplyButton->isEnabled());
    form->InBufferSizeComboBox->setCurrentText("65536");
    form->InBufferCountComboBox->setCurrentText("8");
    // 65536 alone is 371 ms, and eight of them total 2972 rather than 8 × 371 = 2968.
    EXPECT_EQ(form->InBufferDurationLabel->text(), "( 371 ms )");
    EXPECT_EQ(form->InLatencyLabel->text(), "( Total latency = 2972 ms )");
}

TEST_F(SettingsFormTest, InputSmallerThanOutputIsCorrectedOnOkWithOneWarning)
{
    form->show();
    form->OutBufferSizeComboBox->setCurrentText("8192");
    form->InBufferSizeComboBox->setCurrentText("2048");
    // The counter is created before OK so it answers the warning the click opens; otherwise the
    // click would block on the box.
    MessageBoxCounter warnings("Invalid Audio Input Buffer Size");
    form->OkButton->click();
    // Exactly one warning: the input size of 2048, below the output's 8192, is raised to 8192 only
    // once.
    ASSERT_EQ(warnings.texts.size(), 1);
    EXPECT_TRUE(warnings.texts[0].startsWith("You have selected an invalid Audio Input buffer size.\n"));
    EXPECT_EQ(form->InBufferSizeComboBox->currentText(), "8192");
    EXPECT_EQ(engine->WaveStream.GetInputBufferSize(), 8192);
    EXPECT_EQ(engine->WaveStream.GetOutputBufferSize(), 8192);
    // The dialog still closes as accepted after the warning.
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SettingsFormTest, CancelLeavesTheEngineAndTheNextShowPresentsItAgain)
{
    engine->OutDevice[0] = nullOutput;
    form->show();
    // Slot 0 goes to (None), slot 5 to the null device, a bigger buffer is chosen and overdrive is
    // toggled; Cancel must keep all of it from the engine.
    ChooseOutputDevice(0, 0);
    ChooseOutputDevice(5, nullOutput);
    form->OutBufferSizeComboBox->setCurrentText("32768");
    form->OverdriveCheckBox->click();
    // The overdrive state is read after the click, so the later comparison shows the engine
    // ignored the check box whatever its starting value.
    const bool overdrive = engine->WaveStream.GetOverdrive();
    form->CancelButton->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(engine->OutDevice[0], nullOutput);
    EXPECT_EQ(engine->OutDevice[5], 0);
    EXPECT_EQ(engine->WaveStream.GetOutputBufferSize(), 8192);
    EXPECT_EQ(engine->WaveStream.GetOverdrive(), overdrive);

    // The next show drops the cancelled edits and presents the engine's values, with Apply off.
    form->show();
    EXPECT_TRUE(Cell(form->OutputGrid, 0).startsWith(" Null Audio"));
    EXPECT_EQ(Cell(form->OutputGrid, 5), " (None)");
    EXPECT_EQ(form->OutBufferSizeComboBox->currentText(), "8192");
    EXPECT_EQ(form->OverdriveCheckBox->isChecked(), overdrive);
    EXPECT_FALSE(form->ApplyButton->isEnabled());
    // Closing the window is Cancel too.
    ChooseOutputDevice(1, nullOutput);
    form->close();
    EXPECT_EQ(engine->OutDevice[1], 0);
}

TEST_F(SettingsFormTest, MidiChoicesAndSyncOffsetReachTheEngineOnApply)
{
    const auto& names = engine->GetMidiInputDeviceNames();
    ASSERT_FALSE(names.empty());
    // The MIDI test input is last in the list, and its combo index is one higher because entry 0
    // is (None).
    const int test = static_cast<int>(names.size()) - 1;
    ASSERT_EQ(names.back(), KWMidiTestInput::DeviceName);
    form->show();
    ASSERT_EQ(form->MidiControllersDeviceComboBox->count(), static_cast<int>(names.size()) + 1);
    form->MidiControllersDeviceComboBox->setCurrentIndex(test + 1);
    emit form->MidiControllersDeviceComboBox->activated(test + 1);
    EXPECT_TRUE(form->ApplyButton->isEnabled());
    form->ApplyButton->click();
    EXPECT_EQ(engine->GetControllersDevice(), test);
    // Choosing the controllers device leaves the sync device at -1.
    EXPECT_EQ(engine->GetSyncDevice(), -1);

    // The sync offset typed in, and stepped by the arrow key: 5 ms a step, kept within 10 s.
    form->show();
    EXPECT_FALSE(form->ApplyButton->isEnabled());
    form->MidiSyncOffsetEdit->Editor()->selectAll();
    // -120 is typed and one Up step of 5 makes -115.
    QTest::keyClicks(form->MidiSyncOffsetEdit->Editor(), "-120");
    EXPECT_TRUE(form->ApplyButton->isEnabled());
    QTest::keyClick(form->MidiSyncOffsetEdit->Editor(), Qt::Key_Up);
    EXPECT_DOUBLE_EQ(engine->GetSyncOffset(), 0.0) << "not before Apply";
    form->ApplyButton->click();
    EXPECT_DOUBLE_EQ(engine->GetSyncOffset(), -115.0);
    form->show();
    form->MidiSyncOffsetEdit->Editor()->selectAll();
    QTest::keyClicks(form->MidiSyncOffsetEdit->Editor(), "25000");
    form->CancelButton->click();
    EXPECT_DOUBLE_EQ(engine->GetSyncOffset(), -115.0) << "Cancel keeps the engine's";
    form->show();
    EXPECT_DOUBLE_EQ(form->MidiSyncOffsetEdit->GetValue(), -115.0) << "the next show presents it again";
    form->MidiSyncOffsetEdit->Editor()->selectAll();
    QTest::keyClicks(form->MidiSyncOffsetEdit->Editor(), "25000");
    form->ApplyButton->click();
    // 25000 is clamped to 10000 when applied.
    EXPECT_DOUBLE_EQ(engine->GetSyncOffset(), 10000.0);

    form->show();
    // The chosen device shows again on the next show. Choosing entry 0, (None), and pressing OK
    // sets the engine back to -1.
    EXPECT_EQ(form->MidiControllersDeviceComboBox->currentText(), KWMidiTestInput::DeviceName);
    form->MidiControllersDeviceComboBox->setCurrentIndex(0);
    emit form->MidiControllersDeviceComboBox->activated(0);
    form->OkButton->click();
    EXPECT_EQ(engine->GetControllersDevice(), -1);
}

TEST_F(SettingsFormTest, DirectoriesAddedAndRemovedReachTheSearchPaths)
{
    TempDir dir;
    SoundfilePaths::SetSearchPaths({"/old/samples/"});
    TDirectorySelectionForm chooser;
    // The form uses the chooser the test gives it, so the WhenOpen handler answers that very
    // dialog.
    form->DirectorySelection = &chooser;
    form->show();
    ASSERT_EQ(form->DirectoriesListBox->count(), 1);
    EXPECT_EQ(form->DirectoriesListBox->item(0)->text(), "/old/samples/");

    WhenOpen<TDirectorySelectionForm>([&](TDirectorySelectionForm* d) {
        d->SetDirectory(QString::fromStdString(dir.path()));
        d->OkButton->click();
    });
    form->AddButton->click();
    ASSERT_EQ(form->DirectoriesListBox->count(), 2);
    const std::string added = chooser.GetDirectoryWithSeparator().toStdString();
    // The added entry ends with the separator, as GetDirectoryWithSeparator gives it.
    EXPECT_EQ(added.back(), '/');
    EXPECT_EQ(SoundfilePaths::GetSearchPaths(), std::vector<std::string>{"/old/samples/"}) << "not before Apply";

    // Cancelled: nothing is added.
    WhenOpen<TDirectorySelectionForm>([](TDirectorySelectionForm* d) { d->CancelButton->click(); });
    form->AddButton->click();
    EXPECT_EQ(form->DirectoriesListBox->count(), 2);

    form->DirectoriesListBox->setCurrentRow(0);
    // Removing row 0, the old path, leaves only the added directory, which becomes the whole
    // search list on Apply.
    form->RemoveButton->click();
    ASSERT_EQ(form->DirectoriesListBox->count(), 1);
    form->ApplyButton->click();
    EXPECT_EQ(SoundfilePaths::GetSearchPaths(), std::vector<std::string>{added});
}

}  // namespace
