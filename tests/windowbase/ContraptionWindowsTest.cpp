// The TestGen, SoundIn and SoundOut windows, the sound-file dialog and the export dialog; pictures
// of the windows for a person to look at.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <fstream>

#include "KWFlatButton.h"
#include "ModalDialogs.h"
#include "PXIOContraptions.h"
#include "PXOfflineExport.h"
#include "PXRememberedDirectories.h"
#include "PXSilentExportProgress.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"
#include "PXSoundfileDialog.h"
#include "PXTestSignalGenerator.h"
#include "PXWaveOutFile.h"
#include "TExportAsWaveForm.h"
#include "TPresetMenuForm.h"
#include "TProgressForm.h"
#include "TRealTimeEngine.h"
#include "TSoundInForm.h"
#include "TSoundOutForm.h"
#include "TTestGenForm.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Joins the temporary directory's path and a file name with a forward slash, so each test writes
// its files inside its own directory.
QString Path(const TempDir& dir, const char* name) { return QString::fromStdString(dir.path()) + "/" + name; }

// A WAVE file made by sox, the independent tool; false when sox is missing.
bool Sox(const QStringList& arguments)
{
    // Checks for sox first, so a missing tool returns false instead of trying to start it;
    // QProcess::execute returns the exit code, and only 0 counts as success.
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) return false;
    return QProcess::execute(QStringLiteral("sox"), arguments) == 0;
}

std::vector<int16_t> Samples(const QString& path)
{
    WaveFileStats stats;
    GetWaveInfo(QFile::encodeName(path).constData(), stats);
    std::vector<int16_t> samples;
    // An invalid file or any sample width other than two bytes gives an empty vector, so callers'
    // size checks fail instead of reading garbage.
    if (!stats.valid || stats.bytesPerSample != 2) return samples;
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    in.seekg(stats.dataOffset);
    // Both factors are cast to size_t before multiplying, so a large frame count times channels is
    // not computed in 32 bits.
    samples.resize(static_cast<size_t>(stats.frameCount) * static_cast<size_t>(stats.channels));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    return samples;
}

// ---- sound-file texts ----------------------------------------------------------------------------

TEST(SoundfileTexts, FormatAndDuration)
{
    // Each row pairs a format with its expected texts; for example 44100 * 61 + 22050 frames at
    // 44100 Hz is 61.5 s and shows as 01:01.500, while 4294967295 frames at 8000 Hz is
    // 536870.911875 s, that is 149 h 7 min 50.911 s, with the milliseconds cut rather than
    // rounded; the hour field appears only in the rows of an hour or more.
    struct Case {
        double rate;
        int bytes, channels;
        uint32_t frames;
        const char* format;
        const char* duration;
    } cases[] = {
        {22050.0, 1, 1, 44100, "22050.00 Hz, 8 bit, mono.", "00:02.000"},
        {44100.0, 2, 2, 44100 * 61 + 22050, "44100.00 Hz, 16 bit, stereo.", "01:01.500"},
        {44100.0, 2, 4, 441, "44100.00 Hz, 16 bit, 4 channels.", "00:00.010"},
        {44100.0, 2, 2, static_cast<uint32_t>((3 * 3600 + 2 * 60 + 1.5) * 44100), "44100.00 Hz, 16 bit, stereo.",
         "03:02:01.500"},
        {8000.0, 2, 1, 4294967295u, "8000.00 Hz, 16 bit, mono.", "149:07:50.911"},  // far beyond 32-bit milliseconds
    };
    for (const Case& c : cases) {
        WaveFileStats s;
        s.valid = true;
        s.sampleRate = c.rate;
        s.bytesPerSample = c.bytes;
        s.channels = c.channels;
        s.frameCount = c.frames;
        EXPECT_EQ(SoundfileFormatText(s).toStdString(), c.format);
        EXPECT_EQ(SoundfileDurationText(s).toStdString(), c.duration);
    }
}

// ---- TestGen --------------------------------------------------------------------------------------------

