// The sound-file dialog of a sample player's window, opened with the real pointer in the
// program's main window. On a window that already has its file: the file is selected, and its
// format, its duration and the Play button are there at once, as after a click on it. A file chosen
// by typing its name (which selects it in the list) shows and plays as a clicked one does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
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
#include "PXRememberedDirectories.h"
#include "PXSoundfileDialog.h"
#include "TContraptionFormState.h"
#include "TLoopPlayerForm.h"
#include "TempDir.h"
#include "TimedSteps.h"
#include "WaveTestFiles.h"
#include "XTestInput.h"

// Last: the X headers define macros that clash with names above.
#include <X11/keysym.h>

namespace {

QPoint Centre(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

PXSoundfileFileDialog* OpenDialog()
{
    auto* dialog = qobject_cast<PXSoundfileFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The main window with a LoopPlayer window, and a folder with two sound files: 2 s of a stereo
// 44.1 kHz 16-bit file, and 1 s of a mono 22.05 kHz one.
class SoundfileDialogOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input.IsOpen()) << "no X display";
        ASSERT_TRUE(folder.isValid());
        wavetest::WriteBytes(loop, wavetest::Generated16(2, 44100, 88200, [](uint32_t n, uint16_t) {
                                 return static_cast<int16_t>((n % 100) * 100);
                             }));
        wavetest::WriteBytes(folder.path() + "/other.wav",
                             wavetest::Generated16(1, 22050, 22050, [](uint32_t, uint16_t) { return int16_t{0}; }));
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
    }

    void TearDown() override
    {
        if (loopPlayer) loopPlayer->GetFormState().CloseForm();
        CloseMainWindowWithoutSaving();
    }

    // A LoopPlayer's window with `file` set (none when empty): its file button, shown.
    QWidget* FileButton(const std::string& file)
    {
        loopPlayer = PXDocument::Instance()->NewContraption("LoopPlayer", nullptr);
        if (!loopPlayer) return nullptr;
        if (!file.empty()) {
            std::istringstream text("\"" + file + "\"");
            loopPlayer->GetSignalProcessor()->GetPropertyTable()->FindProperty("File")->Read(text);
        }
        loopPlayer->ShowForm();
        auto* window = dynamic_cast<TLoopPlayerForm*>(loopPlayer->GetFormState().form);
        if (!window) return nullptr;
        QWidget* button = window->Soundfile.FileOpenButton;
        if (!QTest::qWaitFor([&] { return button->isVisible() && !button->visibleRegion().isEmpty(); }, 3000))
            return nullptr;
        return button;
    }

    // Steps that click what `target` gives once it is there (nothing when it never came).
    Steps ClickOn(std::function<QWidget*()> target)
    {
        auto moved = std::make_shared<bool>(false);
        return {
            [this, target, moved] {
                QWidget* w = target();
                if (!w) return false;
                input.Move(Centre(w));
                *moved = true;
                return true;
            },
            [this, moved] {
                if (*moved) input.Click(QCursor::pos());
                return true;
            },
        };
    }

    // The dialog's Cancel, then the dialog gone.
    Steps Cancel()
    {
        Steps steps = ClickOn([] {
            PXSoundfileFileDialog* dialog = OpenDialog();
            return dialog ? static_cast<QWidget*>(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel))
                          : nullptr;
        });
        steps.push_back([] { return OpenDialog() == nullptr; });
        return steps;
    }

    XTestInput input;
    TempDir folder;
    const std::string loop = folder.path() + "/loop.wav";
    PXContraption* loopPlayer = nullptr;
};

