#pragma once

#include <QFileDialog>
#include <QString>
#include <QWidget>

#include <functional>

#include "PXEngineNotifyTarget.h"
#include "WaveFileStats.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TRealTimeEngine;

// The texts of the sound-file dialog's info panel for a file's header: "44100.00 Hz, 16 bit,
// stereo." and "mm:ss.mmm" (or "hh:mm:ss.mmm" from an hour on).
QString SoundfileFormatText(const WaveFileStats& stats);
QString SoundfileDurationText(const WaveFileStats& stats);

// The panel below the file list of a sound-file dialog: the selected file's format and duration,
// "Auto play", and a Play/Stop button that previews the file through the engine's outputs.
// The preview's end arrives as a message posted from the audio thread. UI thread otherwise.
class PXSoundfileInfoPanel : public QWidget, public PXEngineNotifyTarget {
    Q_OBJECT

public:
    // `engine` null: no previews (the button stays disabled).
    PXSoundfileInfoPanel(TRealTimeEngine* engine, QWidget* parent = nullptr);
    // Stops a preview it started, so the engine never posts to a destroyed panel.
    ~PXSoundfileInfoPanel() override;

    // A new selection: stops the preview, shows the file's format and duration, plays it when
    // "Auto play" is ticked. An empty path or a folder clears the texts; the file already shown
    // changes nothing.
    void SelectionChanged(const QString& path);
    void StopPreview();
    void PlayButtonClick();

    // Any thread: queues the message for the UI thread.
    void PostEngineMessage(uint32_t message) noexcept override;

    QLabel* FormatLabel;      // "File format:"
    QLabel* FormatText;
    QLabel* DurationLabel;    // "File duration:"
    QLabel* DurationText;
    QCheckBox* AutoPlayCheckBox;
    QPushButton* PlayButton;

protected:
    void customEvent(QEvent* event) override;

private:
    void StartPreview(const QString& path, const WaveFileStats* stats);

    TRealTimeEngine* engine;
    QString selected;       // the selected file, empty for none
    bool playing = false;   // a preview this panel started may be running
};

// The non-native file dialog with the info panel, used by PXSoundfileDialog::Execute.
class PXSoundfileFileDialog : public QFileDialog {
    Q_OBJECT

public:
    PXSoundfileFileDialog(QWidget* parent, bool save, TRealTimeEngine* engine);

    PXSoundfileInfoPanel* Panel() const { return panel; }
    std::function<bool(const WaveFileStats&)> formatCheck;

    // Refuses files that are not PCM WAVE files (with a message) and files the format check
    // rejects; the dialog then stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    PXSoundfileInfoPanel* panel;
};

// The sound-file chooser of the contraption windows: an open or save dialog for "*.wav" files with
// the info panel. Fill the fields, call Execute; on true `fileName` holds the chosen path.
class PXSoundfileDialog {
public:
    enum Option {
        ReadOnlyTicked = 1 << 0,
        OverwritePrompt = 1 << 1,
        HideReadOnly = 1 << 2,
        PathMustExist = 1 << 8,
        FileMustExist = 1 << 9,
    };

    explicit PXSoundfileDialog(bool save) : save(save) {}

    // Runs the dialog (modal); stops any preview afterwards and swallows the mouse release of the
    // double-click that may have closed it. False when cancelled: `fileName` is then unchanged.
    bool Execute(QWidget* parent = nullptr);

    QString title;
    int options = 0;
    QString fileName;  // before: the initial selection ("<folder>/*.wav" names a folder); after: the choice
    std::function<bool(const WaveFileStats&)> formatCheck;
    bool save;

    static constexpr const char* kFilter = "Wave file (*.wav)";
    static constexpr const char* kUnsupportedCaption = "Unsupported format";
    static constexpr const char* kUnsupportedText =
        "The file could not be opened because it uses a compression format not supported by Tessivox. To open "
        "this file, first convert it to PCM format using a sound editor.";
};

class PXOpenSoundfileDialog : public PXSoundfileDialog {
public:
    PXOpenSoundfileDialog() : PXSoundfileDialog(false) {}
};
class PXSaveSoundfileDialog : public PXSoundfileDialog {
public:
    PXSaveSoundfileDialog() : PXSoundfileDialog(true) {}
};