TEST_F(WindowTest, TestGenWindowShowsWhatPlays)
{
    // Make and Open are fixture helpers; the generator's parameters are reached through the
    // contraption's signal processor.
    PXContraption* c = Make("TestGen");
    auto& gen = *static_cast<PXTestSignalGenerator*>(c->GetSignalProcessor());
    // The value 5 is set before the window opens and shows as noise, while clicking noise later
    // writes 0, so the window's reading of this parameter is tested separately from its writing.
    gen.Waveform.Set(5);  // from a document: plays noise
    auto* f = Open<TTestGenForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(190, 80));
    EXPECT_TRUE(f->NoiseRadioButton->isChecked());
    EXPECT_FALSE(f->SineRadioButton->isChecked());
    EXPECT_DOUBLE_EQ(f->VolumeKnob->GetMax(), 1.0);
    EXPECT_DOUBLE_EQ(f->FrequencyEdit->GetValue(), 440.0);
    // Preset 0 is stored so the contraption starts on a current preset; the click must then drop
    // it to -1. marks is reset so that only the click's changes are counted.
    c->StorePreset(0);
    marks = 0;
    f->SineRadioButton->click();
    EXPECT_EQ(gen.Waveform.Get(), 1);
    EXPECT_EQ(c->GetCurrentPreset(), -1);
    EXPECT_GT(marks.load(), 0);
    f->NoiseRadioButton->click();
    EXPECT_EQ(gen.Waveform.Get(), 0);
    // The radio buttons stand for Waveform in the parameter menu; Set Value is offered.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), f->SineRadioButton->mapToGlobal(QPoint(3, 3)));
    // A real context-menu event on the sine button, so the popup target is resolved the way a
    // right-click resolves it; the menu is hidden right away so it does not stay open for the rest
    // of the test.
    QApplication::sendEvent(f->SineRadioButton, &e);
    f->ParameterPopupMenu()->hide();
    EXPECT_EQ(f->PopupTargetIndex(), f->PropertyIndex("Waveform"));
    EXPECT_TRUE(f->_PXPropPopupSetValue->isEnabled());
    EXPECT_FALSE(f->_PXPropPopupQuickmapAutomation->isEnabled()) << "an integer has no automation row";
    // The frequency edit commits on Enter, not at each keystroke.
    gen.Frequency.ClearChanged();
    f->FrequencyEdit->Editor()->setFocus();
    f->FrequencyEdit->Editor()->selectAll();
    QTest::keyClicks(f->FrequencyEdit->Editor(), QStringLiteral("15000"));
    // After five keystrokes without Enter the parameter still holds 440 and is not marked changed.
    EXPECT_DOUBLE_EQ(gen.Frequency.Get(), 440.0);
    EXPECT_FALSE(gen.Frequency.IsChanged());
    QTest::keyClick(f->FrequencyEdit->Editor(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(gen.Frequency.Get(), 15000.0);
    // Writes a picture of the window for a person to inspect.
    Render(f, "TestGen.png");
}

// ---- SoundIn and SoundOut -------------------------------------------------------------------------------

TEST_F(WindowTest, SoundOutControlsFollowTheRecorderState)
{
    PXContraption* c = Make("SoundOut");
    auto& out = *static_cast<PXSoundOut*>(c->GetSignalProcessor());
    auto* f = Open<TSoundOutForm>(c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(350, 140));
    // One row per recorder state, giving which controls are enabled and which glyph each transport
    // button shows.
    struct Case {
        int32_t state;
        bool play, record, recMode, punch;
        PXTransportGlyph playGlyph, recordGlyph;
    } cases[] = {
        {PXSoundOut::NoFile, false, false, false, false, PXTransportGlyph::Play, PXTransportGlyph::Record},
        {PXSoundOut::Idle, true, true, true, true, PXTransportGlyph::Play, PXTransportGlyph::Record},
        {PXSoundOut::Recording, false, true, false, true, PXTransportGlyph::Play, PXTransportGlyph::Stop},
        {PXSoundOut::WaitingForSoundIn, false, true, false, true, PXTransportGlyph::Play, PXTransportGlyph::Stop},
        {PXSoundOut::Playing, true, false, false, true, PXTransportGlyph::Stop, PXTransportGlyph::Record},
    };
    for (const Case& k : cases) {
        // The state is set directly on the processor, and UpdateControls is then called explicitly
        // so the form reads it before the checks.
        out.state.Set(k.state);
        f->UpdateControls();
        // Streaming the state number names the failing row in the test output.
        EXPECT_EQ(f->PlayStopButton->isEnabled(), k.play) << k.state;
        EXPECT_EQ(f->RecordStopButton->isEnabled(), k.record) << k.state;
        EXPECT_EQ(f->RecModeComboBox->isEnabled(), k.recMode) << k.state;
        EXPECT_EQ(f->PunchModeComboBox->isEnabled(), k.punch) << k.state;
        EXPECT_EQ(f->PlayGlyph(), k.playGlyph) << k.state;
        EXPECT_EQ(f->RecordGlyph(), k.recordGlyph) << k.state;
    }
    // The duration edit is enabled only for timed punching.
    out.state.Set(PXSoundOut::Idle);
    // Punch mode 2 is shown as Timed and is the only mode checked here that enables the duration
    // edit; mode 0 disables it.
    out.punchMode.Set(2);
    f->UpdateControls();
    EXPECT_TRUE(f->RecDurationNumberEdit->isEnabled());
    EXPECT_EQ(f->PunchModeComboBox->currentText(), QStringLiteral("Timed"));
    out.punchMode.Set(0);
    f->UpdateControls();
    EXPECT_FALSE(f->RecDurationNumberEdit->isEnabled());
    // The recorder is put back to no file so the rendered picture shows the empty window.
    out.state.Set(PXSoundOut::NoFile);
    f->UpdateControls();
    Render(f, "SoundOut.png");

    // The format check of the save dialog.
    WaveFileStats ok;
    // 44100 Hz, 16-bit stereo is accepted with no message, so no dialog handler is needed for this
    // call.
    ok.sampleRate = 44100.0;
    ok.bytesPerSample = 2;
    ok.channels = 2;
    EXPECT_TRUE(TSoundOutForm::ShowFormatNotSupported(ok));
    WaveFileStats mono = ok;
    mono.channels = 1;
    // The handler is registered before the call because the message box is modal and would
    // otherwise block the test.
    WhenOpen<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("File Format Not Supported"));
        box->accept();
    });
    EXPECT_FALSE(TSoundOutForm::ShowFormatNotSupported(mono));
}