TEST_F(SoundfileDialogOnXvfb, ReopenedOnAWindowWithAFileShowsItsFormatDurationAndPlay)
{
    // A LoopPlayer whose file is set, as a document or an earlier choice leaves it.
    QWidget* button = FileButton(loop);
    ASSERT_NE(button, nullptr);

    QString format, duration, selected, playing;
    bool playEnabled = false;
    Steps steps = ClickOn([button] { return button; });
    steps = Then(steps, {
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
            dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/soundfile-dialog-reopened.png"));
            return true;
        },
    });
    // Play previews the file.
    steps = Then(steps, ClickOn([&]() -> QWidget* {
                     PXSoundfileFileDialog* dialog = OpenDialog();
                     return dialog && playEnabled ? dialog->Panel()->PlayButton : nullptr;
                 }));
    steps.push_back([&] {
        PXSoundfileFileDialog* dialog = OpenDialog();
        if (!dialog) return false;
        playing = dialog->Panel()->PlayButton->text();
        return playing == "Stop";
    });
    RunSteps(Then(steps, Cancel()));

    EXPECT_EQ(selected.toStdString(), loop);
    EXPECT_EQ(format.toStdString(), "44100.00 Hz, 16 bit, stereo.");
    EXPECT_EQ(duration.toStdString(), "00:02.000");
    EXPECT_TRUE(playEnabled);
    EXPECT_EQ(playing.toStdString(), "Stop") << "Play started the preview";
}

TEST_F(SoundfileDialogOnXvfb, AFileChosenByTypingItsNameShowsItsFormatDurationAndPlay)
{
    // The dialog starts in the folder, nothing selected: the window has no file yet.
    SetSoundfileDirectory(QString::fromStdString(loop));
    QWidget* button = FileButton({});
    ASSERT_NE(button, nullptr);

    struct Typed {
        const char* name;
        unsigned long keys[9];
        const char* format;
        const char* duration;
    };
    const Typed typed[] = {
        {"loop.wav", {XK_l, XK_o, XK_o, XK_p, XK_period, XK_w, XK_a, XK_v}, "44100.00 Hz, 16 bit, stereo.", "00:02.000"},
        {"other.wav", {XK_o, XK_t, XK_h, XK_e, XK_r, XK_period, XK_w, XK_a, XK_v}, "22050.00 Hz, 16 bit, mono.",
         "00:01.000"},
    };
    struct Seen {
        QString format, duration, playing;
        bool playEnabled = false;
    };
    std::vector<Seen> seen(std::size(typed));
    Steps steps = ClickOn([button] { return button; });
    for (size_t i = 0; i < std::size(typed); ++i) {
        steps = Then(steps, ClickOn([]() -> QWidget* {
                         PXSoundfileFileDialog* dialog = OpenDialog();
                         return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
                     }));
        steps.push_back([&, i] {
            // Whatever the name field holds goes; then the name, key by key.
            input.Key(XK_Control_L, true);
            input.KeyClick(XK_a);
            input.Key(XK_Control_L, false);
            input.KeyClick(XK_BackSpace);
            for (unsigned long key : typed[i].keys)
                if (key) input.KeyClick(key);
            return true;
        });
        steps.push_back([&, i] {
            PXSoundfileFileDialog* dialog = OpenDialog();
            if (!dialog || dialog->Panel()->FormatText->text() != typed[i].format) return false;
            seen[i].format = dialog->Panel()->FormatText->text();
            seen[i].duration = dialog->Panel()->DurationText->text();
            seen[i].playEnabled = dialog->Panel()->PlayButton->isEnabled();
            if (i == 0) dialog->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/soundfile-dialog-typed.png"));
            // The name field's completion list, if it opened, goes away as a user sends it away.
            if (QApplication::activePopupWidget()) input.KeyClick(XK_Escape);
            return true;
        });
        steps = Then(steps, ClickOn([]() -> QWidget* {
                         PXSoundfileFileDialog* dialog = OpenDialog();
                         return dialog && !QApplication::activePopupWidget() ? dialog->Panel()->PlayButton : nullptr;
                     }));
        steps.push_back([&, i] {
            PXSoundfileFileDialog* dialog = OpenDialog();
            if (!dialog) return false;
            seen[i].playing = dialog->Panel()->PlayButton->text();
            return seen[i].playing == "Stop";
        });
    }
    RunSteps(Then(steps, Cancel()));

    for (size_t i = 0; i < std::size(typed); ++i) {
        SCOPED_TRACE(typed[i].name);
        EXPECT_EQ(seen[i].format.toStdString(), typed[i].format);
        EXPECT_EQ(seen[i].duration.toStdString(), typed[i].duration);
        EXPECT_TRUE(seen[i].playEnabled);
        EXPECT_EQ(seen[i].playing.toStdString(), "Stop") << "Play started the preview";
    }
}

}  // namespace
