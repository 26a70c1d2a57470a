// The sound-file dialog of a sample player's window, opened with the real pointer in the
// program's main window on a window that already has its file: the file is selected, and its
// format, its duration and the Play button are there at once, as after a click on it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DQProperty.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "KWFlatButton.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXSoundfileDialog.h"
#include "TContraptionFormState.h"
#include "TLoopPlayerForm.h"
#include "TempDir.h"
#include "WaveTestFiles.h"
#include "XTestInput.h"

namespace {

// Steps run from a timer, so that they go on inside the dialog's modal loop: each is repeated
// until it answers true, or gives up after `patience` tries so that the last steps still close
// the dialog.
void RunSteps(const std::vector<std::function<bool()>>& steps, int patience = 60)
{
    size_t next = 0;
    int tries = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next >= steps.size()) return;
        if (steps[next]() || ++tries >= patience) {
            ++next;
            tries = 0;
        }
        if (next >= steps.size()) timer.stop();
    });
    timer.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next >= steps.size(); }, 60000));
    QTest::qWait(300);
}

QPoint Centre(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

PXSoundfileFileDialog* OpenDialog()
{
    auto* dialog = qobject_cast<PXSoundfileFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

TEST(SoundfileDialogOnXvfb, ReopenedOnAWindowWithAFileShowsItsFormatDurationAndPlay)
{
    XTestInput input;
    ASSERT_TRUE(input.IsOpen()) << "no X display";
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    // 2 s of a stereo 44.1 kHz 16-bit file, and another file beside it.
    const std::string loop = folder.path() + "/loop.wav";
    wavetest::WriteBytes(loop, wavetest::Generated16(2, 44100, 88200, [](uint32_t n, uint16_t) {
                             return static_cast<int16_t>((n % 100) * 100);
                         }));
    wavetest::WriteBytes(folder.path() + "/other.wav",
                         wavetest::Generated16(1, 22050, 22050, [](uint32_t, uint16_t) { return int16_t{0}; }));

    ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
    if (testing::Test::HasFatalFailure()) return;
    // A LoopPlayer whose file is set, as a document or an earlier choice leaves it.
    PXContraption* c = PXDocument::Instance()->NewContraption("LoopPlayer", nullptr);
    ASSERT_NE(c, nullptr);
    std::istringstream text("\"" + loop + "\"");
    c->GetSignalProcessor()->GetPropertyTable()->FindProperty("File")->Read(text);
    c->ShowForm();
    auto* window = dynamic_cast<TLoopPlayerForm*>(c->GetFormState().form);
    ASSERT_NE(window, nullptr);
    QWidget* button = window->Soundfile.FileOpenButton;
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible() && !button->visibleRegion().isEmpty(); }, 3000));

    QString format, duration, selected, playing;
    bool playEnabled = false;
    RunSteps({
        [&] {
            input.Move(Centre(button));
            return true;
        },
        [&] {
            input.Click(Centre(button));
            return true;
        },
        // The dialog up, its folder listed, the file selected.
        [&] {
            PXSoundfileFileDialog* dialog = OpenDialog();
            if (!dialog) return false;
            selected = dialog->selectedFiles().value(0);
            return selected == QString::fromStdString(loop);
        },
        [&] {
            PXSoundfileFileDialog* dialog = OpenDialog();
            if (!dialog) return false;
            format = dialog->Panel()->FormatText->text();
            duration = dialog->Panel()->DurationText->text();
            playEnabled = dialog->Panel()->PlayButton->isEnabled();
            QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
            dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/soundfile-dialog-reopened.png"));
            if (playEnabled) input.Move(Centre(dialog->Panel()->PlayButton));
            return true;
        },
        // Play previews the file.
        [&] {
            if (playEnabled) input.Click(QCursor::pos());
            return true;
        },
        [&] {
            PXSoundfileFileDialog* dialog = OpenDialog();
            if (!dialog) return false;
            playing = dialog->Panel()->PlayButton->text();
            if (playing != "Stop" && playEnabled) return false;
            input.Move(Centre(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)));
            return true;
        },
        [&] {
            input.Click(QCursor::pos());
            return true;
        },
        [&] { return OpenDialog() == nullptr; },
    });

    EXPECT_EQ(selected.toStdString(), loop);
    EXPECT_EQ(format.toStdString(), "44100.00 Hz, 16 bit, stereo.");
    EXPECT_EQ(duration.toStdString(), "00:02.000");
    EXPECT_TRUE(playEnabled);
    EXPECT_EQ(playing.toStdString(), "Stop") << "Play started the preview";
    c->GetFormState().CloseForm();
    CloseMainWindowWithoutSaving();
}

}  // namespace