TEST_F(WindowTest, RecordWithAudioOffLeavesNothingPending)
{
    // The engine is local and is never started, so recording cannot begin.
    TRealTimeEngine engine;  // never started
    host->engine = &engine;
    PXContraption* c = Make("SoundOut");
    auto& out = *static_cast<PXSoundOut*>(c->GetSignalProcessor());
    static_cast<PXSoundOutContraption*>(c)->ChangeOutputFile(QFile::encodeName(Path(dir, "take.wav")).constData());
    ASSERT_EQ(out.GetState(), PXSoundOut::Idle);
    auto* f = Open<TSoundOutForm>(c);
    out.action.ClearChanged();
    f->RecordStopButton->click();
    // Clicking record with the engine off must leave no pending action: the flag stays clear, the
    // action stays Stop, and the button keeps its record glyph.
    EXPECT_FALSE(out.action.IsChanged());
    EXPECT_EQ(out.action.Get(), PXSoundOut::Stop);
    EXPECT_EQ(f->RecordGlyph(), PXTransportGlyph::Record);
    // The form is closed and the host pointer cleared before the local engine goes out of scope,
    // so nothing is left pointing at it.
    c->GetFormState().CloseForm();
    host->engine = nullptr;
}

TEST_F(WindowTest, SoundInPlaysASoxFileIntoASoundOutRecording)
{
    const QString source = Path(dir, "source.wav");
    // Makes a 0.5 s, 44100 Hz, 16-bit stereo file with a 440 Hz sine on one channel and 660 Hz on
    // the other, lowered by 6 dB; without sox the test is skipped.
    if (!Sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
              QStringLiteral("-b"), QStringLiteral("16"), source, QStringLiteral("synth"), QStringLiteral("0.5"),
              QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("sine"), QStringLiteral("660"),
              QStringLiteral("gain"), QStringLiteral("-6")}))
        GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
    const QString target = Path(dir, "recorded.wav");
    const QString notWave = Path(dir, "notes.txt");
    // An empty text file that the sound-file dialog must refuse.
    QFile(notWave).open(QIODevice::WriteOnly);

    PXContraption* in = Make("SoundIn");
    PXContraption* out = Make("SoundOut");
    // Both channels are wired, port 0 to port 0 and port 1 to port 1, so the recording can be
    // compared with the source sample for sample.
    ASSERT_TRUE(doc->Connect(in, 0, out, 0));
    ASSERT_TRUE(doc->Connect(in, 1, out, 1));
    auto& soundIn = *static_cast<PXSoundIn*>(in->GetSignalProcessor());
    auto& soundOut = *static_cast<PXSoundOut*>(out->GetSignalProcessor());
    auto* inForm = Open<TSoundInForm>(in);
    auto* outForm = Open<TSoundOutForm>(out);
    EXPECT_EQ(inForm->size(), QSize(350, 160));
    EXPECT_FALSE(inForm->FileOpenButton->isEnabled()) << "the device input is used first";
    // Turning off the device input is what enables the file button.
    inForm->UseInputFileCheckBox->click();
    EXPECT_FALSE(soundIn.useADC.Get());
    EXPECT_TRUE(inForm->FileOpenButton->isEnabled());
    EXPECT_GT(host->mainUpdates, 0);

    // A file that is no WAVE file: refused at OK with the message; then the sox file.
    WhenOpen<PXSoundfileFileDialog>([&](PXSoundfileFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select a Soundfile..."));
        d->selectFile(notWave);
        WhenOpen<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Unsupported format"));
            box->accept();
        });
        d->accept();
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        d->Panel()->SelectionChanged(source);
        EXPECT_EQ(d->Panel()->FormatText->text(), QStringLiteral("44100.00 Hz, 16 bit, stereo."));
        EXPECT_EQ(d->Panel()->DurationText->text(), QStringLiteral("00:00.500"));
        d->selectFile(source);
        d->accept();
    });
    inForm->FileOpenButtonClick();
    EXPECT_EQ(QString::fromUtf8(soundIn.inputFile.Get()), source);
    EXPECT_TRUE(soundIn.fileIsGood.Get());
    EXPECT_EQ(inForm->FileIcon(), PXFileIcon::WaveFile);
    // Choosing a file remembers its directory as the sound-file directory.
    EXPECT_EQ(GetSoundfileDirectory(), QString::fromStdString(dir.path()));
    EXPECT_TRUE(inForm->PlayStopButton->isEnabled());
    EXPECT_EQ(inForm->DurationLabel->text(), QStringLiteral("duration: 0.5 (sec)"));
    Render(inForm, "SoundIn.png");

    WhenOpen<PXSoundfileFileDialog>([&](PXSoundfileFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        d->selectFile(target);
        d->accept();
    });
    outForm->FileOpenButtonClick();
    ASSERT_EQ(soundOut.GetState(), PXSoundOut::Idle);
    EXPECT_EQ(GetOutputDirectory(), QString::fromStdString(dir.path()));

    // The recorder is armed before playback starts, so the loop below compares samples from index
    // 0.
    outForm->RecordStopButton->click();
    inForm->PlayStopButton->click();
    EXPECT_EQ(inForm->PlayGlyph(), PXTransportGlyph::Pause);
    std::vector<int16_t> scratch(2 * 256);
    // At most 100 blocks of 256 frames, which is 25600 frames, enough for the 22050-frame file;
    // block 0 always renders, even before the player reports itself active.
    for (int block = 0; block < 100 && (block == 0 || soundIn.active.Get()); ++block)
        RenderExportFrames(*doc, scratch.data(), 256);
    EXPECT_FALSE(soundIn.active.Get()) << "the file has played to its end";
    inForm->Timer1Timer();
    EXPECT_EQ(inForm->PlayGlyph(), PXTransportGlyph::Play);
    outForm->RecordStopButton->click();
    // One more block after the stop click, so the render path handles the stop before the timer
    // refreshes the glyph.
    RenderExportFrames(*doc, scratch.data(), 256);
    outForm->Timer1Timer();
    EXPECT_EQ(outForm->RecordGlyph(), PXTransportGlyph::Record);
    // Closing through the form is the recorder's own path, which flushes and finishes the file
    // before it is read back.
    outForm->FileCloseButtonClick();  // the recorder's path: flushed and finished

    const std::vector<int16_t> expected = Samples(source);
    const std::vector<int16_t> recorded = Samples(target);
    // 22050 frames times 2 channels.
    ASSERT_EQ(expected.size(), 44100u);
    ASSERT_GE(recorded.size(), expected.size());
    int exact = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_LE(std::abs(recorded[i] - expected[i]), 1) << i;  // the 32767 scaling may cost one step
        exact += recorded[i] == expected[i];
    }
    // More than 90 percent, that is over 39690 of the 44100 samples, must match exactly.
    EXPECT_GT(exact, static_cast<int>(expected.size() * 9 / 10));
    // Everything recorded after the source ended must be silence.
    for (size_t i = expected.size(); i < recorded.size(); ++i) EXPECT_EQ(recorded[i], 0) << i;
}

// ---- the preset grid, rendered --------------------------------------------------------------------------

TEST(PresetGrid, Render)
{
    TPresetMenuForm grid;
    // Six slots are marked stored, and slot 7 is made the hot one.
    for (int s : {1, 2, 3, 7, 12, 20}) grid.stored[static_cast<size_t>(s)] = true;
    grid.hotSlot = 7;
    grid.resize(grid.size());
    Render(&grid, "PresetGrid.png");
    const QImage image = grid.grab().toImage();
    const QRect hot = grid.CellRect(7);
    // The pixel one step inside a cell's corner gives its fill: highlight for the hot slot and
    // button colour for the others.
    EXPECT_EQ(image.pixelColor(hot.x() + 1, hot.y() + 1), grid.palette().color(QPalette::Highlight));
    const QRect cold = grid.CellRect(8);
    EXPECT_EQ(image.pixelColor(cold.x() + 1, cold.y() + 1), grid.palette().color(QPalette::Button));
}

// ---- the export dialog ---------------------------------------------------------------------------------

TEST_F(WindowTest, ExportDialogConvertsItsLengthsBetweenBarsAndSeconds)
{
    // 44100 * 60 / 120 = 22050 samples per beat, and at 918.75 samples per tick that is 24 ticks
    // per beat; 4 bars of 96 ticks are 352800 samples, which is 8 s, hence the pre-roll value
    // after switching.
    doc->SetTempo(120.0);  // 918.75 samples per tick
    TExportAsWaveForm form;
    form.PreRollNumberEdit->SetValue(4);
    form.RecordNumberEdit->SetValue(4);
    form.FormShow();
    // With no SoundIn in the document the input-file choice is disabled and its duration label is
    // empty.
    EXPECT_FALSE(form.InputFileRadioButton->isEnabled()) << "no SoundIn";
    EXPECT_TRUE(form.SoundInDurationLabel->text().isEmpty());
    EXPECT_EQ(form.PreRollUnitsLabel->text(), QStringLiteral("(bars)"));
    form.TimedSegmentRadioButton->click();
    EXPECT_DOUBLE_EQ(form.PreRollNumberEdit->GetValue(), 8.0);
    EXPECT_DOUBLE_EQ(form.RecordNumberEdit->GetValue(), 8.001);
    EXPECT_EQ(form.RecordUnitsLabel->text(), QStringLiteral("(seconds)"));
    // Switching back converts seconds to bars, returning both edits to 4.
    form.PatternRadioButton->click();
    EXPECT_DOUBLE_EQ(form.PreRollNumberEdit->GetValue(), 4.0);
    EXPECT_DOUBLE_EQ(form.RecordNumberEdit->GetValue(), 4.0);

    // Cancelling the save dialog closes the export dialog without rendering.
    WhenOpen<QFileDialog>([](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Save Pattern as..."));
        d->reject();
    });
    form.show();
    form.ExportButtonClick();
    // A cancelled save dialog still leaves the export dialog with an Accepted result and hidden.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

// The same patch exported through the dialog and straight through the render core.
std::vector<int16_t> ExportTone(PXDocument* doc, const QString& file, bool throughDialog)
{
    // Both SoundOut inputs take generator port 0, so the file holds the same tone on each channel.
    PXContraption* gen = doc->NewContraption("TestGen", nullptr);
    PXContraption* out = doc->NewContraption("SoundOut", nullptr);
    auto* p = static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
    p->Amplitude.Set(0.5);
    p->Frequency.Set(330.0);
    doc->Connect(gen, 0, out, 0);
    doc->Connect(gen, 0, out, 1);
    doc->SetTempo(120.0);
    if (throughDialog) {
        TExportAsWaveForm form;
        form.show();
        form.PreRollNumberEdit->SetValue(1);
        form.RecordNumberEdit->SetValue(2);
        // The handler captures the file name by value; the name is typed into the dialog's field
        // found by object name, and the assert stops the handler if there is none.
        WhenOpen<QFileDialog>([file](QFileDialog* d) {
            // Typed into the name field, as a user would.
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(file);
            // Accept is invoked through the meta-object system, so the dialog takes the name from
            // its field, as it would when a user presses Save.
            QMetaObject::invokeMethod(d, "accept");
        });
        form.ExportButtonClick();
        EXPECT_EQ(form.LastResult(), PXExportResult::Completed) << static_cast<int>(form.LastResult());
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_FALSE(form.Progress()->isVisible());
        // A completed export remembers the file's directory as the output directory.
        EXPECT_EQ(GetOutputDirectory(), DirectoryOf(file));
    } else {
        PXSilentExportProgress quiet;
        PXOfflineExport exporter(*doc, quiet);
        PXExportRequest request;
        // The same one-bar pre-roll and two-bar length the dialog path enters, passed straight to
        // the exporter with a progress object that shows nothing.
        request.lengths = {1.0, 2.0, true};
        request.fileName = QFile::encodeName(file).toStdString();
        EXPECT_EQ(exporter.Run(request), PXExportResult::Completed);
    }
    return Samples(file);
}

TEST_F(WindowTest, ExportThroughTheDialogWritesWhatTheRenderCoreWrites)
{
    const std::vector<int16_t> viaDialog = ExportTone(doc, Path(dir, "dialog.wav"), true);
    // The first document is deleted and a fresh one created, so the second export starts from the
    // same empty state as the first.
    delete doc;
    PXDocument::CreateInstance(&dialogs, &appData);
    doc = PXDocument::Instance();
    const std::vector<int16_t> viaCore = ExportTone(doc, Path(dir, "core.wav"), false);
    // 2 bars * 96 ticks * 918.75 samples gives 176400 frames, times 2 channels is 352800 samples.
    ASSERT_EQ(viaDialog.size(), static_cast<size_t>(2 * 96 * 918.75) * 2);
    EXPECT_EQ(viaDialog, viaCore);
    int16_t peak = 0;
    for (int16_t s : viaDialog) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    // An amplitude of 0.5 should peak near half of full scale, so a peak above 16000 shows the
    // tone was written.
    EXPECT_GT(peak, 16000) << "the tone is in the file";
}

}  // namespace
}  // namespace windowtest
